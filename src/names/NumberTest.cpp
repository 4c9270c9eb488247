// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItem.h"

#include "settings/RenameSettings.h"
#include "names/CaseConversion.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

// The lone-number scan tests every word of every name, so the core and the digits handed to
// the converter live on the stack; only an unusually long item needs a heap block.
using CoreBuffer = QVarLengthArray<QChar, 64>;

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsWrittenNumberUnit(QChar c) {
    return IsAsciiDigit(c) || c == u'-' || c == u'+' || c == u'E';
}

// Whether a unit, already in upper case, is one the number test leaves out of the core.
bool IsIgnored(QChar c, bool dropSquareAndCurly) {
    switch (c.unicode()) {
    case u'V':
    case u'K':
    case u'&':
    case u'(':
    case u')':
    case u'.':
    case u' ':
        return true;
    case u'[':
    case u']':
    case u'{':
    case u'}':
        return dropSquareAndCurly;
    default:
        return false;
    }
}

// How an ASCII unit, once in upper case, takes part in a number: left out of the core, a digit,
// another unit a number is written with, a bracket (left out only while square and curly
// brackets are), or none of these, which no number holds.
enum class AsciiRole : unsigned char { Other, Ignored, Digit, Written, Bracket };

constexpr std::array<AsciiRole, 0x80> kAsciiRoles = [] {
    std::array<AsciiRole, 0x80> roles{};
    for (char16_t u = 0; u < 0x80; ++u) {
        const char16_t upper = (u >= u'a' && u <= u'z') ? static_cast<char16_t>(u - 0x20) : u;
        if (std::u16string_view(u"VK&(). ").find(upper) != std::u16string_view::npos)
            roles[u] = AsciiRole::Ignored;
        else if (std::u16string_view(u"[]{}").find(upper) != std::u16string_view::npos)
            roles[u] = AsciiRole::Bracket;
        else if (std::u16string_view(u"-+E").find(upper) != std::u16string_view::npos)
            roles[u] = AsciiRole::Written;
        else
            roles[u] = (upper >= u'0' && upper <= u'9') ? AsciiRole::Digit : AsciiRole::Other;
    }
    return roles;
}();

// What one look at every unit of a text tells: that it is no number, the answer outright for
// a text whose core is digits alone (which is what a lone number nearly always is), or that
// its core must be read.
enum class Glance { No, Yes, Read };

// The answer for a text of ASCII digits and spaces alone, which is what the lone-number scan
// nearly always asks about ("07 ", " 1999"): nothing for any other text. Two plain loops, the
// zeros and spaces in front, then the rest, cost a few instructions a unit, far fewer than a
// look into the roles' table.
std::optional<Glance> LookAtDigitsAndSpaces(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype leadingZeros = 0;
    for (; i < n && (units[i] == u'0' || units[i] == u' '); ++i)
        leadingZeros += units[i] == u'0';
    qsizetype digits = leadingZeros;
    for (; i < n; ++i) {
        const char16_t u = units[i];
        if (static_cast<char16_t>(u - u'0') < 10)
            ++digits;
        else if (u != u' ')
            return std::nullopt;
    }
    const qsizetype significant = std::max<qsizetype>(digits - leadingZeros, 1);
    return digits > 0 && significant <= 15 ? Glance::Yes : Glance::No;
}

Glance LookAt(QStringView text, bool dropSquareAndCurly) {
    if (const std::optional<Glance> plain = LookAtDigitsAndSpaces(text))
        return *plain;
    bool digitsAlone = true;
    qsizetype digits = 0;
    qsizetype leadingZeros = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            switch (kAsciiRoles[u]) {
            case AsciiRole::Other:
                // A number is written with digits, "-", "+" and "E" alone. Most words of a
                // name hold other letters; they are turned away at the first one.
                return Glance::No;
            case AsciiRole::Bracket:
                if (!dropSquareAndCurly)
                    return Glance::No;
                break;
            case AsciiRole::Ignored:
                break;
            case AsciiRole::Digit:
                leadingZeros += digits == leadingZeros && u == u'0';
                ++digits;
                break;
            case AsciiRole::Written:
                digitsAlone = false;
                break;
            }
            continue;
        }
        c = UpperUnit(c);
        if (!IsIgnored(c, dropSquareAndCurly) && !IsWrittenNumberUnit(c))
            return Glance::No;
        digitsAlone = false;
    }
    if (!digitsAlone)
        return Glance::Read;
    // The core is the digits less their leading zeros, a lone "0" kept. The general format
    // writes such a whole number back digit for digit up to 15 digits, in exponent form above.
    const qsizetype significant = std::max<qsizetype>(digits - leadingZeros, 1);
    return digits > 0 && significant <= 15 ? Glance::Yes : Glance::No;
}

// Fills `core` with the text in upper case less the characters the number test ignores, and
// answers the core without its leading zeros (a lone "0" stays).
QStringView StripInto(QStringView text, bool dropSquareAndCurly, CoreBuffer& core) {
    core.reserve(text.size());
    for (QChar c : text) {
        c = UpperUnit(c);
        if (!IsIgnored(c, dropSquareAndCurly))
            core.append(c);
    }
    qsizetype zeros = 0;
    while (core.size() - zeros > 1 && core[zeros] == u'0')
        ++zeros;
    return QStringView(core.constData() + zeros, core.size() - zeros);
}

// Reads the longest leading number of the core: an optional sign, digits with an optional
// decimal point, then an optional exponent ("E", optional sign, digits). Only these characters
// are handed to the converter, so spellings a general parser would take ("INF", "NAN", hex)
// never become numbers. Returns false when the value lies outside the range of a double; a
// core that does not start with a number reads as 0.
bool ReadLeadingNumber(QStringView core, double& value) {
    QVarLengthArray<char, 64> matched;
    const auto take = [&matched](QChar c) { matched.append(static_cast<char>(c.unicode())); };
    qsizetype i = 0;
    const qsizetype n = core.size();
    if (i < n && (core[i] == u'+' || core[i] == u'-')) {
        // from_chars takes no "+"; the value is the same without it.
        if (core[i] == u'-')
            matched.append('-');
        ++i;
    }
    int wholeDigits = 0;
    for (; i < n && IsAsciiDigit(core[i]); ++i, ++wholeDigits)
        take(core[i]);
    int fractionDigits = 0;
    if (i < n && core[i] == u'.') {
        qsizetype j = i + 1;
        while (j < n && IsAsciiDigit(core[j]))
            ++j;
        fractionDigits = static_cast<int>(j - (i + 1));
        // "5." reads as 5; a point with no digit on either side is no number.
        if (fractionDigits > 0) {
            matched.append('.');
            for (qsizetype k = i + 1; k < j; ++k)
                take(core[k]);
        }
        if (wholeDigits > 0 || fractionDigits > 0)
            i = j;
    }
    if (wholeDigits == 0 && fractionDigits == 0) {
        value = 0.0;
        return true;
    }
    if (i < n && core[i] == u'E') {
        qsizetype j = i + 1;
        if (j < n && (core[j] == u'+' || core[j] == u'-'))
            ++j;
        const qsizetype digitsFrom = j;
        while (j < n && IsAsciiDigit(core[j]))
            ++j;
        // "1E" or "1E+" is the number 1 followed by other characters.
        if (j > digitsFrom) {
            matched.append('e');
            for (qsizetype k = i + 1; k < j; ++k)
                take(core[k]);
        }
    }
    const char* first = matched.constData();
    const char* last = first + matched.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last)
        return false;
    // Zero has no sign in the written form: "-0" is not how zero is written.
    if (value == 0.0)
        value = 0.0;
    return true;
}

// Whether `core` is the value written in the general format with 15 significant digits, as
// printf's "%.15G" writes it in the C locale: plain for decimal exponents -4 to 14, else
// "1E+15" / "1E-05"; no trailing zeros.
bool IsWrittenAs(double value, QStringView core) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    if (result.ptr - buffer.data() != core.size())
        return false;
    for (qsizetype i = 0; i < core.size(); ++i) {
        const QChar written = UpperUnit(QChar(static_cast<char16_t>(buffer[i])));
        if (written != core[i])
            return false;
    }
    return true;
}

// The answer for a core that is a whole number, a "-" and digits or digits alone, which is
// what a lone number nearly always is; nothing for any other core. The general format writes
// such a value back digit for digit when it has at most 15 digits and in exponent form when it
// has more, and writes zero without a sign. Leading zeros are already gone from a core without
// a sign, except for a lone "0"; after a sign they never match.
std::optional<bool> WholeNumberAnswer(QStringView core) {
    const QStringView digits = core.startsWith(u'-') ? core.mid(1) : core;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit))
        return std::nullopt;
    if (digits.size() > 15)
        return false;
    return digits.front() != u'0' || core == u"0";
}

} // namespace

QString StripNumberText(const QString& text, const RenameSettings& settings) {
    CoreBuffer buffer;
    return StripInto(text, settings.ChangeBracket < 1, buffer).toString();
}

bool IsNumberText(QStringView text, const RenameSettings& settings) {
    const bool dropSquareAndCurly = settings.ChangeBracket < 1;
    switch (LookAt(text, dropSquareAndCurly)) {
    case Glance::No:
        return false;
    case Glance::Yes:
        return true;
    case Glance::Read:
        break;
    }
    CoreBuffer buffer;
    const QStringView core = StripInto(text, dropSquareAndCurly, buffer);
    if (core.isEmpty())
        return false;
    if (const std::optional<bool> whole = WholeNumberAnswer(core))
        return *whole;
    double value = 0.0;
    if (!ReadLeadingNumber(core, value))
        return false;
    return IsWrittenAs(value, core);
}

bool EndItem::IsNumber(const RenameSettings& settings) const {
    return IsNumberText(Text, settings);
}
