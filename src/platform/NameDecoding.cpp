// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding half of NameCodec.h: a name's bytes read into units, every byte that is not
// part of valid UTF-8 kept as a unit of its own, and the whole-unit form read back.
#include "platform/NameCodec.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at p (at most end - p bytes), 0 when the byte
// at p does not start one. Overlong forms, encoded surrogates and code points above U+10FFFF
// are not valid.
int ValidSequenceLength(const unsigned char* p, const unsigned char* end, char32_t& code) {
    const unsigned char b = p[0];
    const auto left = end - p;
    if (b < 0x80) {
        code = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        if (left < 2 || !IsContinuation(p[1]))
            return 0;
        code = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F))
            return 0;
        code = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return 0;
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F))
            return 0;
        code = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
               (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

} // namespace

bool IsAsciiName(const char* bytes, qsizetype size) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))) != 0)
            return false;
    }
#endif
    for (; i + 8 <= size; i += 8) {
        quint64 eight;
        std::memcpy(&eight, bytes + i, sizeof eight);
        if (eight & 0x8080808080808080ull)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

QString DecodeName(const QByteArray& bytes) {
    if (IsAsciiName(bytes.constData(), bytes.size()))
        return QString::fromLatin1(bytes);

    // Never more units than bytes: a two-unit character takes four bytes.
    QString name(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(name.data());
    char16_t* const begin = out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        char32_t code = 0;
        const int length = ValidSequenceLength(p, end, code);
        if (length == 0) {
            *out++ = char16_t(EscapeBase + *p);
            ++p;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        } else {
            *out++ = char16_t(code);
        }
        p += length;
    }
    name.truncate(out - begin);
    return name;
}

char16_t* DecodeWholeUnits(const char* bytes, qsizetype size, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;
    while (p < end) {
        // ASCII sixteen bytes at a time; only the units the bytes stand for are written.
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            out += 16;
            p += 16;
        }
        // The bytes left at the end, fewer than sixteen, taken with the ones before them as the
        // last sixteen when these are all ASCII: each of them one unit, written again as it was.
        if (end - p < 16 && size >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
            if (_mm_movemask_epi8(v) == 0) {
                const __m128i zero = _mm_setzero_si128();
                char16_t* const at = out - (16 - (end - p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm_unpackhi_epi8(v, zero));
                return out + (end - p);
            }
        }
        while (end - p >= 8) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(v) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_unpacklo_epi8(v, _mm_setzero_si128()));
            out += 8;
            p += 8;
        }
#endif
        while (end - p >= 4) {
            quint32 four;
            std::memcpy(&four, p, sizeof four);
            if ((four & 0x80808080u) != 0)
                break;
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = p[3];
            out += 4;
            p += 4;
        }
        if (p == end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = b;
            ++p;
        } else if (b < 0xE0) {
            *out++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (b < 0xF0) {
            *out++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t code = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                                  (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
            p += 4;
        }
    }
    return out;
}
