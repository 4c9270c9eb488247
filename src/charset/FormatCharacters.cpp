// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/FormatCharacters.h"

#include <unicode/uchar.h>

#include <vector>

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kFirstTag = 0xE0020;
constexpr char32_t kCancelTag = 0xE007F;

bool IsTag(char32_t c) {
    return c >= kFirstTag && c <= kCancelTag;
}

bool IsPictograph(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

// A letter or mark of a script whose words a joiner may shape: none of the scripts that
// write words with separate letters.
bool JoinsLetters(char32_t c) {
    if (c < 0x80 || !(QChar::isLetter(c) || QChar::isMark(c)))
        return false;
    switch (QChar::script(c)) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Common:
        return false;
    default:
        return true;
    }
}

bool IsFormat(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

// The text's code points with where each starts; a lone surrogate is one of its own.
struct CodePoints {
    std::vector<char32_t> values;
    std::vector<qsizetype> starts;
};

CodePoints Read(QStringView text) {
    CodePoints points;
    for (qsizetype i = 0; i < text.size();) {
        points.starts.push_back(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.values.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
            i += 2;
        } else {
            points.values.push_back(text[i].unicode());
            ++i;
        }
    }
    points.starts.push_back(text.size());
    return points;
}

// Whether the format character at k belongs where it stands: in an emoji sequence or between
// two letters a joiner shapes. A joiner stands between a
// pictograph (or what modifies one: a variation selector, a skin tone) and a pictograph; a
// tag follows a black flag or another tag.
bool BelongsToEmoji(const std::vector<char32_t>& cps, size_t k) {
    const char32_t c = cps[k];
    if (IsTag(c)) {
        size_t before = k;
        while (before > 0 && IsTag(cps[before - 1]))
            --before;
        return before > 0 && cps[before - 1] == kBlackFlag;
    }
    if (k == 0 || k + 1 >= cps.size())
        return false;
    // Between two letters of a script that joins them (Sinhala, the Indic scripts, Arabic,
    // Persian), a joiner or non-joiner changes how the word is written and is part of it.
    if ((c == kZeroWidthJoiner || c == kZeroWidthNonJoiner) && JoinsLetters(cps[k - 1]) &&
        JoinsLetters(cps[k + 1]))
        return true;
    if (c != kZeroWidthJoiner)
        return false;
    size_t base = k - 1;
    // Variation selectors and skin tones lie between a pictograph and its joiner.
    const auto modifies = [](char32_t m) {
        return u_hasBinaryProperty(static_cast<UChar32>(m), UCHAR_EMOJI_MODIFIER) ||
               u_hasBinaryProperty(static_cast<UChar32>(m), UCHAR_VARIATION_SELECTOR);
    };
    while (base > 0 && modifies(cps[base]))
        --base;
    return IsPictograph(cps[base]) && IsPictograph(cps[k + 1]);
}

} // namespace

bool HoldsStrayFormatCharacters(QStringView text) {
    bool any = false;
    for (qsizetype i = 0; i < text.size() && !any; ++i) {
        const char16_t u = text[i].unicode();
        // Below U+00AD nothing is of the category; most names are all such.
        any = u >= 0xAD && (text[i].isSurrogate() || IsFormat(u));
    }
    if (!any)
        return false;
    const CodePoints points = Read(text);
    for (size_t k = 0; k < points.values.size(); ++k) {
        if (IsFormat(points.values[k]) && !BelongsToEmoji(points.values, k))
            return true;
    }
    return false;
}

QString RemoveStrayFormatCharacters(QString text) {
    if (!HoldsStrayFormatCharacters(text))
        return text;
    const CodePoints points = Read(text);
    QString kept;
    kept.reserve(text.size());
    for (size_t k = 0; k < points.values.size(); ++k) {
        if (IsFormat(points.values[k]) && !BelongsToEmoji(points.values, k))
            continue;
        kept.append(
            QStringView(text).mid(points.starts[k], points.starts[k + 1] - points.starts[k]));
    }
    return kept;
}
