// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextEscapes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The four escaped units, each with the letter that follows the backslash for it.
struct Escape {
    char16_t Unit;
    char Letter;
};
constexpr Escape kEscapes[] = {{u'\\', '\\'}, {u'\t', 't'}, {u'\r', 'r'}, {u'\n', 'n'}};

bool IsEscaped(char16_t unit) {
    for (const Escape& e : kEscapes) {
        if (e.Unit == unit)
            return true;
    }
    return false;
}

// The letter that follows the backslash for an escaped unit.
char EscapeLetter(char16_t unit) {
    for (const Escape& e : kEscapes) {
        if (e.Unit == unit)
            return e.Letter;
    }
    return '\\';
}

// The unit that a backslash followed by letter stands for; nothing for any other letter.
std::optional<char16_t> UnescapedUnit(char16_t letter) {
    for (const Escape& e : kEscapes) {
        if (char16_t(e.Letter) == letter)
            return e.Unit;
    }
    return std::nullopt;
}

// The searches below look at sixteen units or bytes at a time where SSE2 is there: a path
// seldom holds an escaped one, so nearly every unit is looked at, and four compares a unit
// were most of the cost of a line.
#if defined(__SSE2__)
// The bits of the bytes that are escaped; with Whole, also of NUL and 0xED, which a packed
// field's bytes must be looked at for (see EscapeWholeUnitsAt).
template <bool Whole> unsigned Hits(__m128i bytes) {
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    if constexpr (Whole)
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xED)))));
    return unsigned(_mm_movemask_epi8(hit));
}

__m128i Load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
#endif

// The place of the first unit at or after from that is escaped, n when there is none. Units
// are packed to bytes with saturation first: a unit above U+00FF becomes 0 or 0xFF, neither
// escaped.
qsizetype NextEscapedUnit(const char16_t* units, qsizetype from, qsizetype n) {
#if defined(__SSE2__)
    const auto hits = [](const char16_t* at) {
        return Hits<false>(_mm_packus_epi16(Load(at), Load(at + 8)));
    };
    for (; from + 16 <= n; from += 16) {
        if (const unsigned mask = hits(units + from))
            return from + __builtin_ctz(mask);
    }
    // The units left, fewer than sixteen, as the last sixteen, those before from left out.
    if (from < n && n >= 16) {
        const unsigned mask = hits(units + n - 16) >> (16 - (n - from));
        return mask != 0 ? from + __builtin_ctz(mask) : n;
    }
    if (from + 8 <= n) {
        const __m128i v = Load(units + from);
        if (const unsigned mask = Hits<false>(_mm_packus_epi16(v, v)) & 0xFF)
            return from + __builtin_ctz(mask);
        from += 8;
    }
#endif
    while (from < n && !IsEscaped(units[from]))
        ++from;
    return from;
}

// The same over bytes, with Whole for a packed field's bytes (see Hits).
template <bool Whole> qsizetype NextHitByte(const unsigned char* p, qsizetype i, qsizetype size) {
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        if (const unsigned bits = Hits<Whole>(Load(p + i)))
            return i + __builtin_ctz(bits);
    }
    if (i == size)
        return size;
    // The last few bytes: the sixteen that end the bytes, the bits of those before i dropped,
    // or the few alone, followed by bytes that are none of these.
    unsigned bits;
    if (size >= 16) {
        bits = Hits<Whole>(Load(p + size - 16)) >> (16 - (size - i));
    } else {
        unsigned char few[16];
        std::memset(few, 'x', sizeof few);
        std::memcpy(few, p + i, size_t(size - i));
        bits = Hits<Whole>(Load(few));
    }
    return bits ? i + __builtin_ctz(bits) : size;
#else
    while (i < size && !IsEscaped(p[i]) && !(Whole && (p[i] == 0 || p[i] == 0xED)))
        ++i;
    return i;
#endif
}

template <bool Whole> char* EscapeAt(const char* bytes, qsizetype size, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype done = 0;
    for (qsizetype i = NextHitByte<Whole>(p, 0, size); i < size;
         i = NextHitByte<Whole>(p, i, size)) {
        const unsigned char b = p[i++];
        if constexpr (Whole) {
            // A lone surrogate's three bytes are led by 0xED 0xA0..0xBF.
            if (b == 0 || (b == 0xED && i < size && p[i] >= 0xA0))
                return nullptr;
            if (b == 0xED)
                continue;
        }
        std::memcpy(out, p + done, size_t(i - 1 - done));
        out += i - 1 - done;
        *out++ = '\\';
        *out++ = EscapeLetter(b);
        done = i;
    }
    std::memcpy(out, p + done, size_t(size - done));
    return out + (size - done);
}

} // namespace

QString EscapeField(const QString& field) {
    if (NextEscapedUnit(QStringView(field).utf16(), 0, field.size()) == field.size())
        return field;
    QString out;
    out.reserve(field.size() + 8);
    AppendEscapedField(out, field);
    return out;
}

void AppendEscapedField(QString& out, QStringView field) {
    const char16_t* units = field.utf16();
    const qsizetype n = field.size();
    // The runs between the escaped units are copied whole.
    qsizetype done = 0;
    for (qsizetype next = NextEscapedUnit(units, 0, n); next < n;
         next = NextEscapedUnit(units, done, n)) {
        out += field.sliced(done, next - done);
        const QChar pair[2] = {QChar(u'\\'), QLatin1Char(EscapeLetter(units[next]))};
        out.append(pair, 2);
        done = next + 1;
    }
    out += field.sliced(done);
}

QString EscapeFieldShowingBytes(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (IsEscaped(c.unicode())) {
            const QChar pair[2] = {QChar(u'\\'), QLatin1Char(EscapeLetter(c.unicode()))};
            out.append(pair, 2);
        } else if (c.isHighSurrogate() && i + 1 < field.size() && field[i + 1].isLowSurrogate()) {
            out += c;
            out += field[++i];
        } else if (c.isSurrogate()) {
            const char16_t unit = c.unicode();
            out += unit >= 0xDC80 && unit <= 0xDCFF
                       ? QStringLiteral("\\x") +
                             QString::number(unit - 0xDC00, 16).toUpper().rightJustified(2, u'0')
                       : QString(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

char* EscapeBytesAt(const char* bytes, qsizetype size, char* out) {
    return EscapeAt<false>(bytes, size, out);
}

char* EscapeWholeUnitsAt(const char* bytes, qsizetype size, char* out) {
    return EscapeAt<true>(bytes, size, out);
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
        const std::optional<char16_t> unit =
            i + 1 < text.size() ? UnescapedUnit(text.at(i + 1).unicode()) : std::nullopt;
        if (!unit) {
            if (errorPosition)
                *errorPosition = i + 1;
            return std::nullopt;
        }
        out += QChar(*unit);
        ++i;
    }
    return out;
}

std::optional<QByteArray> UnescapeBytes(QByteArrayView field) {
    const qsizetype firstEscape = field.indexOf('\\');
    if (firstEscape < 0)
        return field.toByteArray();
    QByteArray out;
    out.reserve(field.size());
    out.append(field.first(firstEscape));
    for (qsizetype i = firstEscape; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.append(field[i]);
            continue;
        }
        const std::optional<char16_t> unit =
            i + 1 < field.size() ? UnescapedUnit(char16_t(uchar(field[i + 1]))) : std::nullopt;
        if (!unit)
            return std::nullopt;
        out.append(char(*unit));
        ++i;
    }
    return out;
}
