#include "platform/TextEscapes.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsEscaped(char16_t unit) {
    return unit == u'\\' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// Whether any of the four 16-bit lanes is below 14 (tab, LF and CR are) or is the backslash;
// a lane of 0x8000 or more may answer yes, which the caller then looks at unit by unit.
bool MayHoldEscaped(std::uint64_t four) {
    constexpr std::uint64_t ones = 0x0001000100010001ull;
    constexpr std::uint64_t highs = 0x8000800080008000ull;
    const std::uint64_t low = (four - ones * 14) & ~four & highs;
    const std::uint64_t slash = four ^ (ones * u'\\');
    return (low | ((slash - ones) & ~slash & highs)) != 0;
}

// The place of the first unit that is escaped, -1 when there is none. Paths hardly ever hold
// one, so four units are looked at a time.
qsizetype FirstEscaped(QStringView field) {
    const char16_t* units = field.utf16();
    const qsizetype n = field.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, units + i, sizeof four);
        if (MayHoldEscaped(four))
            break;
    }
    for (; i < n; ++i) {
        if (IsEscaped(units[i]))
            return i;
    }
    return -1;
}

} // namespace

QString EscapeField(const QString& field) {
    if (FirstEscaped(field) < 0)
        return field;
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void AppendEscapedField(QString& out, QStringView field) {
    const qsizetype first = FirstEscaped(field);
    if (first < 0) {
        out += field;
        return;
    }
    qsizetype done = 0;
    for (qsizetype i = first; i < field.size(); ++i) {
        const char16_t unit = field[i].unicode();
        // Every unit that is escaped sorts at or before the backslash.
        if (unit > u'\\')
            continue;
        char16_t escaped;
        switch (unit) {
        case u'\\':
            escaped = u'\\';
            break;
        case u'\t':
            escaped = u't';
            break;
        case u'\r':
            escaped = u'r';
            break;
        case u'\n':
            escaped = u'n';
            break;
        default:
            continue;
        }
        out += field.mid(done, i - done);
        out += u'\\';
        out += QChar(escaped);
        done = i + 1;
    }
    out += field.mid(done);
}

std::optional<QString> UnescapeField(const QString& text, qsizetype* errorPosition) {
    const qsizetype firstEscape = text.indexOf(u'\\');
    if (firstEscape < 0)
        return text;

    QString out;
    out.reserve(text.size());
    out += QStringView(text).left(firstEscape);
    for (qsizetype i = firstEscape; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : u'\0';
        switch (next) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'n':
            out += u'\n';
            break;
        default:
            if (errorPosition)
                *errorPosition = i + 1;
            return std::nullopt;
        }
        ++i;
    }
    return out;
}
