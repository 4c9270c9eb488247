#include "run/TextRules.h"
#include "names/MapUnits.h"

#include <algorithm>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether two `unit`s stand side by side anywhere in the text. The whole text is looked at
// without stopping at the first pair, which lets the compiler test several units at once;
// most names hold no pair at all.
bool HoldsPair(const QChar* units, qsizetype n, char16_t unit) {
#ifdef __SSE2__
    // Eight pairs at a time: the units at i and at i + 1 loaded side by side. The last block
    // ends at the text's end and may overlap the one before it. CollapseRuns took about 425
    // instructions a name of BM_ProposeNameDefaults (its two calls) with the loop below
    // alone, 330 so (callgrind).
    if (n >= 9) {
        const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
        __m128i pairs = _mm_setzero_si128();
        for (qsizetype block = 0; block + 1 < n; block += 8) {
            const qsizetype at = std::min(block, n - 9);
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            const __m128i second =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 1));
            pairs = _mm_or_si128(pairs, _mm_and_si128(_mm_cmpeq_epi16(first, wanted),
                                                      _mm_cmpeq_epi16(second, wanted)));
        }
        return _mm_movemask_epi8(pairs) != 0;
    }
#endif
    unsigned pairs = 0;
    for (qsizetype i = 1; i < n; ++i)
        pairs |= static_cast<unsigned>(units[i - 1].unicode() == unit) &
                 static_cast<unsigned>(units[i].unicode() == unit);
    return pairs != 0;
}

// Keeps the first unit of every run of `unit`, in one pass. Gives the same text as replacing
// two by one until no pair is left.
QString CollapseRuns(QString text, QChar unit) {
    const qsizetype n = text.size();
    if (!HoldsPair(text.constData(), n, unit.unicode()))
        return text;
    QChar* out = text.data();
    // Spaces stand at no predictable place, so every unit is written and the count of kept
    // units moves on without a branch: a branch per unit would be mispredicted at nearly
    // every space.
    qsizetype kept = 1;
    for (qsizetype i = 1; i < n; ++i) {
        const QChar c = out[i];
        out[kept] = c;
        kept += !(c == unit && out[kept - 1] == unit);
    }
    text.truncate(kept);
    return text;
}

// Function objects rather than functions, so that the mapping is compiled into the loop that
// uses it.
constexpr auto UnderscoreToSpace = [](QChar c) { return c == u'_' ? QChar(u' ') : c; };

constexpr auto BracketToParenthesis = [](QChar c) {
    if (c == u'[' || c == u'{')
        return QChar(u'(');
    if (c == u']' || c == u'}')
        return QChar(u')');
    return c;
};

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
