// SPDX-License-Identifier: GPL-3.0-or-later
// The encoding half of NameCodec.h (the decoding half is NameDecoding.cpp): units written as
// the bytes of a name, the checks of whether a name has bytes, and the whole-unit form.
#include "platform/NameCodec.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t EscapeBase = 0xDC00;

#if defined(__SSE2__)
// The sixteen units at units packed to bytes with saturation: an ASCII unit stays as it is,
// one from U+0080 to U+7FFF gives a byte with the high bit, one from U+8000 up (every
// surrogate among them) gives 0, as NUL does.
__m128i PackSixteen(const char16_t* units) {
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)));
}

// Whether the packed units hold a 0: a NUL or a unit from U+8000 up.
bool HoldsZero(__m128i bytes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) != 0;
}
#endif

// What the encoder makes of a unit that no byte of a name stands for: a NUL, or a stray
// surrogate outside the escaped bytes' range.
enum class Strays {
    Refuse,  // the encoding fails (answers null)
    Replace, // a NUL as it is, a surrogate as U+FFFD
    Keep,    // every unit as it is, each stray surrogate (escaped bytes too) in three bytes
};

#if defined(__SSE2__)
// The eight units at units packed to bytes (in bytes' low half, with saturation: a unit from
// U+0080 to U+7FFF gives a byte with the high bit, one from U+8000 up gives 0, as NUL does),
// answering a bit for each that is not plain: not ASCII, or NUL but for Strays::Keep.
template <Strays Mode> unsigned PackEight(const char16_t* units, __m128i& bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    bytes = _mm_packus_epi16(v, v);
    if (Mode == Strays::Keep)
        return ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(
                   _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero), zero))) &
               0xFF;
    return unsigned(_mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) &
           0xFF;
}

// Whether the sixteen units at units are all plain, bytes getting them packed.
template <Strays Mode> bool PackSixteenPlain(const char16_t* units, __m128i& bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    bytes = _mm_packus_epi16(low, high);
    if (Mode == Strays::Keep)
        return _mm_movemask_epi8(_mm_cmpeq_epi16(
                   _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(short(0xFF80))), zero)) ==
               0xFFFF;
    return (_mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) == 0;
}
#endif

// The UTF-8 form of units[0..n) written at out, which has room for three bytes a unit (a
// pair of units takes four), answering where it ends. But for Strays::Keep, a stray surrogate
// that stands for an undecodable byte gives that byte back.
template <Strays Mode> char* EncodeUnits(const char16_t* units, qsizetype n, char* out) {
    for (qsizetype i = 0; i < n; ++i) {
        // Nearly all of a path is ASCII: taken sixteen, then eight units at a time while it is
        // plain. The eight bytes of the shorter step are stored whatever they hold (out has
        // room for three bytes a unit), and out moves on past the leading plain ones only.
        // The units left at the end, fewer than a step, are taken with the ones before them as
        // the last sixteen or eight when these are all plain (each of them one byte, so their
        // bytes are found back from out and written again as they were).
#if defined(__SSE2__)
        __m128i bytes;
        while (i + 16 <= n) {
            if (!PackSixteenPlain<Mode>(units + i, bytes))
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            out += 16;
            i += 16;
        }
        if (i + 16 > n && n >= 16) {
            if (PackSixteenPlain<Mode>(units + n - 16, bytes)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out - (i - (n - 16))), bytes);
                return out + (n - i);
            }
        }
        if (i + 8 <= n) {
            const unsigned bad = PackEight<Mode>(units + i, bytes);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
            const int k = bad == 0 ? 8 : __builtin_ctz(bad);
            out += k;
            i += k;
        } else if (n >= 8 && PackEight<Mode>(units + n - 8, bytes) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out - (i - (n - 8))), bytes);
            return out + (n - i);
        }
#endif
        while (i + 4 <= n) {
            quint64 four;
            std::memcpy(&four, units + i, sizeof four);
            const bool ascii = (four & 0xFF80FF80FF80FF80ull) == 0;
            const bool nul = Mode != Strays::Keep &&
                             ((four - 0x0001000100010001ull) & ~four & 0x8000800080008000ull) != 0;
            if (!ascii || nul)
                break;
            out[0] = char(units[i]);
            out[1] = char(units[i + 1]);
            out[2] = char(units[i + 2]);
            out[3] = char(units[i + 3]);
            out += 4;
            i += 4;
        }
        if (i == n)
            break;
        const char16_t u = units[i];
        if (u < 0x80) {
            if (Mode == Strays::Refuse && u == 0)
                return nullptr;
            *out++ = char(u);
            continue;
        }
        char32_t code = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            code = QChar::surrogateToUcs4(u, units[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(u) && Mode != Strays::Keep) {
            if (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF) {
                *out++ = char(u - EscapeBase);
                continue;
            }
            if (Mode == Strays::Refuse)
                return nullptr;
            code = 0xFFFD;
        }
        if (code < 0x800) {
            *out++ = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            *out++ = char(0xE0 | (code >> 12));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

} // namespace

QByteArray EncodeName(const QString& name) {
    const qsizetype n = name.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    if (std::all_of(units, units + n, [](char16_t u) { return u < 0x80; }))
        return name.toLatin1();

    QByteArray bytes(n * 3, Qt::Uninitialized);
    char* const end = EncodeUnits<Strays::Replace>(units, n, bytes.data());
    bytes.truncate(end - bytes.constData());
    return bytes;
}

bool CanEncodeName(const QString& name) {
    const qsizetype n = name.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < n;) {
        // Sixteen units at a time, passed over whole when none is a NUL or from U+8000 up;
        // else looked at one by one.
        qsizetype stop = n;
#if defined(__SSE2__)
        if (i + 16 <= n) {
            if (!HoldsZero(PackSixteen(units + i))) {
                i += 16;
                continue;
            }
            stop = i + 16;
        }
#endif
        for (; i < stop; ++i) {
            const char16_t u = units[i];
            if (u == 0)
                return false;
            if (!QChar::isSurrogate(u))
                continue;
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                ++i;
                continue;
            }
            if (u < EscapeBase + 0x80 || u > EscapeBase + 0xFF)
                return false;
        }
    }
    return true;
}

namespace {

// Whether text holds an escaped byte's unit, U+DC80..U+DCFF.
bool HoldsEscapedByte(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        if (HoldsZero(PackSixteen(units + i)) &&
            std::any_of(units + i, units + i + 16, [](char16_t u) {
                return u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF;
            }))
            return true;
    }
#endif
    return std::any_of(units + i, units + n,
                       [](char16_t u) { return u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF; });
}

} // namespace

bool RoundTripsName(const QString& name) {
    if (!CanEncodeName(name))
        return false;
    return !HoldsEscapedByte(name) || DecodeName(EncodeName(name)) == name;
}

qsizetype EncodedNameSize(QStringView name) {
    const qsizetype n = name.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(name.data());
    qsizetype size = 0;
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Sixteen ASCII units at a time (a 0 after packing may be a unit from U+8000 up).
        while (i + 16 <= n) {
            const __m128i bytes = PackSixteen(units + i);
            if (_mm_movemask_epi8(bytes) != 0 || HoldsZero(bytes))
                break;
            size += 16;
            i += 16;
        }
        if (i == n)
            break;
#endif
        const char16_t u = units[i];
        if (u < 0x80) {
            size += 1;
        } else if (u < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            size += 4;
            ++i;
        } else if (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF) {
            size += 1;
        } else {
            size += 3;
        }
    }
    return size;
}

bool AppendEncodedName(QByteArray& bytes, QStringView name) {
    const qsizetype n = name.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(name.data());
    const qsizetype start = bytes.size();
    // The size is cut back afterwards, which keeps the room for the next name.
    bytes.resize(start + n * 3);
    char* const end = EncodeUnits<Strays::Refuse>(units, n, bytes.data() + start);
    if (!end) {
        bytes.resize(start);
        return false;
    }
    bytes.resize(end - bytes.constData());
    return true;
}

char* EncodeNameAt(QStringView name, char* out) {
    return EncodeUnits<Strays::Refuse>(name.utf16(), name.size(), out);
}

char* EncodeWholeUnits(QStringView text, char* out) {
    return EncodeUnits<Strays::Keep>(text.utf16(), text.size(), out);
}
