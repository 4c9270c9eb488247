// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/CharSet.h"
#include "charset/FunnyFilter.h"
#include "names/CaseConversion.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "names/EndItemsContainer.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "run/ProposeName.h"
#include "run/TextRules.h"
#include "settings/RenameSettings.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

CharSet Excluding(const QString& chars) {
    CharSet set;
    set.OnlyInclude = false;
    set.ExcludeChars = chars;
    return set;
}

// Length is taken from the text, so an item begins consistent with itself; the start is stored as
// given and counts from 1.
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
    // «A 7 b c (x) d» is stored as body "A b c d", number " 7" at 2 and group " (x)" at 8: with
    // the number back in, the seven units "A 7 b c" stand before the group.
    std::vector<EndItem> groups;
    std::vector<EndItem> numbers;
    const char16_t* excluded;
    // Starts expected after both the body and the items are filtered. An item filtered down to
    // nothing still needs its entry here, because it stays in its list with an empty text.
    std::vector<int> groupStarts;
    std::vector<int> numberStarts;
    // Equals the full text with the excluded characters taken out, so cutting first and filtering
    // the parts must give the same name as filtering the whole.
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

    // Passing the ends lets the body's filter move them: when "Title+words here" loses its "+",
    // the group behind it goes from 17 to 16.
    const QString body = FilterFunnyChars(QString::fromUtf16(c.body), set, &ends);
    // Handles what the items lose themselves: " (a*b)" becomes " (ab)", so the next group goes
    // from 27 to 26 although the body lost nothing. A unit lost by a lone number moves a later
    // group in the same way.
    ends.RemoveFunnyEnds(set);

    EXPECT_EQ(Starts(ends.Items()), c.groupStarts);
    EXPECT_EQ(Starts(ends.NItems()), c.numberStarts);
    for (const EndItems* list : {&ends.Items(), &ends.NItems()}) {
        // Length has to shrink together with Text: " (a*b)" goes from 6 units to 5.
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
    // The position is the one in the body. The number starts at 2, before it, so its 3 units are
    // added and the groups are compared with 7. A group starting exactly there stays; only a
    // greater start moves down by one.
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
    // With both lists empty only the extension counts, and ".txt" has 4 units.
    EXPECT_EQ(ends.TotalLength(), 4);
    // RemoveFunnyEnds leaves the extension alone even when the set excludes its letters;
    // FilterExtension is the separate step for that.
    ends.RemoveFunnyEnds(Excluding(u"t"_s));
    EXPECT_EQ(ends.Extension, u".txt"_s);
}

// A snapshot of a name's parts, with its own lists, so that filtering the container in place
// afterwards does not alter it.
struct Filtered {
    QString body;
    std::vector<EndItem> items;
    std::vector<EndItem> nItems;
    QString extension;
};

bool operator==(const Filtered& a, const Filtered& b) {
    // std::equal is given the end of both lists, so lists of different sizes compare unequal
    // instead of being read past the shorter one. Length is compared as well as Text, since the
    // two can disagree in the random items.
    const auto same = [](const std::vector<EndItem>& x, const std::vector<EndItem>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                          [](const EndItem& i, const EndItem& j) {
                              return i.Text == j.Text && i.Start == j.Start && i.Length == j.Length;
                          });
    };
    return a.body == b.body && same(a.items, b.items) && same(a.nItems, b.nItems) &&
           a.extension == b.extension;
}

Filtered Parts(const QString& body, const EndItemsContainer& ends) {
    return {body, ends.Items().List(), ends.NItems().List(), ends.Extension};
}

// Random texts of up to `most` units: lower-case letters, and one unit in `oneIn` drawn from
// `units`.
class RandomTexts {
public:
    RandomTexts(unsigned seed, const QString& units, int oneIn)
        : m_random(seed), m_units(units), m_oneIn(oneIn) {}
    qsizetype Below(qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, n - 1)(m_random);
    }
    QString Text(qsizetype most) {
        QString t;
        for (qsizetype k = Below(most + 1); k > 0; --k)
            t += Below(m_oneIn) == 0 ? m_units.at(Below(m_units.size()))
                                     : QChar(static_cast<char16_t>(u'a' + Below(26)));
        return t;
    }

private:
    std::mt19937 m_random;
    QString m_units;
    qsizetype m_oneIn;
};

// Random bodies, end items and extensions through random sets: whenever FilterKeepsAll says
// the filter keeps everything, the body's filter, RemoveFunnyEnds and the extension's filter
// change nothing at all, positions and lengths included.
TEST(FilterKeepsAll, ClaimsOnlyWhatTheFiltersKeep) {
    const QString units = QStringLiteral("aaZ09  ()-_.&~\u00E9");
    const std::array<CharSet, 5> sets = {
        Excluding(QString()), Excluding(u"&"_s), Excluding(u"a"_s), Excluding(u"."_s),
        CharSet{true, u"abcdefghijklmnopqrstuvwxyz0123456789 "_s, QString(), 1, 0}};
    RandomTexts random(7117u, units, 4);
    const auto below = [&random](qsizetype n) { return random.Below(n); };
    const auto text = [&random](qsizetype most) { return random.Text(most); };
    int claimed = 0;
    for (int i = 0; i < 6000; ++i) {
        const QString body = text(20);
        EndItemsContainer ends;
        for (qsizetype k = below(3); k > 0; --k) {
            EndItem item = Item(text(6), static_cast<int>(1 + below(body.size() + 1)));
            if (below(10) == 0)
                item.Length += 1;
            (below(2) == 0 ? ends.Items() : ends.NItems()).Add(item);
        }
        ends.Extension = below(4) == 0 ? QString() : QChar(u'.') + text(4);
        const CharSet& set = sets[below(sets.size())];
        if (!FilterKeepsAll(body, ends, set))
            continue;
        ++claimed;
        const Filtered before = Parts(body, ends);
        const QString filtered = FilterFunnyChars(body, set, &ends);
        ends.RemoveFunnyEnds(set);
        ends.Extension = FilterExtension(ends.Extension, set);
        ASSERT_TRUE(Parts(filtered, ends) == before) << body.toStdString();
    }
    EXPECT_GT(claimed, 300);
}

// Random bodies of common units and of units that are not (square and curly brackets, which
// ChangeBrackets may still turn into parentheses, the Kelvin sign, which lowers to an ASCII
// "k", a dot, "&", an accented letter), through the bracket groups, the lone numbers and every
// case rule: whenever FilterKeepsAllBeforeCuts says so of the body and the extension before,
// FilterKeepsAll holds of all the parts after.
TEST(FilterKeepsAllBeforeCuts, ClaimsOnlyWhatFilterKeepsAllFindsAfterTheCuts) {
    const QString units = QStringLiteral("aZk09  ()-[]{}.&\u212A\u00E9");
    const std::array<CharSet, 3> sets = {Excluding(QString()), Excluding(u"&"_s),
                                         Excluding(u"."_s)};
    const int modes[] = {0, 1, 2, 3, 4, 5, 6};
    RandomTexts random(2323u, units, 3);
    const auto below = [&random](qsizetype n) { return random.Below(n); };
    const auto text = [&random](qsizetype most) { return random.Text(most); };
    int claimed = 0;
    for (int i = 0; i < 6000; ++i) {
        RenameSettings settings;
        settings.ChangeBracket = static_cast<qint16>(below(2));
        settings.EndParentheses = static_cast<qint16>(below(2));
        settings.EndBracket = static_cast<qint16>(below(2));
        settings.EndBrace = static_cast<qint16>(below(2));
        settings.EndNumbers = static_cast<qint16>(below(2));
        const int mode = modes[below(7)];
        QString body = text(40);
        EntryContext entry;
        entry.NameEnds.Extension = below(4) == 0 ? QString() : QChar(u'.') + text(4);
        if (settings.ChangeBracket > 0)
            body = ChangeBrackets(std::move(body));
        const CharSet& set = sets[below(sets.size())];
        if (!FilterKeepsAllBeforeCuts(body, entry.NameEnds.Extension, set))
            continue;
        ++claimed;
        const QString before = body;
        if (settings.ChangeBracket > 0
                ? settings.EndParentheses > 0
                : settings.EndParentheses > 0 || settings.EndBracket > 0 || settings.EndBrace > 0)
            body = FindBracketGroups(std::move(body), settings, entry);
        if (settings.EndNumbers > 0)
            body = FindLoneNumbers(std::move(body), settings, entry);
        body = ConvertCase(std::move(body), mode, entry, settings);
        ASSERT_TRUE(FilterKeepsAll(body, entry.NameEnds, set))
            << before.toStdString() << " case " << mode;
    }
    EXPECT_GT(claimed, 500);
}

} // namespace
