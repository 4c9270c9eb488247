// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/CaseConversion.h"

#include "settings/RenameSettings.h"
#include "names/EntryContext.h"
#include "names/MapUnits.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The unit mappings as objects, so that the loops over a text inline them: through a pointer
// to the function, every unit of every end item cost a call.
constexpr auto kLowerUnit = [](QChar c) { return LowerUnit(c); };
constexpr auto kUpperUnit = [](QChar c) { return UpperUnit(c); };

// Whether lowering leaves every unit as it is: none is an ASCII capital, none lies beyond
// ASCII (where QChar decides). Most end items (numbers, groups already in lower case) and
// extensions are so, and one look at them costs less than mapping them. From four units on
// the text is looked at eight units at a time, a short one as its first four units and its
// last four (which may overlap), the last block of a long one ending at its end.
bool LowerKeepsAll(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
#ifdef __SSE2__
    if (n >= 4) {
        const __m128i nothing = _mm_setzero_si128();
        const auto changed = [nothing](__m128i v) {
            const __m128i capital = _mm_cmpeq_epi16(
                _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(u'A')), _mm_set1_epi16(25)),
                nothing);
            return _mm_or_si128(capital, _mm_and_si128(v, _mm_set1_epi16(-0x80)));
        };
        __m128i any = nothing;
        if (n < 8) {
            const __m128i front = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
            const __m128i back = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + n - 4));
            any = changed(_mm_unpacklo_epi64(front, back));
        } else {
            for (qsizetype block = 0; block < n; block += 8) {
                const qsizetype at = std::min(block, n - 8);
                any = _mm_or_si128(
                    any, changed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at))));
            }
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi16(any, nothing)) == 0xffff;
    }
#endif
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<char16_t>(units[i] - u'A') < 26 || units[i] >= 0x80)
            return false;
    }
    return true;
}

// An end item's text or the extension lowered where it is.
void LowerInPlace(QString& text) {
    if (!LowerKeepsAll(text))
        MapUnitsInPlace(text, kLowerUnit);
}

// The names of a tree share a few extensions, and the name pipeline hands them out shared: the
// extension lowered last on this thread is kept beside the one it came from and handed out
// again, so that lowering the same extension again costs no copy.
void LowerExtension(QString& extension) {
    if (LowerKeepsAll(extension))
        return;
    thread_local QString from;
    thread_local QString to;
    if (extension != from) {
        from = extension;
        to = extension;
        MapUnitsInPlace(to, kLowerUnit);
    }
    extension = to;
}

// One code point of a text read as UTF-16: a surrogate pair as one, a lone surrogate as
// itself.
struct CodePoint {
    char32_t value;
    qsizetype size;
};

CodePoint CodePointAt(const QChar* units, qsizetype n, qsizetype i) {
    if (units[i].isHighSurrogate() && i + 1 < n && units[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(units[i], units[i + 1]), 2};
    return {units[i].unicode(), 1};
}

// Writes `mapped` over the code point at i when it takes as many units, so the text keeps its
// length; a mapping that would change the length leaves the letter as it is.
void Replace(QChar* units, qsizetype i, const CodePoint& was, char32_t mapped) {
    if (mapped == was.value || QChar::requiresSurrogates(mapped) != (was.size == 2))
        return;
    if (was.size == 2) {
        units[i] = QChar(QChar::highSurrogate(mapped));
        units[i + 1] = QChar(QChar::lowSurrogate(mapped));
    } else {
        units[i] = QChar(static_cast<char16_t>(mapped));
    }
}

// Whether the word has a capital after its first letter: its capitals are meant.
bool KeepsItsCapitals(QStringView word, bool everyScript) {
    bool seenLetter = false;
    for (qsizetype i = 0; i < word.size();) {
        const CodePoint c = everyScript ? CodePointAt(word.data(), word.size(), i)
                                        : CodePoint{word[i].unicode(), 1};
        i += c.size;
        // Read unit by unit, a character beyond the 16-bit range counts as a letter of no case.
        const bool letter = QChar::isLetter(c.value) || QChar::isSurrogate(c.value);
        if (!letter)
            continue;
        if (seenLetter && QChar::isUpper(c.value))
            return true;
        seenLetter = true;
    }
    return false;
}

void TitleCaseWord(QChar* word, qsizetype size, bool everyScript) {
    bool first = true;
    for (qsizetype i = 0; i < size;) {
        const CodePoint c =
            everyScript ? CodePointAt(word, size, i) : CodePoint{word[i].unicode(), 1};
        const qsizetype at = i;
        i += c.size;
        if (!QChar::isLetter(c.value) && !QChar::isSurrogate(c.value))
            continue;
        // Straight after digits a letter ends a number (21st, 808s); after a hyphen it starts
        // a word of its own (5-Star).
        const bool afterDigit = at > 0 && word[at - 1].isDigit();
        const bool raise = first && !afterDigit;
        first = false;
        // A capital straight after digits is meant as one (3D, 4K); a small letter stays small.
        if (everyScript && afterDigit && QChar::isUpper(c.value))
            continue;
        if (c.size == 1 && c.value < 0x80) {
            word[at] = raise ? AsciiUpperUnit(word[at]) : AsciiLowerUnit(word[at]);
            continue;
        }
        if (!everyScript) {
            word[at] = raise ? UpperUnit(word[at]) : LowerUnit(word[at]);
            continue;
        }
        // A word's first letter takes its title-case form (the digraph "ǆ" gives "ǅ").
        Replace(word, at, c, raise ? QChar::toTitleCase(c.value) : QChar::toLower(c.value));
    }
}

// Each word of the text lowered, Roman numerals excepted.
void LowerAllButRomanNumerals(QChar* units, qsizetype n) {
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start;
        while (end < n && units[end] != u' ')
            ++end;
        if (!IsRomanNumeral(QStringView(units + start, end - start))) {
            for (qsizetype i = start; i < end;) {
                const CodePoint c = CodePointAt(units, end, i);
                Replace(units, i, c, QChar::toLower(c.value));
                i += c.size;
            }
        }
        start = end + 1;
    }
}

} // namespace

bool IsRomanNumeral(QStringView word) {
    // The letters alone: a numeral may stand in brackets or before a comma («(II)», «IV,»).
    QString letters;
    for (QChar c : word) {
        if (c.isLetter())
            letters.append(c);
    }
    if (letters.isEmpty())
        return false;
    static const QRegularExpression numeral(
        QStringLiteral("^M{0,4}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})$"));
    return numeral.match(letters).hasMatch();
}

bool IsShouted(QStringView text) {
    // Words of one cased letter ("A", "(x)") neither make a name shouted nor keep it from
    // being: Title Case raises such a letter, and the name it makes is judged the same.
    int longWords = 0;
    int cased = 0;
    bool lower = false;
    bool anyLower = false;
    const auto endWord = [&] {
        longWords += cased >= 3 && !lower;
        anyLower |= lower && cased >= 2;
        cased = 0;
        lower = false;
    };
    for (qsizetype i = 0; i < text.size();) {
        const CodePoint c = CodePointAt(text.data(), text.size(), i);
        i += c.size;
        if (c.value == u' ') {
            endWord();
            continue;
        }
        // Only letters with a case count; Cherokee is written in its capitals and says nothing
        // of shouting.
        const bool isLower = QChar::isLower(c.value);
        if ((!isLower && !QChar::isUpper(c.value) && !QChar::isTitleCase(c.value)) ||
            QChar::script(c.value) == QChar::Script_Cherokee)
            continue;
        ++cased;
        lower |= isLower;
    }
    endWord();
    return !anyLower && longWords >= 2;
}

QString TitleCase(QString text) {
    return TitleCase(std::move(text), TitleCaseRules{});
}

QString TitleCase(QString text, TitleCaseRules rules) {
    QChar* units = text.data();
    const qsizetype n = text.size();
    if (rules.Shouted)
        LowerAllButRomanNumerals(units, n);
    // Inside a featuring credit: its opening bracket's depth, or 0 for one that lasts to the end.
    int featuring = -1;
    int depth = 0;
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start;
        while (end < n && units[end] != u' ')
            ++end;
        const QStringView word(units + start, end - start);
        if (featuring < 0 && IsFeaturingWord(word))
            featuring =
                depth +
                ((word.front() == u'(' || word.front() == u'[' || word.front() == u'{') ? 1 : 0);
        if (featuring < 0 && !KeepsItsCapitals(word, rules.EveryScript))
            TitleCaseWord(units + start, end - start, rules.EveryScript);
        for (QChar c : word) {
            if (c == u'(' || c == u'[' || c == u'{')
                ++depth;
            else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
                --depth;
        }
        if (featuring > 0 && depth < featuring)
            featuring = -1;
        start = end + 1;
    }
    return text;
}

QString UCase(QString text) {
    return MapUnits(std::move(text), kUpperUnit);
}

QString LCase(QString text) {
    return MapUnits(std::move(text), kLowerUnit);
}

namespace {

// InitCaps walks a name with one bit of state: whether the next letter "a" to "z" is raised.
// A space sets it, such a letter clears it, any other unit leaves it as it is. For an ASCII
// unit the unit written and the next state are looked up at once: the state (0 or 0x80) and
// the unit together index the table, whose entry is the unit written with the next state in
// its top bit.
constexpr std::array<unsigned char, 256> kInitCapsSteps = [] {
    std::array<unsigned char, 256> steps{};
    for (unsigned state = 0; state < 2; ++state) {
        for (char16_t u = 0; u < 0x80; ++u) {
            const char16_t lower = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u | 0x20) : u;
            const bool letter = lower >= u'a' && lower <= u'z';
            const bool capitalise = state != 0 && letter;
            const unsigned next = lower == u' ' || (state != 0 && !letter);
            const unsigned written = capitalise ? lower - 0x20u : lower;
            steps[(state << 7) | u] = static_cast<unsigned char>(written | (next << 7));
        }
    }
    return steps;
}();

#ifdef __SSE2__
// InitCaps of a text of 8 to 64 units, all of them ASCII; false, with nothing changed but ASCII
// capitals lowered, when a unit is not. The letters and the spaces become two bitmaps, eight
// units at a time (the last block ends at the text's end and may overlap the one before it).
// The state before each unit then comes out of one addition: a space sets it, a letter
// clears it, any other unit passes it on, which is how a carry runs through a sum whose
// digits generate at a space and propagate at anything but a letter: fewer steps a name than
// the table below (names past 64 units still take the table).
bool InitCapsAscii(QString& text) {
    const qsizetype n = text.size();
    QChar* units = text.data();
    const __m128i nothing = _mm_setzero_si128();
    const __m128i lettersAfterFirst = _mm_set1_epi16(25);
    __m128i beyondAscii = nothing;
    quint64 letters = 0;
    quint64 spaces = 0;
    for (qsizetype block = 0; block < n; block += 8) {
        const qsizetype at = std::min(block, n - 8);
        __m128i* place = reinterpret_cast<__m128i*>(units + at);
        const __m128i v = _mm_loadu_si128(place);
        beyondAscii = _mm_or_si128(beyondAscii, _mm_and_si128(v, _mm_set1_epi16(-0x80)));
        const __m128i capital = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(u'A')), lettersAfterFirst), nothing);
        const __m128i lower = _mm_or_si128(v, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
        _mm_storeu_si128(place, lower);
        const __m128i letter = _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(lower, _mm_set1_epi16(u'a')), lettersAfterFirst), nothing);
        const __m128i space = _mm_cmpeq_epi16(lower, _mm_set1_epi16(u' '));
        const auto bits = static_cast<quint64>(_mm_movemask_epi8(_mm_packs_epi16(letter, space)));
        letters |= (bits & 0xff) << at;
        spaces |= (bits >> 8) << at;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, nothing)) != 0xffff)
        return false;
    const quint64 inText = n == 64 ? ~quint64{0} : (quint64{1} << n) - 1;
    const quint64 passes = ~letters & inText;
    // Bit i of the carries: the state before unit i, the text starting in the raised state.
    const quint64 carries = (spaces + passes + 1) ^ spaces ^ passes;
    for (quint64 raise = letters & carries; raise != 0; raise &= raise - 1)
        units[std::countr_zero(raise)] =
            QChar(static_cast<char16_t>(units[std::countr_zero(raise)].unicode() - 0x20));
    return true;
}
#endif

} // namespace

void InitCapsInPlace(QString& text) {
#ifdef __SSE2__
    if (text.size() >= 8 && text.size() <= 64 && InitCapsAscii(text))
        return;
#endif
    // Texts the bitmaps above do not take go unit by unit, ASCII units through a table: a
    // name's capitals are asked for on every name of a run, and QChar's questions cost far
    // more than a look into it.
    // A unit outside ASCII is lowered by QChar, and may come out as an ASCII letter (the
    // Kelvin sign gives "k"); it is then raised as any letter would be.
    unsigned state = 0x80;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            const unsigned step = kInitCapsSteps[state | u];
            c = QChar(static_cast<char16_t>(step & 0x7f));
            state = step & 0x80;
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        const bool letter = static_cast<char16_t>(lower - u'a') < 26;
        const bool capitalise = state != 0 && letter;
        state = (lower == u' ' || (state != 0 && !letter)) ? 0x80 : 0;
        c = QChar(static_cast<char16_t>(capitalise ? lower - 0x20 : lower));
    }
}

QString InitCaps(QString text) {
    InitCapsInPlace(text);
    return text;
}

// The items' texts are changed where they are, so that no string is handed to and fro for
// the few units of an item.
void EndItemsContainer::UCaseEnds(bool uCaseNumbers, const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings) && !uCaseNumbers)
            LowerInPlace(item.Text);
        else
            MapUnitsInPlace(item.Text, kUpperUnit);
    }
    for (EndItem& item : NItems()) {
        if (uCaseNumbers)
            MapUnitsInPlace(item.Text, kUpperUnit);
        else
            LowerInPlace(item.Text);
    }
}

void EndItemsContainer::LCaseEnds() {
    for (EndItem& item : Items())
        LowerInPlace(item.Text);
    for (EndItem& item : NItems())
        LowerInPlace(item.Text);
}

void EndItemsContainer::InitCapsEnds(const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings))
            LowerInPlace(item.Text);
        else
            InitCapsInPlace(item.Text);
    }
    for (EndItem& item : NItems())
        LowerInPlace(item.Text);
}

namespace {

// The end items as InitCapsEnds treats them, with Title Case in place of InitCaps.
void TitleCaseEnds(EndItemsContainer& ends, const RenameSettings& settings, TitleCaseRules rules) {
    for (EndItem& item : ends.Items()) {
        if (item.IsNumber(settings))
            LowerInPlace(item.Text);
        else
            item.Text = TitleCase(std::move(item.Text), rules);
    }
    // A lone number's letters are part of how it is written (V21, 4K, 2CD): read as every
    // script's Title Case reads words, they keep their case.
    if (rules.EveryScript)
        return;
    for (EndItem& item : ends.NItems())
        LowerInPlace(item.Text);
}

} // namespace

void ConvertCaseInPlace(QString& name, int mode, EntryContext& entry,
                        const RenameSettings& settings) {
    EndItemsContainer& ends = entry.NameEnds;
    switch (mode) {
    case 0:
        InitCapsInPlace(name);
        ends.InitCapsEnds(settings);
        break;
    case 1:
        InitCapsInPlace(name);
        ends.LCaseEnds();
        break;
    case 2:
        InitCapsInPlace(name);
        ends.UCaseEnds(false, settings);
        break;
    case 3:
        MapUnitsInPlace(name, kUpperUnit);
        ends.UCaseEnds(true, settings);
        MapUnitsInPlace(ends.Extension, kUpperUnit);
        return;
    case 4:
        MapUnitsInPlace(name, kLowerUnit);
        ends.LCaseEnds();
        break;
    case 6: {
        TitleCaseRules rules;
        if (settings.UnicodeTitleCase > 0) {
            rules.EveryScript = true;
            // Shouting is a matter of the whole name, its end groups included.
            QString whole = name;
            for (const EndItem& item : ends.Items())
                whole += item.Text;
            rules.Shouted = IsShouted(whole);
        }
        name = TitleCase(std::move(name), rules);
        TitleCaseEnds(ends, settings, rules);
        break;
    }
    default:
        return;
    }
    LowerExtension(ends.Extension);
}

QString ConvertCase(QString name, int mode, EntryContext& entry, const RenameSettings& settings) {
    ConvertCaseInPlace(name, mode, entry, settings);
    return name;
}

bool IsFeaturingWord(QStringView word) {
    while (!word.isEmpty() &&
           (word.front() == u'(' || word.front() == u'[' || word.front() == u'{'))
        word = word.mid(1);
    for (const char16_t* marker : {u"feat.", u"feat", u"ft.", u"featuring"}) {
        if (word.compare(QStringView(marker), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
