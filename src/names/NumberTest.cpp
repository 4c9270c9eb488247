#include "names/EndItem.h"

#include "app/RenameSettings.h"

#include <QString>

#include <array>
#include <charconv>
#include <string>
#include <system_error>

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads the longest leading number of the core: an optional sign, digits with an optional
// decimal point, then an optional exponent ("E", optional sign, digits). Only these characters
// are handed to the converter, so spellings a general parser would take ("INF", "NAN", hex)
// never become numbers. Returns false when the value lies outside the range of a double; a
// core that does not start with a number reads as 0.
bool ReadLeadingNumber(const QString& core, double& value) {
    std::string matched;
    qsizetype i = 0;
    const qsizetype n = core.size();
    if (i < n && (core[i] == u'+' || core[i] == u'-')) {
        // from_chars takes no "+"; the value is the same without it.
        if (core[i] == u'-')
            matched += '-';
        ++i;
    }
    int wholeDigits = 0;
    for (; i < n && IsAsciiDigit(core[i]); ++i, ++wholeDigits)
        matched += static_cast<char>(core[i].unicode());
    int fractionDigits = 0;
    if (i < n && core[i] == u'.') {
        std::string fraction = ".";
        qsizetype j = i + 1;
        for (; j < n && IsAsciiDigit(core[j]); ++j, ++fractionDigits)
            fraction += static_cast<char>(core[j].unicode());
        // "5." reads as 5; a point with no digit on either side is no number.
        if (wholeDigits > 0 || fractionDigits > 0)
            i = j;
        if (fractionDigits > 0)
            matched += fraction;
    }
    if (wholeDigits == 0 && fractionDigits == 0) {
        value = 0.0;
        return true;
    }
    if (i < n && core[i] == u'E') {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (core[j] == u'+' || core[j] == u'-'))
            exponent += static_cast<char>(core[j++].unicode());
        const qsizetype digitsFrom = j;
        for (; j < n && IsAsciiDigit(core[j]); ++j)
            exponent += static_cast<char>(core[j].unicode());
        // "1E" or "1E+" is the number 1 followed by other characters.
        if (j > digitsFrom)
            matched += exponent;
    }
    const char* first = matched.data();
    const char* last = first + matched.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last)
        return false;
    // Zero has no sign in the written form: "-0" is not how zero is written.
    if (value == 0.0)
        value = 0.0;
    return true;
}

// The general format with 15 significant digits, as printf's "%.15G" writes it in the C
// locale: plain for decimal exponents -4 to 14, else "1E+15" / "1E-05"; no trailing zeros.
QString WriteGeneral(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    QString text;
    for (const char* p = buffer.data(); p != result.ptr; ++p)
        text += QChar(static_cast<char16_t>(*p)).toUpper();
    return text;
}

} // namespace

QString StripNumberText(const QString& text, const RenameSettings& settings) {
    const bool dropSquareAndCurly = settings.ChangeBracket < 1;
    QString core;
    core.reserve(text.size());
    for (QChar c : text) {
        c = c.toUpper();
        switch (c.unicode()) {
        case u'V':
        case u'K':
        case u'&':
        case u'(':
        case u')':
        case u'.':
        case u' ':
            continue;
        case u'[':
        case u']':
        case u'{':
        case u'}':
            if (dropSquareAndCurly)
                continue;
            break;
        default:
            break;
        }
        core += c;
    }
    qsizetype zeros = 0;
    while (core.size() - zeros > 1 && core[zeros] == u'0')
        ++zeros;
    core.remove(0, zeros);
    return core;
}

bool EndItem::IsNumber(const RenameSettings& settings) const {
    const QString core = StripNumberText(Text, settings);
    if (core.isEmpty())
        return false;
    double value = 0.0;
    if (!ReadLeadingNumber(core, value))
        return false;
    return WriteGeneral(value) == core;
}
