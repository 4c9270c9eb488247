// SPDX-License-Identifier: GPL-3.0-or-later
// The order a copy writes a folder's entries in, which players keep: numbers by value,
// letters without regard to case.

#include "copy/NaturalOrder.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

TEST(NaturalOrder, SortsAsAPlayerShouldPlay) {
    const struct {
        QStringList Given;
        QStringList Sorted;
    } cases[] = {
        {{u"10 - c.mp3"_s, u"2 - b.mp3"_s, u"1 - a.mp3"_s},
         {u"1 - a.mp3"_s, u"2 - b.mp3"_s, u"10 - c.mp3"_s}},
        {{u"b.mp3"_s, u"A.mp3"_s, u"a.mp3"_s, u"B.mp3"_s},
         {u"A.mp3"_s, u"a.mp3"_s, u"B.mp3"_s, u"b.mp3"_s}},
        // Equal values: the rest decides; only then fewer leading zeros first.
        {{u"02 - b"_s, u"2 - a"_s, u"002"_s, u"2"_s}, {u"2"_s, u"002"_s, u"2 - a"_s, u"02 - b"_s}},
        // Numbers longer than any integer type still compare by value.
        {{u"track 100000000000000000000"_s, u"track 99999999999999999999"_s},
         {u"track 99999999999999999999"_s, u"track 100000000000000000000"_s}},
        {{u"Disc 10"_s, u"Disc 9"_s, u"Disc"_s, u"disc 9 bonus"_s},
         {u"Disc"_s, u"Disc 9"_s, u"disc 9 bonus"_s, u"Disc 10"_s}},
        {{u"Émile"_s, u"émile"_s, u"Eve"_s}, {u"Eve"_s, u"Émile"_s, u"émile"_s}},
    };
    for (const auto& c : cases) {
        QStringList sorted = c.Given;
        std::sort(sorted.begin(), sorted.end(), NaturalLess);
        EXPECT_EQ(sorted, c.Sorted) << c.Given.join(u" | "_s).toStdString();
    }
}

TEST(NaturalOrder, IsATotalOrder) {
    const QStringList names = {u"a1"_s, u"A1"_s, u"a01"_s, u"a"_s, u"1"_s, u"01"_s, u""_s};
    for (const QString& a : names)
        for (const QString& b : names) {
            EXPECT_EQ(NaturalCompare(a, b), -NaturalCompare(b, a)) << a.toStdString();
            EXPECT_EQ(NaturalCompare(a, b) == 0, a == b) << a.toStdString() << b.toStdString();
        }
}

} // namespace
