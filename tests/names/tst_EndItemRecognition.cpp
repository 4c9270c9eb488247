// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how FindBracketGroups cuts bracketed groups out of the later part of a name and records
// them as end items. A GroupCase pairs a name and a switch code with the expected remainder and
// items; SettingsFor turns the code into RenameSettings, and the parameterized test runs the
// search on a fresh EntryContext. It then puts the items back to prove that text and positions
// together restore the name. A separate test covers a container that already holds an item.
struct ExpectedItem {
    QString text;
    int start;
};

// Bracket switches as a short code: P = EndParentheses, B = EndBracket, C = EndBrace,
// X = ChangeBracket.
struct GroupCase {
    QString name;
    // Letters read by SettingsFor; an empty string leaves the default settings untouched.
    const char* switches;
    QString rest;
    // In the order they are cut, left to right. Each start is 1-based and counts the earlier items
    // as still in place: in "A long title (x) y (z)" the second group is at 19, its position in
    // the full name, not in the remainder.
    std::vector<ExpectedItem> items;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GroupCase; a failing case then shows its name and switches.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << '"' << c.name.toStdString() << "\" " << c.switches;
}

// Letters outside P, B, C and X are ignored, so a typo in a case silently leaves that switch at
// its default.
RenameSettings SettingsFor(const char* switches) {
    RenameSettings settings;
    for (const char* s = switches; *s; ++s) {
        switch (*s) {
        case 'P':
            settings.EndParentheses = 1;
            break;
        case 'B':
            settings.EndBracket = 1;
            break;
        case 'C':
            settings.EndBrace = 1;
            break;
        case 'X':
            settings.ChangeBracket = 1;
            break;
        }
    }
    return settings;
}

class FindBracketGroupsTest : public testing::TestWithParam<GroupCase> {};

TEST_P(FindBracketGroupsTest, CutsGroupsOutOfTheLastPart) {
    const GroupCase& c = GetParam();
    // Has to be new for each case, because found groups are appended to whatever the container
    // holds.
    EntryContext entry;
    const QString rest = FindBracketGroups(c.name, SettingsFor(c.switches), entry);

    EXPECT_EQ(rest, c.rest);
    // Expected even when nothing was cut, as in the cases with an empty item list.
    EXPECT_TRUE(entry.EndItemsScanned);
    EndItems& items = entry.NameEnds.Items();
    // Fatal on purpose: the loop below indexes c.items by the container's count, so unequal sizes
    // would read out of bounds.
    ASSERT_EQ(items.Count(), static_cast<int>(c.items.size()));
    for (int i = 0; i < items.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Item(i).Text, c.items[static_cast<size_t>(i)].text);
        EXPECT_EQ(items.Item(i).Start, c.items[static_cast<size_t>(i)].start);
        EXPECT_EQ(items.Item(i).Length, items.Item(i).Text.size());
    }
    // Bracket groups belong in Items() alone; a group such as " (2003)" does not count as a lone
    // number.
    EXPECT_EQ(entry.NameEnds.NItems().Count(), 0);

    // Inserting every item at its Start, first to last, gives the name back.
    QString rebuilt = rest;
    // The order matters, since a Start is only right once the items before it are back. For "A
    // long title y", " (x)" goes in at index 12, which makes index 18 right for " (z)".
    for (const EndItem& item : items)
        rebuilt.insert(item.Start - 1, item.Text);
    EXPECT_EQ(rebuilt, c.name);
}

// A tail that opens with a bracket has it at position count + 1, so count 5 with "(xyz)" gives 10
// characters and the bracket at 6.
QString Repeat(int count, const char16_t* tail) {
    return QString(count, u'a') + QString::fromUtf16(tail);
}

// The nested case depends on the search start: "Title here (a (b) c)" has 20 characters, so the
// search begins at 13, past the outer "(" at 12, and only " (b)" is cut.
INSTANTIATE_TEST_SUITE_P(
    Examples, FindBracketGroupsTest,
    testing::Values(
        GroupCase{u"Song Title (Live)"_qs, "P", u"Song Title"_qs, {{u" (Live)"_qs, 11}}},
        GroupCase{u"(Live) Song Title"_qs, "P", u"(Live) Song Title"_qs, {}},
        GroupCase{u"Song (Live) (2003)"_qs, "P", u"Song (Live)"_qs, {{u" (2003)"_qs, 12}}},
        GroupCase{u"A long title (x) y (z)"_qs,
                  "P",
                  u"A long title y"_qs,
                  {{u" (x)"_qs, 13}, {u" (z)"_qs, 19}}},
        GroupCase{u"Song Title (Live)x"_qs, "P", u"Song Titlex"_qs, {{u" (Live)"_qs, 11}}},
        GroupCase{u"Song Name(Live)"_qs, "P", u"Song Name"_qs, {{u"(Live)"_qs, 10}}},
        GroupCase{u"Title here (a (b) c)"_qs, "P", u"Title here (a c)"_qs, {{u" (b)"_qs, 14}}},
        GroupCase{u"Artist - Track (unclosed"_qs, "P", u"Artist - Track (unclosed"_qs, {}},
        GroupCase{u"Some Song Title [Remix]"_qs, "P", u"Some Song Title [Remix]"_qs, {}},
        GroupCase{
            u"Some Song Title [Remix]"_qs, "PB", u"Some Song Title"_qs, {{u" [Remix]"_qs, 16}}},
        GroupCase{
            u"Some Song Title (Remix]"_qs, "P", u"Some Song Title"_qs, {{u" (Remix]"_qs, 16}}},
        GroupCase{u"Title {x}"_qs, "PC", u"Title"_qs, {{u" {x}"_qs, 6}}},
        GroupCase{u"Title {x}"_qs, "PCX", u"Title {x}"_qs, {}},
        GroupCase{u"Artist - Track (Live) (2003) [CD1]"_qs,
                  "PB",
                  u"Artist - Track (Live)"_qs,
                  {{u" (2003)"_qs, 22}, {u" [CD1]"_qs, 29}}},
        GroupCase{u""_qs, "P", u""_qs, {}}, GroupCase{u"()"_qs, "P", u""_qs, {{u"()"_qs, 1}}}));

// In these names the first opening bracket lies beyond the search start, so the switches and
// closing rules decide the outcome, not the position.
INSTANTIATE_TEST_SUITE_P(
    Switches, FindBracketGroupsTest,
    testing::Values(
        // The earliest enabled opening kind wins; "]" and "}" close while ChangeBracket is 0.
        GroupCase{u"Title words {a) [b]"_qs,
                  "PBC",
                  u"Title words"_qs,
                  {{u" {a)"_qs, 12}, {u" [b]"_qs, 16}}},
        GroupCase{u"Title words {a) [b]"_qs, "B", u"Title words {a)"_qs, {{u" [b]"_qs, 16}}},
        // Without EndParentheses a ")" closes nothing.
        GroupCase{u"Some Song Title [Remix)"_qs, "B", u"Some Song Title [Remix)"_qs, {}},
        GroupCase{
            u"Some Song Title [Remix}"_qs, "B", u"Some Song Title"_qs, {{u" [Remix}"_qs, 16}}},
        // With ChangeBracket only ")" closes.
        GroupCase{u"Some Song Title (Remix]"_qs, "PX", u"Some Song Title (Remix]"_qs, {}},
        GroupCase{u"Some Song Title (Remix)"_qs, "BCX", u"Some Song Title (Remix)"_qs, {}},
        GroupCase{u"Some Song Title (Remix)"_qs, "", u"Some Song Title (Remix)"_qs, {}},
        // Only one space goes with a group.
        GroupCase{u"Song Title  (Live)"_qs, "P", u"Song Title "_qs, {{u" (Live)"_qs, 12}}},
        GroupCase{
            u"Song Title (a)(b)"_qs, "P", u"Song Title"_qs, {{u" (a)"_qs, 11}, {u"(b)"_qs, 15}}}));

// The search starts at L x 0.65 rounded half to even: 6 for L 10, 20 for L 30, 32 for L 50.
INSTANTIATE_TEST_SUITE_P(
    SearchPosition, FindBracketGroupsTest,
    testing::Values(
        GroupCase{Repeat(5, u"(xyz)"), "P", Repeat(5, u""), {{u"(xyz)"_qs, 6}}},
        GroupCase{Repeat(4, u"(wxyz)"), "P", Repeat(4, u"(wxyz)"), {}},
        GroupCase{Repeat(19, u"(bcdefghij)"), "P", Repeat(19, u""), {{u"(bcdefghij)"_qs, 20}}},
        GroupCase{Repeat(18, u"(bcdefghijk)"), "P", Repeat(18, u"(bcdefghijk)"), {}},
        GroupCase{Repeat(31, u"(bcdefghijklmnopqr)"),
                  "P",
                  Repeat(31, u""),
                  {{u"(bcdefghijklmnopqr)"_qs, 32}}},
        GroupCase{
            Repeat(30, u"(bcdefghijklmnopqrs)"), "P", Repeat(30, u"(bcdefghijklmnopqrs)"), {}},
        // L 1: position 1.
        GroupCase{u"("_qs, "P", u"("_qs, {}}));

TEST(FindBracketGroups, AppendsAfterItemsAlreadyInTheContainer) {
    EntryContext entry;
    // Stands for an earlier result; the new group must land at index 1, behind it.
    entry.NameEnds.Items().Add(EndItem{QStringLiteral(" (old)"), 3, 6});
    const QString rest =
        FindBracketGroups(QStringLiteral("Song Title (Live)"), SettingsFor("P"), entry);
    EXPECT_EQ(rest, QStringLiteral("Song Title"));
    ASSERT_EQ(entry.NameEnds.Items().Count(), 2);
    EXPECT_EQ(entry.NameEnds.Item(1).Text, QStringLiteral(" (Live)"));
}

} // namespace
