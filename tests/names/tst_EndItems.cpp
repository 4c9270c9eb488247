// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItemsContainer.h"
#include "names/EntryContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Exercises the container that holds the endings of a name in two lists plus an extension, and the
// function that cuts such endings from a text. Items count Start from 1, and MakeItem sets Length
// to the size of the text it is given. The first tests fill a container by hand and check totals,
// element access, bounds and shifting. The last two are randomized with fixed seeds, so a failure
// repeats: one compares CutOutItems with a simpler version kept here, the other compares a reused
// container with a plain vector.
EndItem MakeItem(const QString& text, int start) {
    return EndItem{text, start, static_cast<int>(text.size())};
}

TEST(EndItemsContainer, NewContainerIsEmpty) {
    EntryContext entry;
    EXPECT_EQ(entry.NameEnds.Items().Count(), 0);
    EXPECT_EQ(entry.NameEnds.NItems().Count(), 0);
    EXPECT_TRUE(entry.NameEnds.Items().List().empty());
    EXPECT_TRUE(entry.NameEnds.Extension.isEmpty());
    EXPECT_EQ(entry.NameEnds.TotalLength(), 0);
    EXPECT_FALSE(entry.EndItemsScanned);
}

TEST(EndItemsContainer, TotalLengthAddsItemLengthsOfBothListsAndExtension) {
    EndItemsContainer ends;
    ends.Extension = QStringLiteral(".txt");
    EXPECT_EQ(ends.TotalLength(), 4);

    ends.Extension = QStringLiteral(".mp3");
    ends.Items().Add(MakeItem(QStringLiteral(" (Live)"), 11));
    ends.NItems().Add(MakeItem(QStringLiteral(" 2003"), 5));
    // 7 units of " (Live)", 5 of " 2003" and 4 of ".mp3" make 16; the Start values play no part.
    EXPECT_EQ(ends.TotalLength(), 16);
}

TEST(EndItemsContainer, TotalLengthCountsLengthFieldNotCurrentText) {
    EndItemsContainer ends;
    ends.Items().Add(MakeItem(QStringLiteral(" (Live)"), 11));
    ends.Item(0).Text = QStringLiteral("(L)");
    // Replacing the text leaves Length at 7, so the total is not the 3 units of "(L)".
    EXPECT_EQ(ends.TotalLength(), 7);
}

TEST(EndItemsContainer, ItemHandsOutTheStoredItem) {
    EndItemsContainer ends;
    ends.Items().Add(MakeItem(QStringLiteral(" (Live)"), 11));
    ends.NItems().Add(MakeItem(QStringLiteral(" 02"), 3));

    // The writes go through the returned reference and are read back through the lists, so an
    // accessor that handed out a copy would fail here.
    ends.Item(0).Text = QStringLiteral(" (LIVE)");
    ends.Item(0).Start = 4;
    ends.NItem(0).Text = QStringLiteral(" 03");
    EXPECT_EQ(ends.Item(0).Text, QStringLiteral(" (LIVE)"));
    EXPECT_EQ(ends.Items().Item(0).Start, 4);
    EXPECT_EQ(ends.NItems().Item(0).Text, QStringLiteral(" 03"));

    ends.Items().SetItem(0, MakeItem(QStringLiteral("(x)"), 9));
    EXPECT_EQ(ends.Item(0).Text, QStringLiteral("(x)"));
    EXPECT_EQ(ends.Items().Count(), 1);
}

// The two lists have separate bounds: one entry in Items makes index 0 valid there, while NItem(0)
// still throws. SetItem at index Count() throws too and does not append.
TEST(EndItemsContainer, IndexOutsideTheListIsAnError) {
    EndItemsContainer ends;
    EXPECT_THROW(ends.Item(0), std::out_of_range);
    EXPECT_THROW(ends.NItem(0), std::out_of_range);

    ends.Items().Add(MakeItem(QStringLiteral(" (a)"), 5));
    EXPECT_NO_THROW(ends.Item(0));
    EXPECT_THROW(ends.Item(1), std::out_of_range);
    EXPECT_THROW(ends.Item(-1), std::out_of_range);
    EXPECT_THROW(ends.Items().SetItem(1, EndItem{}), std::out_of_range);
    EXPECT_THROW(ends.NItem(0), std::out_of_range);
    EXPECT_EQ(ends.Items().Count(), 1);
}

// The argument is a signed offset added to each Start: with -2, 13 becomes 11, 19 becomes 17 and 5
// becomes 3. Texts and lengths stay, so the total is 4 + 4 + 2 + 4 = 14.
TEST(EndItemsContainer, ChangeStartMovesEveryItemOfBothLists) {
    EndItemsContainer ends;
    ends.Items().Add(MakeItem(QStringLiteral(" (x)"), 13));
    ends.Items().Add(MakeItem(QStringLiteral(" (z)"), 19));
    ends.NItems().Add(MakeItem(QStringLiteral(" 1"), 5));
    ends.Extension = QStringLiteral(".mp3");

    ends.ChangeStart(0);
    EXPECT_EQ(ends.Item(0).Start, 13);
    EXPECT_EQ(ends.Item(1).Start, 19);
    EXPECT_EQ(ends.NItem(0).Start, 5);

    ends.ChangeStart(-2);
    EXPECT_EQ(ends.Item(0).Start, 11);
    EXPECT_EQ(ends.Item(1).Start, 17);
    EXPECT_EQ(ends.NItem(0).Start, 3);
    EXPECT_EQ(ends.Item(0).Text, QStringLiteral(" (x)"));
    EXPECT_EQ(ends.Item(1).Length, 4);
    EXPECT_EQ(ends.TotalLength(), 14);
}

// CutOutItems as it was before it walked the list without checking every index.
QString CutOutItemsCheckingEveryIndex(QString text, const EndItems& items, int from) {
    // An index at or past the end cuts nothing; this also covers an empty list, for which
    // Item(from) would have nothing to return.
    if (from >= items.Count())
        return text;
    const qsizetype n = text.size();
    // The non-const data() detaches the by-value copy, so moving units here cannot change the
    // caller's string.
    QChar* units = text.data();
    // Units before kept are final. In "abXcdYe" with one-unit items at Start 3 and 6, kept begins
    // at 2; "cd" moves to 2 and kept becomes 4, then "e" moves to 4 and kept becomes 5, which
    // leaves "abcde".
    qsizetype kept = std::clamp<qsizetype>(items.Item(from).Start - 1, 0, n);
    for (int i = from; i < items.Count(); ++i) {
        const EndItem& item = items.Item(i);
        const qsizetype after = std::clamp<qsizetype>(item.Start - 1 + item.Length, kept, n);
        // The stretch to keep runs to the next item or the text's end. The lower bound after makes
        // it empty when items overlap; a negative length would turn into a huge size_t in the
        // move.
        const qsizetype next = i + 1 < items.Count()
                                   ? std::clamp<qsizetype>(items.Item(i + 1).Start - 1, after, n)
                                   : n;
        // Source and destination can overlap, which memmove allows and memcpy does not.
        std::memmove(units + kept, units + after,
                     static_cast<size_t>(next - after) * sizeof(QChar));
        kept += next - after;
    }
    text.truncate(kept);
    return text;
}

// Random texts and items, some reaching past the text's end or into the item before, cut from
// every first item on; a shared text is left as it was.
TEST(CutOutItems, CutsAsCheckingEveryIndexDid) {
    std::mt19937 random(1201u);
    // Gives 0 to n - 1, so n must be at least 1.
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    for (int i = 0; i < 4000; ++i) {
        QString text;
        for (int k = below(30); k > 0; --k)
            text += QChar(static_cast<char16_t>(u'a' + below(26)));
        EndItems items;
        int start = 1 + below(4);
        for (int k = below(4); k > 0; --k) {
            const int length = 1 + below(6);
            // One item in eight starts two units early, which can put it inside the item before
            // or, for the first item, ahead of the text.
            items.Add(EndItem{QString(length, u'x'), start - (below(8) == 0 ? 2 : 0), length});
            start += length + below(6);
        }
        // Goes up to Count() + 1, so indexes past the list are tried as well.
        const int from = below(items.Count() + 2);
        const QString before = text;
        ASSERT_EQ(CutOutItems(text, items, from), CutOutItemsCheckingEveryIndex(text, items, from))
            << text.toStdString() << " from " << from;
        ASSERT_EQ(text, before);
    }
    EndItems one;
    one.Add(MakeItem(QStringLiteral("x"), 1));
    EXPECT_THROW(CutOutItems(QStringLiteral("abc"), one, -1), std::out_of_range);
}

// A container emptied and filled again, name after name, as a new one would be: the texts of
// the items cleared away hold the next items' texts, longer, shorter or empty, and a text
// taken out of an item before it was cleared keeps its own.
TEST(EndItemsContainer, ClearedAndFilledAgainHoldsOnlyTheNewItems) {
    std::mt19937 random(31337u);
    const QString source = QStringLiteral("(live) 1999 [CD1] (remastered edition) 07 ");
    EndItemsContainer ends;
    std::vector<QString> taken;
    std::vector<QString> takenText;
    for (int round = 0; round < 300; ++round) {
        ends.Clear();
        ASSERT_EQ(ends.Items().Count(), 0);
        ASSERT_EQ(ends.NItems().Count(), 0);
        ASSERT_TRUE(ends.Extension.isNull());
        std::vector<EndItem> expected;
        for (EndItems* items : {&ends.Items(), &ends.NItems()}) {
            for (int k = std::uniform_int_distribution<int>(0, 3)(random); k > 0; --k) {
                // The largest start plus the largest length is 42, exactly the size of source, so
                // mid never returns less than length units.
                const int from = std::uniform_int_distribution<int>(0, 30)(random);
                const int length = std::uniform_int_distribution<int>(0, 12)(random);
                const QStringView text = QStringView(source).mid(from, length);
                // The length passed is one more than the text's size, so a container that derived
                // Length from the text would be caught.
                items->Add(text, from + 1, length + 1);
                expected.push_back(EndItem{text.toString(), from + 1, length + 1});
            }
        }
        ends.Extension = QStringLiteral(".mp3");
        size_t next = 0;
        for (const EndItems* items : {&ends.Items(), &ends.NItems()}) {
            for (const EndItem& item : *items) {
                ASSERT_EQ(item.Text, expected[next].Text);
                ASSERT_EQ(item.Start, expected[next].Start);
                ASSERT_EQ(item.Length, expected[next].Length);
                ++next;
                if (round % 7 == 0) {
                    taken.push_back(item.Text);
                    // Building from pointer and size copies the units. A plain QString copy would
                    // share its buffer with the item and could change along with it, which would
                    // hide the very error looked for.
                    takenText.emplace_back(item.Text.constData(), item.Text.size());
                }
            }
        }
        // Catches items missing from the lists, which the loop above would pass over.
        ASSERT_EQ(next, expected.size());
    }
    // Compared only after all rounds, when later fillings have had their chance to overwrite the
    // taken texts.
    for (size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], takenText[i]);
}

} // namespace
