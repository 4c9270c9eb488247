// SPDX-License-Identifier: GPL-3.0-or-later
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
    // ends at the text's end and may overlap the one before it: CollapseRuns asks for every
    // name, twice, and the loop below alone came dearer.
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
void CollapseRuns(QString& text, QChar unit) {
    const qsizetype n = text.size();
    if (!HoldsPair(text.constData(), n, unit.unicode()))
        return;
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

#ifdef __SSE2__
// Block mappings: eight units mapped at once as the unit mappings above map each, true when
// any of them changes. Only then is the block written.
constexpr auto UnderscoresToSpacesBlock = [](__m128i& v) {
    const __m128i hit = _mm_cmpeq_epi16(v, _mm_set1_epi16(u'_'));
    if (_mm_movemask_epi8(hit) == 0)
        return false;
    v = _mm_sub_epi16(v, _mm_and_si128(hit, _mm_set1_epi16(u'_' - u' ')));
    return true;
};

constexpr auto BracketsToParenthesesBlock = [](__m128i& v) {
    // "[" and "{", "]" and "}" differ in one bit alone.
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi16(0x20));
    const __m128i opening = _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'{'));
    const __m128i closing = _mm_cmpeq_epi16(folded, _mm_set1_epi16(u'}'));
    const __m128i hit = _mm_or_si128(opening, closing);
    if (_mm_movemask_epi8(hit) == 0)
        return false;
    const __m128i to = _mm_or_si128(_mm_and_si128(opening, _mm_set1_epi16(u'(')),
                                    _mm_and_si128(closing, _mm_set1_epi16(u')')));
    v = _mm_or_si128(_mm_andnot_si128(hit, v), to);
    return true;
};
#else
// Without SSE2 the units are mapped one by one; these stand in for the block mappings.
constexpr int UnderscoresToSpacesBlock = 0;
constexpr int BracketsToParenthesesBlock = 0;
#endif

// MapUnits eight units at a time by `mapBlock`, for a mapping whose units, once mapped, map to
// themselves: the last block ends at the text's end and may overlap the one before it. A block
// that nothing changes is not written, so a text that nothing changes is handed back as it
// came, still shared if it was. Underscores to spaces and the brackets each map every name,
// and the blocks take fewer steps than the units one by one.
template <typename MapBlock, typename MapUnit>
void MapUnitsByBlocks(QString& text, [[maybe_unused]] MapBlock mapBlock, MapUnit mapUnit) {
#ifdef __SSE2__
    const qsizetype n = text.size();
    if (n < 8) {
        MapUnitsInPlace(text, mapUnit);
        return;
    }
    const QChar* in = text.constData();
    QChar* out = nullptr;
    for (qsizetype block = 0; block < n; block += 8) {
        const qsizetype at = std::min(block, n - 8);
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        if (!mapBlock(v))
            continue;
        if (!out) {
            out = text.data();
            in = out;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v);
    }
#else
    MapUnitsInPlace(text, mapUnit);
#endif
}

} // namespace

void UnderscoresToSpacesInPlace(QString& text) {
    MapUnitsByBlocks(text, UnderscoresToSpacesBlock, UnderscoreToSpace);
}

void CollapseUnderscoresInPlace(QString& text) {
    CollapseRuns(text, u'_');
}

void CollapseSpacesInPlace(QString& text) {
    CollapseRuns(text, u' ');
}

void ChangeBracketsInPlace(QString& text) {
    MapUnitsByBlocks(text, BracketsToParenthesesBlock, BracketToParenthesis);
}

namespace {

// A rewrite in place as one that hands back what it made: a text in use elsewhere is left as
// it is, one handed over is rewritten in its own buffer.
QString Rewritten(QString text, void (*rewrite)(QString&)) {
    rewrite(text);
    return text;
}

} // namespace

QString UnderscoresToSpaces(const QString& text) {
    return Rewritten(text, UnderscoresToSpacesInPlace);
}

QString UnderscoresToSpaces(QString&& text) {
    return Rewritten(std::move(text), UnderscoresToSpacesInPlace);
}

QString CollapseUnderscores(const QString& text) {
    return Rewritten(text, CollapseUnderscoresInPlace);
}

QString CollapseUnderscores(QString&& text) {
    return Rewritten(std::move(text), CollapseUnderscoresInPlace);
}

QString CollapseSpaces(const QString& text) {
    return Rewritten(text, CollapseSpacesInPlace);
}

QString CollapseSpaces(QString&& text) {
    return Rewritten(std::move(text), CollapseSpacesInPlace);
}

QString ChangeBrackets(const QString& text) {
    return Rewritten(text, ChangeBracketsInPlace);
}

QString ChangeBrackets(QString&& text) {
    return Rewritten(std::move(text), ChangeBracketsInPlace);
}
