#include "run/TextRules.h"
#include "names/MapUnits.h"

#include <algorithm>
#include <utility>

namespace {

// Keeps the first unit of every run of `unit`, in one pass. Gives the same text as replacing
// two by one until no pair is left.
QString CollapseRuns(QString text, QChar unit) {
    const QChar* units = text.constData();
    const qsizetype n = text.size();
    // Spaces stand at no predictable place, so both units are tested in one comparison: a
    // branch per unit would be mispredicted at nearly every space.
    const char16_t u = unit.unicode();
    const auto isPair = [u](QChar a, QChar b) {
        return ((a.unicode() ^ u) | (b.unicode() ^ u)) == 0;
    };
    const QChar* pair = std::adjacent_find(units, units + n, isPair);
    if (pair == units + n)
        return text;
    // The first unit to go is the second one of the first pair.
    qsizetype i = pair - units + 1;
    QChar* out = text.data();
    qsizetype kept = i;
    for (; i < n; ++i) {
        if (out[i] == unit && out[kept - 1] == unit)
            continue;
        out[kept++] = out[i];
    }
    text.truncate(kept);
    return text;
}

QChar UnderscoreToSpace(QChar c) {
    return c == u'_' ? QChar(u' ') : c;
}

QChar BracketToParenthesis(QChar c) {
    if (c == u'[' || c == u'{')
        return QChar(u'(');
    if (c == u']' || c == u'}')
        return QChar(u')');
    return c;
}

} // namespace

QString UnderscoresToSpaces(const QString& text) {
    return MapUnits(text, UnderscoreToSpace);
}

QString UnderscoresToSpaces(QString&& text) {
    return MapUnits(std::move(text), UnderscoreToSpace);
}

QString CollapseUnderscores(const QString& text) {
    return CollapseRuns(text, u'_');
}

QString CollapseUnderscores(QString&& text) {
    return CollapseRuns(std::move(text), u'_');
}

QString CollapseSpaces(const QString& text) {
    return CollapseRuns(text, u' ');
}

QString CollapseSpaces(QString&& text) {
    return CollapseRuns(std::move(text), u' ');
}

QString ChangeBrackets(const QString& text) {
    return MapUnits(text, BracketToParenthesis);
}

QString ChangeBrackets(QString&& text) {
    return MapUnits(std::move(text), BracketToParenthesis);
}
