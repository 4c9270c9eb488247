// SPDX-License-Identifier: GPL-3.0-or-later
// The escapes of the restore and error files: every one of the four characters wherever it
// stands (the search looks at several units at a time), units that look like them in part,
// and the way back.

#include "platform/TextEscapes.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The escaping spelled out unit by unit, from the table of the four escaped units.
QString PlainEscape(const QString& field) {
    static const std::pair<QChar, QString> kEscapes[] = {
        {u'\\', u"\\\\"_s}, {u'\t', u"\\t"_s}, {u'\r', u"\\r"_s}, {u'\n', u"\\n"_s}};
    QString out;
    for (const QChar c : field) {
        const auto* hit = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                       [c](const auto& e) { return e.first == c; });
        out += hit != std::end(kEscapes) ? hit->second : QString(c);
    }
    return out;
}

TEST(TextEscapesTest, EscapesEachOfTheFourAtEveryPlaceAndLength) {
    for (const char16_t special : {u'\\', u'\t', u'\r', u'\n'}) {
        for (int length = 1; length <= 35; ++length) {
            for (int at = 0; at < length; ++at) {
                QString field(length, u'a');
                field[at] = QChar(special);
                QString appended = QStringLiteral("x");
                AppendEscapedField(appended, field);
                ASSERT_EQ(appended, u'x' + PlainEscape(field)) << int(special) << " " << at;
                ASSERT_EQ(EscapeField(field), PlainEscape(field));
                ASSERT_EQ(UnescapeField(EscapeField(field)), field);
                ASSERT_EQ(UnescapeBytes(EscapeField(field).toUtf8()), field.toUtf8());
            }
        }
    }
}

TEST(TextEscapesTest, ABackslashThatStartsNoEscapeIsRefusedInTextAndBytes) {
    // A damaged line must not be read as some other name.
    const struct {
        const char* Field;
        qsizetype Position;
    } bad[] = {{"a\\x", 2}, {"end\\", 4}, {"\\T", 1}, {"\\\\\\", 3}, {"ok\\n\\0", 5}};
    for (const auto& c : bad) {
        qsizetype position = 0;
        EXPECT_EQ(UnescapeField(QString::fromUtf8(c.Field), &position), std::nullopt) << c.Field;
        EXPECT_EQ(position, c.Position) << c.Field;
        EXPECT_EQ(UnescapeBytes(QByteArrayView(c.Field)), std::nullopt) << c.Field;
    }
    EXPECT_EQ(UnescapeBytes(QByteArrayView("a\\\\b\\tc\\r\\n")), QByteArray("a\\b\tc\r\n"));
}

TEST(TextEscapesTest, UnitsNearTheFourAreKeptAndRandomFieldsGoBothWays) {
    // Units one off the four, NUL, units with the high bit and the escape units of undecodable
    // bytes stay as they are.
    const char16_t nearUnits[] = {0x0008, 0x000B, 0x000C, 0x000E, u'[',   u']', 0x015C,
                                  0x5C5C, 0x8009, 0xDC0A, 0xFFFF, 0x0000, u'/', u'.'};
    const QString near(reinterpret_cast<const QChar*>(nearUnits), std::size(nearUnits));
    EXPECT_EQ(EscapeField(near), near);
    EXPECT_EQ(EscapeField(near + near + near), near + near + near);

    std::mt19937 rng(5);
    const char16_t pool[] = {u'a', u'\\', u'\t', u'\r', u'\n', char16_t(0x8000), char16_t(0xDC5C),
                             u' ', 0x0D0A};
    for (int round = 0; round < 3000; ++round) {
        QString field;
        for (int n = std::uniform_int_distribution<int>(0, 20)(rng); n > 0; --n)
            field += QChar(pool[std::uniform_int_distribution<int>(0, std::size(pool) - 1)(rng)]);
        ASSERT_EQ(EscapeField(field), PlainEscape(field)) << round;
        QString appended;
        AppendEscapedField(appended, field);
        ASSERT_EQ(appended, PlainEscape(field)) << round;
        ASSERT_EQ(UnescapeField(appended), field) << round;
    }
}

} // namespace
