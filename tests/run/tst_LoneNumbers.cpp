#include "app/RenameSettings.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Found {
    int start;
    int length;
    const char16_t* text;
};

struct LoneNumberCase {
    const char16_t* body;
    qint16 changeBracket;
    std::vector<Found> items;
    const char16_t* rest;
};

void PrintTo(const LoneNumberCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.body).toStdString() << "\" ChangeBracket "
        << c.changeBracket;
}

class FindLoneNumbersTest : public testing::TestWithParam<LoneNumberCase> {};

TEST_P(FindLoneNumbersTest, CutsOutTheNumbersAndPutsThemBackWhole) {
    const LoneNumberCase& c = GetParam();
    RenameSettings settings;
    settings.ChangeBracket = c.changeBracket;
    EntryContext entry;
    const QString body = QString::fromUtf16(c.body);

    const QString rest = FindLoneNumbers(body, settings, entry);

    EXPECT_TRUE(entry.EndItemsScanned);
    EXPECT_EQ(rest, QString::fromUtf16(c.rest));
    const EndItems& items = entry.NameEnds.NItems();
    ASSERT_EQ(items.Count(), static_cast<int>(c.items.size()));
    for (int i = 0; i < items.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Item(i).Start, c.items[static_cast<size_t>(i)].start);
        EXPECT_EQ(items.Item(i).Length, c.items[static_cast<size_t>(i)].length);
        EXPECT_EQ(items.Item(i).Text, QString::fromUtf16(c.items[static_cast<size_t>(i)].text));
    }
    EXPECT_EQ(ReinsertEndItems(rest, entry.NameEnds), body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindLoneNumbersTest,
    testing::Values(LoneNumberCase{u"Track 07 Intro", 0, {{6, 3, u" 07"}}, u"Track Intro"},
                    // The first word has no space to take along.
                    LoneNumberCase{u"2 Fast", 0, {{1, 1, u"2"}}, u" Fast"},
                    LoneNumberCase{u"(2003) Song", 0, {{1, 6, u"(2003)"}}, u" Song"},
                    // The whole body is never a lone number.
                    LoneNumberCase{u"1999", 0, {}, u"1999"},
                    LoneNumberCase{u"Song 2 ", 0, {{5, 2, u" 2"}}, u"Song "},
                    LoneNumberCase{u"A  2 B", 0, {{3, 2, u" 2"}}, u"A  B"},
                    LoneNumberCase{u"Song (2003) Live", 0, {{5, 7, u" (2003)"}}, u"Song Live"},
                    LoneNumberCase{u"Song (2003) Live", 1, {{5, 7, u" (2003)"}}, u"Song Live"},
                    LoneNumberCase{u"Song [01]", 0, {{5, 5, u" [01]"}}, u"Song"},
                    LoneNumberCase{u"Song {7} x", 0, {{5, 4, u" {7}"}}, u"Song x"},
                    // With ChangeBracket on, "[" opens no group and stays part of the word.
                    LoneNumberCase{u"Song [01]", 1, {}, u"Song [01]"},
                    // A group that is not a number is looked at word by word.
                    LoneNumberCase{u"Song (Disc 2) Live", 0, {{11, 3, u" 2)"}}, u"Song (Disc Live"},
                    LoneNumberCase{u"Song (Disc 2)", 0, {{11, 3, u" 2)"}}, u"Song (Disc"},
                    // An unclosed group runs to the end of the body.
                    LoneNumberCase{u"Song (2003", 0, {{5, 6, u" (2003"}}, u"Song"},
                    LoneNumberCase{u"Song (Live x", 0, {}, u"Song (Live x"},
                    LoneNumberCase{
                        u"01 Track 02 (2003) [v2]",
                        0,
                        {{1, 2, u"01"}, {9, 3, u" 02"}, {12, 7, u" (2003)"}, {19, 5, u" [v2]"}},
                        u" Track"},
                    LoneNumberCase{u"Disc v2 of 10x", 0, {{5, 3, u" v2"}}, u"Disc of 10x"},
                    LoneNumberCase{u"", 0, {}, u""},
                    LoneNumberCase{u"NoSpacesHere42", 0, {}, u"NoSpacesHere42"},
                    LoneNumberCase{u" ", 0, {}, u" "}));

} // namespace
