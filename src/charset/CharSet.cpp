// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/CharSet.h"

#include <array>
#include <set>

namespace {

// Windows-1252 codes 128..159. The five codes the code page leaves unassigned stand for the
// C1 control characters of the same value.
constexpr std::array<char16_t, 32> kHighCodes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes 128 to 159 are not counted here, so the five that Windows-1252 leaves unassigned, such as
// 129, pass.
bool IsControlCode(int code) {
    return code <= 31 || code == 127;
}

// Sorts after every code CharToCode returns. It is 257 rather than 256 so that it never continues
// a range that ends at 255.
constexpr int kEndMark = 257;

} // namespace

int CharToCode(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (size_t i = 0; i < kHighCodes.size(); ++i) {
        if (kHighCodes[i] == u)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

QChar CodeToChar(int code) {
    if (code < 0 || code > 255)
        return {};
    if (code >= 0x80 && code < 0xA0)
        return QChar(kHighCodes[static_cast<size_t>(code - 0x80)]);
    return QChar(static_cast<char16_t>(code));
}

// "CAB0" sorts to 48, 65, 66, 67 and the end mark, and gives "48;65-67;". Characters without a
// code are left out, and text with no codes at all gives "".
QString CharsToAsciiRanges(const QString& chars) {
    std::multiset<int> codes;
    for (QChar c : chars) {
        const int code = CharToCode(c);
        if (code >= 0)
            codes.insert(code);
    }
    codes.insert(kEndMark);

    QString result;
    // With -1 here, code 0 would pass for the next code of a running range.
    int previous = -2;
    bool inRange = false;
    for (int value : codes) {
        // The multiset keeps repeated characters, which are skipped here.
        if (value <= previous)
            continue;
        if (value == previous + 1) {
            inRange = true;
        } else {
            if (inRange) {
                result += u'-' + QString::number(previous);
                inRange = false;
            }
            if (previous == -2 && value == kEndMark)
                result.clear();
            else if (previous == -2)
                result = QString::number(value);
            else if (value == kEndMark)
                result += u';';
            else
                result += u';' + QString::number(value);
        }
        previous = value;
    }
    return result;
}

namespace {

// A number of the range form: digits only, at most 32767. -1 when it cannot be read.
int ReadRangeNumber(const QString& digits) {
    // Five digits give at most 99999, so the sum below cannot overflow before the limit is tested.
    if (digits.isEmpty() || digits.size() > 5)
        return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 32767 ? value : -1;
}

} // namespace

// "48-50;98;" with case folding gives "012B": the set sorts the codes and drops repeats. One
// unreadable number makes the whole result "", while a reversed range such as "57-48;" merely adds
// nothing.
QString AsciiRangesToChars(const QString& ranges, qint16 ignoreCase) {
    QString text = ranges;
    if (text.isEmpty())
        return {};
    if (!text.endsWith(u';'))
        text += u';';
    // A range left open at the end becomes a single code: "65-" is read as "65;".
    if (text.endsWith(u"-;")) {
        text.chop(2);
        text += u';';
    }
    // Separators at the very start carry no code; drop them, but never a digit.
    qsizetype first = 0;
    while (first < text.size() && (text[first] == u';' || text[first] == u'-'))
        ++first;
    text.remove(0, first);
    if (text.isEmpty())
        return {};

    std::set<int> codes;
    auto offer = [&](int code) {
        if (IsControlCode(code))
            return;
        // Only ASCII letters are folded, 97 to 65 for example.
        if (ignoreCase > 0 && code >= 97 && code <= 122)
            code -= 32;
        codes.insert(code);
    };

    QString digits;
    bool inRange = false;
    int rangeStart = 0;
    for (QChar c : text) {
        if (c == u'-') {
            rangeStart = ReadRangeNumber(digits);
            if (rangeStart < 0)
                return {};
            inRange = true;
            digits.clear();
        } else if (c == u';') {
            const int number = ReadRangeNumber(digits);
            if (number < 0)
                return {};
            if (inRange) {
                // Codes above 255 name no character, so the walk can stop there.
                for (int code = rangeStart; code <= std::min(number, 255); ++code)
                    offer(code);
            } else {
                offer(number);
            }
            inRange = false;
            digits.clear();
        } else {
            digits += c;
        }
    }

    QString result;
    for (int code : codes) {
        // A single number above 255 does get into the set. The set is sorted, so the first such
        // number ends the output.
        if (code > 255)
            break;
        result += CodeToChar(code);
    }
    return result;
}

// Ascii is set but not tested, so call this only while the lists hold ranges: a literal "abc" is
// unreadable as numbers and would become "".
void RangesToChars(CharSet& set) {
    set.OnlyIncludeChars = AsciiRangesToChars(set.OnlyIncludeChars, set.IgnoreCase);
    set.ExcludeChars = AsciiRangesToChars(set.ExcludeChars, set.IgnoreCase);
    set.Ascii = 0;
}
