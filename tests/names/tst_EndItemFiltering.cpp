#include "charset/CharSet.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"
#include "run/LengthFitting.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

CharSet Excluding(const QString& chars) {
    CharSet set;
    set.OnlyInclude = false;
    set.ExcludeChars = chars;
    return set;
}

EndItem Item(const QString& text, int start) {
    return EndItem{text, start, static_cast<int>(text.size())};
}

std::vector<int> Starts(const EndItems& items) {
    std::vector<int> starts;
    for (const EndItem& item : items)
        starts.push_back(item.Start);
    return starts;
}

// A body with its end items cut out, filtered, then put back together.
struct FilterCase {
    const char* what;
    const char16_t* body;
    std::vector<EndItem> groups;
    std::vector<EndItem> numbers;
    const char16_t* excluded;
    std::vector<int> groupStarts;
    std::vector<int> numberStarts;
    const char16_t* rebuilt;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.what;
}

class FilteringTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilteringTest, KeepsEveryItemAtItsPlace) {
    const FilterCase& c = GetParam();
    EndItemsContainer ends;
    for (const EndItem& item : c.groups)
        ends.Items().Add(item);
    for (const EndItem& item : c.numbers)
        ends.NItems().Add(item);
    const CharSet set = Excluding(QString::fromUtf16(c.excluded));

    const QString body = FilterFunnyChars(QString::fromUtf16(c.body), set, &ends);
    ends.RemoveFunnyEnds(set);

    EXPECT_EQ(Starts(ends.Items()), c.groupStarts);
    EXPECT_EQ(Starts(ends.NItems()), c.numberStarts);
    for (const EndItems* list : {&ends.Items(), &ends.NItems()}) {
        for (const EndItem& item : *list)
            EXPECT_EQ(item.Length, item.Text.size()) << item.Text.toStdString();
    }
    EXPECT_EQ(ReinsertEndItems(body, ends), QString::fromUtf16(c.rebuilt));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilteringTest,
    testing::Values(
        FilterCase{"no end items", u"a*b", {}, {}, u"*", {}, {}, u"ab"},
        // «Some long title abc (a*b)x (c)»
        FilterCase{"a group loses a character, the next one moves",
                   u"Some long title abcx",
                   {Item(u" (a*b)"_s, 20), Item(u" (c)"_s, 27)},
                   {},
                   u"*",
                   {20, 26},
                   {},
                   u"Some long title abc (ab)x (c)"},
        FilterCase{"numbers that lose nothing stay",
                   u"Song x y",
                   {},
                   {Item(u" 1"_s, 5), Item(u" 2"_s, 7)},
                   u"*",
                   {},
                   {5, 7},
                   u"Song 1 2 x y"},
        FilterCase{"removed character before a number",
                   u"A+ B",
                   {},
                   {Item(u" 7"_s, 5)},
                   u"+",
                   {},
                   {4},
                   u"A B 7"},
        FilterCase{"removed character after a number",
                   u"A B+C",
                   {},
                   {Item(u" 02"_s, 2)},
                   u"+",
                   {},
                   {2},
                   u"A 02 BC"},
        FilterCase{"removed character after a group",
                   u"Title words here+",
                   {Item(u" (Live)"_s, 17)},
                   {},
                   u"+",
                   {17},
                   {},
                   u"Title words here (Live)"},
        FilterCase{"removed character before a group",
                   u"Title+words here",
                   {Item(u" (Live)"_s, 17)},
                   {},
                   u"+",
                   {16},
                   {},
                   u"Titlewords here (Live)"},
        // «A 7 b (x)+c d»: the group stands after the lone number and before the «+». In the
        // body alone the «+» (at 4) seems to come before the group (at 6); in the text that
        // holds the lone number it is at 6, after the group, which must therefore stay.
        FilterCase{"lone number and group before the removed character",
                   u"A b+c d",
                   {Item(u" (x)"_s, 6)},
                   {Item(u" 7"_s, 2)},
                   u"+",
                   {6},
                   {2},
                   u"A 7 b (x)c d"},
        // «A 7 b+c (x) d»
        FilterCase{"lone number before the removed character, group after it",
                   u"A b+c d",
                   {Item(u" (x)"_s, 8)},
                   {Item(u" 7"_s, 2)},
                   u"+",
                   {7},
                   {2},
                   u"A 7 bc (x) d"},
        // «A 7 b c (x) d»: the lone number sits before the group in the text the group counts
        // in, so the space it loses moves the group too.
        FilterCase{"lone number loses a character before a group",
                   u"A b c d",
                   {Item(u" (x)"_s, 8)},
                   {Item(u" 7"_s, 2)},
                   u" ",
                   {5},
                   {2},
                   u"A7bc(x)d"},
        FilterCase{"an item filtered empty",
                   u"ab cd",
                   {Item(u" (*)"_s, 3)},
                   {Item(u" *"_s, 3)},
                   u"* ()",
                   {3},
                   {3},
                   u"abcd"}));

TEST(ShiftEndItems, ComparesTheGroupsWithThePositionInTheTextThatHoldsTheLoneNumbers) {
    // Body «A B+C»: the «+» is at 4 there and at 7 in «A 02 B+C», which holds « 02» at 2.
    // «A 02 B (x)+C» has its group at 7, before the «+»: it stays.
    EndItemsContainer before;
    before.NItems().Add(Item(u" 02"_s, 2));
    before.Items().Add(Item(u" (x)"_s, 7));
    ShiftEndItems(4, before);
    EXPECT_EQ(before.NItem(0).Start, 2);
    EXPECT_EQ(before.Item(0).Start, 7);

    // «A 02 B+C (x)» has it at 9, after the «+»: it moves.
    EndItemsContainer after;
    after.NItems().Add(Item(u" 02"_s, 2));
    after.Items().Add(Item(u" (x)"_s, 9));
    ShiftEndItems(4, after);
    EXPECT_EQ(after.NItem(0).Start, 2);
    EXPECT_EQ(after.Item(0).Start, 8);
}

TEST(ShiftEndItems, WithoutItemsChangesNothing) {
    EndItemsContainer ends;
    ends.Extension = u".txt"_s;
    ShiftEndItems(3, ends);
    EXPECT_EQ(ends.TotalLength(), 4);
    ends.RemoveFunnyEnds(Excluding(u"t"_s));
    EXPECT_EQ(ends.Extension, u".txt"_s);
}

} // namespace
