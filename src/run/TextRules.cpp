#include "run/TextRules.h"

namespace {

// One pass that keeps the first unit of every run of `unit`. Gives the same text as
// replacing two by one until no pair is left.
QString CollapseRuns(const QString& text, QChar unit) {
    QString result;
    result.reserve(text.size());
    QChar previous;
    for (QChar c : text) {
        if (c == unit && previous == unit)
            continue;
        result += c;
        previous = c;
    }
    return result;
}

} // namespace

QString UnderscoresToSpaces(const QString& text) {
    QString result = text;
    return result.replace(u'_', u' ');
}

QString CollapseUnderscores(const QString& text) {
    return CollapseRuns(text, u'_');
}

QString CollapseSpaces(const QString& text) {
    return CollapseRuns(text, u' ');
}

QString ChangeBrackets(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c == u'[' || c == u'{')
            c = u'(';
        else if (c == u']' || c == u'}')
            c = u')';
    }
    return result;
}
