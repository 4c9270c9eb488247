#include "platform/NameCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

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

} // namespace
