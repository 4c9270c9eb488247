// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

CharSet Include(const QString& chars, qint16 ignoreCase) {
    CharSet set;
    set.OnlyInclude = true;
    set.OnlyIncludeChars = chars;
    set.ExcludeChars = QStringLiteral("@");
    set.IgnoreCase = ignoreCase;
    return set;
}

CharSet Exclude(const QString& chars, qint16 ignoreCase) {
    CharSet set;
    set.OnlyInclude = false;
    set.OnlyIncludeChars = QStringLiteral("xyz");
    set.ExcludeChars = chars;
    set.IgnoreCase = ignoreCase;
    return set;
}

// The default include list in literal form, as a run puts it in force.
CharSet DefaultLiteral() {
    CharSet set = Include(AsciiRangesToChars(DefaultIncludeRanges, 1), 1);
    set.ExcludeChars = AsciiRangesToChars(DefaultExcludeRanges, 1);
    return set;
}

struct FilterCase {
    const char* what;
    CharSet set;
    const char16_t* text;
    const char16_t* expected;
    std::vector<int> reported;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.what;
}

class FilterFunnyCharsTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterFunnyCharsTest, KeepsAllowedCharactersAndReportsTheOthersLastToFirst) {
    const FilterCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    std::vector<int> reported;
    const QString result =
        FilterFunnyCharsReporting(text, c.set, [&reported](int pos) { reported.push_back(pos); });
    EXPECT_EQ(result, QString::fromUtf16(c.expected));
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(FilterFunnyChars(text, c.set, nullptr), result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterFunnyCharsTest,
    testing::Values(
        FilterCase{
            "include, ignore case keeps own case", Include(u"ABC"_s, 1), u"abcd", u"abc", {4}},
        FilterCase{"include, case counts", Include(u"ABC"_s, 0), u"abcd", u"", {4, 3, 2, 1}},
        FilterCase{
            "include, probe is upper case, list is not", Include(u"a"_s, 1), u"aA", u"", {2, 1}},
        FilterCase{"exclude comma", Exclude(u","_s, 0), u"a,b,c", u"abc", {4, 2}},
        FilterCase{"exclude, ignore case", Exclude(u"X"_s, 1), u"xaX", u"a", {3, 1}},
        FilterCase{"empty include list removes all", Include(QString(), 0), u"ab", u"", {2, 1}},
        FilterCase{"empty exclude list keeps all", Exclude(QString(), 0), u"a+b", u"a+b", {}},
        FilterCase{"empty text", Exclude(u","_s, 0), u"", u"", {}},
        FilterCase{"default set", DefaultLiteral(), u"a+b=c", u"abc", {4, 2}},
        FilterCase{"default set, codes above 127",
                   DefaultLiteral(),
                   u"caf\u00E9 \u20AC1",
                   u"caf 1",
                   {6, 4}},
        // The literal list is read as it is written: range text is taken for its digits.
        FilterCase{"range form read as characters", Include(u"65-67;"_s, 0), u"A6-;", u"6-;", {1}},
        // A pair is one character: both units go, reported last to first.
        FilterCase{"pair outside include list", DefaultLiteral(), u"a\U0001F600b", u"ab", {3, 2}},
        FilterCase{"pair in include list",
                   Include(u"a\U0001F600"_s, 0),
                   u"\U0001F600ba",
                   u"\U0001F600a",
                   {3}},
        // U+1F601 shares its first unit with U+1F600; excluding one must not split the other.
        FilterCase{"excluded pair leaves its neighbour whole",
                   Exclude(u"\U0001F600"_s, 0),
                   u"\U0001F601\U0001F600",
                   u"\U0001F601",
                   {4, 3}},
        FilterCase{"pair upper-cased as a whole",
                   Include(u"\U00010400"_s, 1),
                   u"\U00010428x",
                   u"\U00010428",
                   {3}},
        // A lone surrogate (an undecodable byte of a name) is a character of its own.
        FilterCase{"lone surrogate in include mode", DefaultLiteral(), u"a\xDCFF", u"a", {2}},
        FilterCase{
            "lone surrogate in exclude mode", Exclude(u","_s, 0), u"a\xDCFF,", u"a\xDCFF", {3}}));

TEST(FilterFunnyChars, WithoutEndsToAdjustLeavesTheItemsAlone) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 7"_s, 5, 2});
    ends.Items().Add(EndItem{u" (x)"_s, 9, 4});
    const EndItemsContainer before = ends;
    EXPECT_EQ(FilterFunnyChars(u"A+ B"_s, Exclude(u"+"_s, 0), nullptr), u"A B"_s);
    EXPECT_EQ(ends.NItem(0).Start, before.NItems().Item(0).Start);
    EXPECT_EQ(ends.Item(0).Start, before.Items().Item(0).Start);
}

TEST(FilterFunnyChars, WithEndsToAdjustMovesTheItemsAfterARemovedCharacter) {
    // «A+ B 7 (x)»: lone number « 7» at 5 of «A+ B 7», group « (x)» at 7 of «A+ B 7 (x)».
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 7"_s, 5, 2});
    ends.Items().Add(EndItem{u" (x)"_s, 7, 4});
    EXPECT_EQ(FilterFunnyChars(u"A+ B"_s, Exclude(u"+"_s, 0), &ends), u"A B"_s);
    EXPECT_EQ(ends.NItem(0).Start, 4);
    EXPECT_EQ(ends.Item(0).Start, 6);
}

TEST(RemoveAllSpaces, TakesTheSpacesOutOfBodyAndItemsAndKeepsTheirPlaces) {
    // «A B  C 9 x (y) z»: groups cut first, then the lone number, leaving «A B  C x z».
    const QString original = u"A B  C 9 x (y) z"_s;
    EndItemsContainer ends;
    ends.Items().Add(EndItem{u" (y)"_s, 11, 4});
    ends.NItems().Add(EndItem{u" 9"_s, 7, 2});
    const QString body = RemoveAllSpaces(u"A B  C x z"_s, ends);
    EXPECT_EQ(body, u"ABCxz"_s);
    EXPECT_EQ(ends.Item(0).Text, u"(y)"_s);
    EXPECT_EQ(ends.Item(0).Length, 3);
    EXPECT_EQ(ends.NItem(0).Text, u"9"_s);
    EXPECT_EQ(ends.NItem(0).Length, 1);
    EXPECT_EQ(ends.TotalLength(), 4);

    QString rebuilt = body;
    rebuilt.insert(ends.NItem(0).Start - 1, ends.NItem(0).Text);
    rebuilt.insert(ends.Item(0).Start - 1, ends.Item(0).Text);
    EXPECT_EQ(rebuilt, QString(original).remove(u' '));
}

TEST(RemoveAllSpaces, ReportsEverySpaceLastToFirst) {
    // Lone numbers of zero length at 1..7 record, by where they end up, each reported place.
    EndItemsContainer ends;
    for (int start = 1; start <= 7; ++start)
        ends.NItems().Add(EndItem{QString(), start, 0});
    EXPECT_EQ(RemoveAllSpaces(u"A B  C"_s, ends), u"ABC"_s);
    std::vector<int> starts;
    for (const EndItem& item : ends.NItems())
        starts.push_back(item.Start);
    // Spaces at 2, 4 and 5: an item after k removed spaces moves k places.
    EXPECT_EQ(starts, (std::vector<int>{1, 2, 2, 3, 3, 3, 4}));
}

// The filter only copies a text once it removes a unit from it; the kept units on both sides
// of the first removal must all arrive, in order.
INSTANTIATE_TEST_SUITE_P(
    WhereTheFirstRemovalFalls, FilterFunnyCharsTest,
    testing::Values(FilterCase{"nothing removed", Exclude(u"+"_s, 0), u"ab", u"ab", {}},
                    FilterCase{"first unit only", Exclude(u"+"_s, 0), u"+ab", u"ab", {1}},
                    FilterCase{"last unit only", Exclude(u"+"_s, 0), u"ab+", u"ab", {3}},
                    FilterCase{"every unit", Exclude(u"+"_s, 0), u"++", u"", {2, 1}},
                    FilterCase{"pair at the end", DefaultLiteral(), u"ab😀", u"ab", {4, 3}},
                    FilterCase{
                        "pairs kept around a removal", Include(u"😀"_s, 0), u"😀a😀", u"😀😀", {3}},
                    FilterCase{"unit outside ASCII in the list",
                               Include(u"\u00C9a"_s, 1),
                               u"\u00E9\u00C9A",
                               u"\u00E9\u00C9",
                               {3}}));

// A text made of letters, digits, spaces, "(", ")" and "-" alone is kept at a glance when the
// set keeps all of these; a set that drops any one of them must still be looked up.
INSTANTIATE_TEST_SUITE_P(
    CommonUnits, FilterFunnyCharsTest,
    testing::Values(
        FilterCase{"default set keeps them", DefaultLiteral(), u"Ab (1-2)", u"Ab (1-2)", {}},
        FilterCase{"a set without the hyphen", Exclude(u"-"_s, 0), u"a-b", u"ab", {2}},
        FilterCase{"a set without the space", Exclude(u" "_s, 0), u"a b", u"ab", {2}},
        FilterCase{"a set without (", Exclude(u"("_s, 0), u"(a)", u"a)", {1}},
        FilterCase{"a set without a digit", Exclude(u"7"_s, 0), u"172", u"12", {2}},
        FilterCase{"a set without a lower-case letter", Exclude(u"q"_s, 0), u"aqQ", u"aQ", {2}},
        FilterCase{"a set without an upper-case letter",
                   Include(u"ABCDEFGHIJKLMNOPQRSTUVWXY0123456789 ()-"_s, 1),
                   u"zaZ",
                   u"a",
                   {3, 1}}));

// What the filter works out about a list is kept between calls; a list changed in place, or
// another set in force for a while, must be seen at once.
TEST(FilterFunnyChars, FollowsTheListInForceWhenItChanges) {
    CharSet set = Include(u"ab"_s, 0);
    EXPECT_EQ(FilterFunnyChars(u"abc"_s, set, nullptr), u"ab"_s);
    set.OnlyIncludeChars += u'c';
    EXPECT_EQ(FilterFunnyChars(u"abc"_s, set, nullptr), u"abc"_s);
    set.OnlyIncludeChars = u"é"_s;
    EXPECT_EQ(FilterFunnyChars(u"aé"_s, set, nullptr), u"é"_s);
    set.OnlyInclude = false;
    EXPECT_EQ(FilterFunnyChars(u"a@ é"_s, set, nullptr), u"a é"_s);
    EndItemsContainer ends;
    EXPECT_EQ(RemoveAllSpaces(u"a@ b"_s, ends), u"a@b"_s);
    EXPECT_EQ(FilterFunnyChars(u"a@ b"_s, set, nullptr), u"a b"_s);
    // Two sets in turn, the one not in front changed in place meanwhile.
    CharSet other = Include(u"xy"_s, 0);
    EXPECT_EQ(FilterFunnyChars(u"axy"_s, other, nullptr), u"xy"_s);
    EXPECT_EQ(FilterFunnyChars(u"a@x"_s, set, nullptr), u"ax"_s);
    other.OnlyIncludeChars += u'a';
    EXPECT_EQ(FilterFunnyChars(u"a@x"_s, set, nullptr), u"ax"_s);
    EXPECT_EQ(FilterFunnyChars(u"axyz"_s, other, nullptr), u"axy"_s);
    other.OnlyInclude = false;
    other.ExcludeChars = u"y"_s;
    EXPECT_EQ(FilterFunnyChars(u"axyzb@"_s, other, nullptr), u"axzb@"_s);
}

TEST(FilterFunnyCharsReporting, ACallbackFilteringThroughAnotherListLeavesTheFilterAlone) {
    const CharSet outer = Exclude(u"+"_s, 0);
    const CharSet inner = Exclude(u"a"_s, 0);
    std::vector<int> reported;
    const QString result = FilterFunnyCharsReporting(u"a+a+a"_s, outer, [&](int pos) {
        reported.push_back(pos);
        EXPECT_EQ(FilterFunnyChars(u"a+"_s, inner, nullptr), u"+"_s);
    });
    EXPECT_EQ(result, u"aaa"_s);
    EXPECT_EQ(reported, (std::vector<int>{4, 2}));
}

// The short way around the filter: a set that keeps the common units is told apart from one that
// does not, and a text of common units alone then goes through the filter whole, as the filter
// itself would hand it back. Random texts mix in what is not common: other ASCII, letters outside
// ASCII, a combining mark, lone surrogates, a pair, the name codec's escaped bytes.
TEST(KeepsCommonUnits, TellsWhenTheFilterLeavesATextOfCommonUnitsWhole) {
    const QString common = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ()-"_s;
    const QString others = u"._[]{}@+'\u00E9\u00C9\u0301"_s + QChar(0xD800) + QChar(0xDC80) +
                           QChar(0xDCFF) + QString::fromUcs4(U"\U0001F600");
    CharSet withoutHyphen = Include(common, 0);
    withoutHyphen.OnlyIncludeChars.remove(u'-');
    const std::vector<std::pair<CharSet, bool>> sets = {
        {DefaultLiteral(), true},
        {Include(common, 0), true},
        {Include(common.toUpper() + u"0123456789 ()-"_s, 1), true},
        {Include(common.toUpper() + u"0123456789 ()-"_s, 0), false},
        {withoutHyphen, false},
        {Exclude(u"@."_s, 0), true},
        {Exclude(u" "_s, 0), false},
        {Exclude(u"Q"_s, 1), false},
        {Exclude(QString(), 0), true},
    };
    std::mt19937 random(2112u);
    for (const auto& [set, keeps] : sets) {
        EXPECT_EQ(KeepsCommonUnits(set), keeps)
            << set.OnlyIncludeChars.toStdString() << " / " << set.ExcludeChars.toStdString();
        EXPECT_EQ(FilterFunnyChars(common, set) == common, keeps);
        for (int i = 0; i < 400; ++i) {
            QString text;
            const int length = std::uniform_int_distribution<int>(0, 24)(random);
            const bool onlyCommon = i % 2 == 0;
            for (int k = 0; k < length; ++k) {
                const QString& from = onlyCommon || k % 3 != 0 ? common : others;
                text +=
                    from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random));
            }
            bool holds = true;
            for (QChar c : text)
                holds = holds && common.contains(c);
            ASSERT_EQ(HoldsOnlyCommonUnits(text), holds) << text.toStdString();
            if (!(holds && keeps))
                continue;
            std::vector<int> reported;
            EXPECT_EQ(
                FilterFunnyCharsReporting(text, set, [&](int pos) { reported.push_back(pos); }),
                text);
            EXPECT_TRUE(reported.empty());
        }
    }
}

} // namespace
