// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NameCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace {

// The units exactly as written, lone surrogates included.
QString Text(const char16_t* units) {
    return QStringView(units).toString();
}

struct DecodeCase {
    const char* bytes;
    int size;
    const char16_t* name;
};

class DecodeNameTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeNameTest, DecodesValidUtf8AndEscapesEveryOtherByte) {
    const QByteArray bytes(GetParam().bytes, GetParam().size);
    const QString expected = Text(GetParam().name);
    EXPECT_EQ(DecodeName(bytes), expected);
    EXPECT_EQ(EncodeName(DecodeName(bytes)), bytes);
    EXPECT_TRUE(CanEncodeName(DecodeName(bytes)));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeNameTest,
    testing::Values(
        DecodeCase{"", 0, u""}, DecodeCase{"plain.txt", 9, u"plain.txt"},
        DecodeCase{"tab\there", 8, u"tab\there"}, DecodeCase{"caf\xc3\xa9", 5, u"caf\u00e9"},
        DecodeCase{"\xe2\x82\xac", 3, u"\u20ac"}, DecodeCase{"\xf0\x9f\x98\x80", 4, u"\U0001F600"},
        // Latin-1 é on its own is not UTF-8.
        DecodeCase{"caf\xe9", 4, u"caf\xdce9"}, DecodeCase{"\xff\xfe", 2, u"\xdcff\xdcfe"},
        // A lone continuation byte, and a sequence cut short.
        DecodeCase{"a\x80z", 3, u"a\xdc80z"}, DecodeCase{"\xe2\x82", 2, u"\xdce2\xdc82"},
        DecodeCase{"\xe2\x82x", 3, u"\xdce2\xdc82x"},
        // Overlong forms of "/" and of NUL.
        DecodeCase{"\xc0\xaf", 2, u"\xdcc0\xdcaf"},
        DecodeCase{"\xe0\x80\xaf", 3, u"\xdce0\xdc80\xdcaf"},
        // An encoded surrogate, which UTF-8 does not allow.
        DecodeCase{"\xed\xa0\x80", 3, u"\xdced\xdca0\xdc80"},
        // Above U+10FFFF.
        DecodeCase{"\xf4\x90\x80\x80", 4, u"\xdcf4\xdc90\xdc80\xdc80"},
        DecodeCase{"\xf5\x80", 2, u"\xdcf5\xdc80"}));

TEST(NameCodecTest, EveryByteStringRoundTrips) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> length(0, 12);
    // Bytes drawn mostly from the ranges that make or break UTF-8 sequences.
    const unsigned char pool[] = {'a',  '.',  0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xdf, 0xe0,
                                  0xe1, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xfe, 0xff, 0x01, '\t'};
    std::uniform_int_distribution<size_t> pick(0, sizeof pool - 1);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        for (int i = length(rng); i > 0; --i)
            bytes.append(char(pool[pick(rng)]));
        const QString name = DecodeName(bytes);
        ASSERT_EQ(EncodeName(name), bytes) << bytes.toHex().toStdString();
        ASSERT_EQ(DecodeName(EncodeName(name)), name) << bytes.toHex().toStdString();
    }
}

struct EncodableCase {
    const char16_t* name;
    bool encodable;
};

class CanEncodeNameTest : public testing::TestWithParam<EncodableCase> {};

TEST_P(CanEncodeNameTest, RefusesWhatHasNoByteForm) {
    EXPECT_EQ(CanEncodeName(Text(GetParam().name)), GetParam().encodable);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CanEncodeNameTest,
    testing::Values(EncodableCase{u"plain", true}, EncodableCase{u"\U0001F600", true},
                    EncodableCase{u"escaped \xdcff", true}, EncodableCase{u"escaped \xdc80", true},
                    // Escapes stand only for bytes 0x80..0xFF, which are never valid alone.
                    EncodableCase{u"\xdc41", false}, EncodableCase{u"\xdd00", false},
                    // Half a pair.
                    EncodableCase{u"\xd83d", false}, EncodableCase{u"\xd83dx", false},
                    EncodableCase{u"\xde00", false}));

TEST(NameCodecTest, NulHasNoByteForm) {
    EXPECT_FALSE(CanEncodeName(QString(QChar(u'\0'))));
    EXPECT_FALSE(CanEncodeName(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")));
}

TEST(NameCodecTest, AStraySurrogateIsWrittenAsReplacementCharacter) {
    EXPECT_EQ(EncodeName(Text(u"a\xd83d")), QByteArray("a\xef\xbf\xbd"));
}

// Appending must give what EncodeName gives wherever CanEncodeName agrees, and leave the bytes
// alone where it does not; names mostly ASCII, with the odd unit anywhere in a block of four.
TEST(NameCodecTest, AppendingEncodesAsEncodeNameOrRefusesAsCanEncodeName) {
    std::mt19937 rng(9);
    const char16_t pool[] = {u'a',   u'Z',   u'/',   u' ',   0x7f,   0x80,   0xe9, 0x20ac,
                             0xD83D, 0xDE00, 0xDC80, 0xDCFF, 0xDC7F, 0xDD00, 0};
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> length(0, 23);
    std::uniform_int_distribution<int> odd(0, 7);
    for (int round = 0; round < 20000; ++round) {
        QString name;
        for (int i = length(rng); i > 0; --i)
            name += QChar(odd(rng) == 0 ? pool[pick(rng)] : char16_t(u'a' + i % 26));
        QByteArray bytes("before/");
        const bool appended = AppendEncodedName(bytes, name);
        ASSERT_EQ(appended, CanEncodeName(name)) << round;
        ASSERT_EQ(bytes, appended ? "before/" + EncodeName(name) : QByteArray("before/")) << round;
    }
}

// The UTF-8 form of one code point, spelled out.
void PutUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The three byte forms unit by unit: for the disk (a NUL or a stray surrogate that is no
// escaped byte refused, or written as it is and as U+FFFD), and the packed form that keeps
// every unit, escaped bytes and NUL included.
enum class Form { Refuse, Replace, Keep };
std::optional<std::string> PlainEncode(const std::u16string& units, Form form) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (QChar::isHighSurrogate(u) && i + 1 < units.size() &&
            QChar::isLowSurrogate(units[i + 1])) {
            PutUtf8(out, QChar::surrogateToUcs4(u, units[i + 1]));
            ++i;
        } else if (form == Form::Keep) {
            PutUtf8(out, u);
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);
        } else if (QChar::isSurrogate(u) || (u == 0 && form == Form::Refuse)) {
            if (form == Form::Refuse)
                return std::nullopt;
            PutUtf8(out, 0xFFFD);
        } else {
            PutUtf8(out, u);
        }
    }
    return out;
}

// Texts mostly ASCII, with long plain runs so that every block of eight or sixteen is met
// whole and cut, and the odd unit anywhere: NUL, controls, the escaped characters, non-ASCII,
// pairs and halves of pairs, escaped bytes and surrogates near them.
std::u16string RandomUnits(std::mt19937& rng) {
    static const char16_t pool[] = {0,      1,      u'\t',  u'\n',  u'\r',  u'\\',  0x7f,
                                    0x80,   0xe9,   0x7ff,  0x800,  0x20ac, 0xD83D, 0xDE00,
                                    0xDBFF, 0xDFFF, 0xDC7F, 0xDC80, 0xDCFF, 0xDD00, 0xFFFD,
                                    0xFFFF, 0xFF80, 0x0180, 0xDCC3, 0xDCA9};
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> odd(0, 15);
    std::u16string units;
    for (int i = length(rng); i > 0; --i) {
        if (odd(rng) == 0)
            units += pool[pick(rng)];
        else if (odd(rng) == 0)
            units += u"\U0001F600";
        else
            units += char16_t(u' ' + (i * 7) % 95);
    }
    return units;
}

TEST(NameCodecTest, EveryEncoderGivesTheBytesOfItsUnitByUnitRule) {
    std::mt19937 rng(21);
    for (int round = 0; round < 30000; ++round) {
        const std::u16string units = RandomUnits(rng);
        const QString name = QString::fromUtf16(units.data(), qsizetype(units.size()));
        const std::optional<std::string> refused = PlainEncode(units, Form::Refuse);
        QByteArray appended("before/");
        ASSERT_EQ(AppendEncodedName(appended, name), refused.has_value()) << round;
        ASSERT_EQ(CanEncodeName(name), refused.has_value()) << round;
        ASSERT_EQ(RoundTripsName(name), refused && DecodeName(EncodeName(name)) == name) << round;
        ASSERT_EQ(appended.toStdString(), "before/" + refused.value_or("")) << round;
        ASSERT_EQ(EncodeName(name).toStdString(), *PlainEncode(units, Form::Replace)) << round;
        ASSERT_EQ(qsizetype(PlainEncode(units, Form::Replace)->size()), EncodedNameSize(name))
            << round;

        // The packed form, and back to the very units, written nowhere beyond them.
        const std::string kept = *PlainEncode(units, Form::Keep);
        std::string packed(units.size() * 3, '\xee');
        packed.resize(size_t(EncodeWholeUnits(name, packed.data()) - packed.data()));
        ASSERT_EQ(packed, kept) << round;
        std::u16string back(kept.size() + 1, u'\xabcd');
        char16_t* const end = DecodeWholeUnits(kept.data(), qsizetype(kept.size()), back.data());
        ASSERT_EQ(std::u16string(back.data(), end), units) << round;
        ASSERT_EQ(back[units.size()], u'\xabcd') << round;
    }
}

// Bytes read from a disk decoded as the rule says, byte by byte: a valid sequence becomes its
// code point, every other byte its escape unit; long ASCII runs among them.
TEST(NameCodecTest, DecodingLongNamesMatchesTheByteByByteRule) {
    std::mt19937 rng(22);
    const std::string pieces[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\x80", "\xff",
                                  "\xe2\x82", "\xc0\xaf",     "\xed\xa0\x80",     "\t",   "\\",
                                  "\x01"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> odd(0, 11);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int i = std::uniform_int_distribution<int>(0, 40)(rng); i > 0; --i)
            bytes += odd(rng) != 0 ? std::string(1, char('a' + i % 26)) : pieces[pick(rng)];
        // The rule, spelled out: the valid sequence at each place, else one byte alone.
        std::u16string expected;
        const QString decoded = DecodeName(QByteArray::fromStdString(bytes));
        ASSERT_EQ(IsAsciiName(bytes.data(), qsizetype(bytes.size())),
                  std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; }));
        for (size_t at = 0; at < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[at]);
            int length = b < 0x80                 ? 1
                         : b >= 0xC2 && b <= 0xDF ? 2
                         : b >= 0xE0 && b <= 0xEF ? 3
                         : b >= 0xF0 && b <= 0xF4 ? 4
                                                  : 0;
            char32_t code = length == 1   ? b
                            : length == 2 ? b & 0x1F
                            : length == 3 ? b & 0x0F
                                          : b & 0x07;
            for (int k = 1; k < length; ++k) {
                const auto c = at + size_t(k) < bytes.size()
                                   ? static_cast<unsigned char>(bytes[at + size_t(k)])
                                   : 0u;
                if ((c & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                code = (code << 6) | (c & 0x3F);
            }
            const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
            if (length == 0 || overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
                expected += char16_t(0xDC00 + b);
                ++at;
                continue;
            }
            if (code >= 0x10000) {
                expected += QChar::highSurrogate(code);
                expected += QChar::lowSurrogate(code);
            } else {
                expected += char16_t(code);
            }
            at += size_t(length);
        }
        ASSERT_EQ(decoded, QString::fromUtf16(expected.data(), qsizetype(expected.size())))
            << QByteArray::fromStdString(bytes).toHex().toStdString();
    }
}

} // namespace
