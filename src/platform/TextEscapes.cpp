// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEscapes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsEscaped(char16_t unit) {
    return unit == u'\\' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// The place of the first unit at or after from that is escaped, -1 when there is none.
// Sixteen units at a time where SSE2 is there, packed to bytes with saturation first (a unit
// above U+00FF becomes 0 or 0xFF, neither escaped): a path seldom holds one, so nearly every
// unit is looked at, and four compares a unit were most of the cost of a restore file's line.
qsizetype NextEscaped(const char16_t* units, qsizetype from, qsizetype n) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto hits = [&](__m128i low, __m128i high) {
        const __m128i bytes = _mm_packus_epi16(low, high);
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    };
    for (; from + 16 <= n; from += 16) {
        const int mask = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from + 8)));
        if (mask != 0)
            return from + __builtin_ctz(unsigned(mask));
    }
    // The units left, fewer than sixteen, as the last sixteen, those before from left out.
    if (from < n && n >= 16) {
        const qsizetype last = n - 16;
        const unsigned mask =
            unsigned(hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + last)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + last + 8)))) >>
            (from - last);
        return mask != 0 ? from + __builtin_ctz(mask) : -1;
    }
    if (from + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + from));
        const int mask = hits(v, v) & 0xFF;
        if (mask != 0)
            return from + __builtin_ctz(unsigned(mask));
        from += 8;
    }
#endif
    for (; from < n; ++from) {
        if (IsEscaped(units[from]))
            return from;
    }
    return -1;
}

qsizetype FirstEscaped(QStringView field) {
    return NextEscaped(field.utf16(), 0, field.size());
}

char16_t EscapeLetter(char16_t unit) {
    switch (unit) {
    case u'\t':
        return u't';
    case u'\r':
        return u'r';
    case u'\n':
        return u'n';
    default:
        return u'\\';
    }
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
    const char16_t* units = field.utf16();
    const qsizetype n = field.size();
    qsizetype next = NextEscaped(units, 0, n);
    if (next < 0) {
        out += field;
        return;
    }
    // The runs between the escaped units are copied whole.
    qsizetype done = 0;
    while (next >= 0) {
        out += field.sliced(done, next - done);
        const QChar pair[2] = {QChar(u'\\'), QChar(EscapeLetter(units[next]))};
        out.append(pair, 2);
        done = next + 1;
        next = NextEscaped(units, done, n);
    }
    out += field.sliced(done);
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
