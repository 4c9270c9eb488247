#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SplitCase {
    const char16_t* name;
    const char16_t* body;
    const char16_t* extension;
};

class SplitExtensionTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitExtensionTest, SplitsAtTheLastPoint) {
    EndItemsContainer ends;
    ends.Extension = u".old"_s;
    EXPECT_EQ(SplitExtension(QString::fromUtf16(GetParam().name), ends),
              QString::fromUtf16(GetParam().body));
    EXPECT_EQ(ends.Extension, QString::fromUtf16(GetParam().extension));
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitExtensionTest,
                         testing::Values(SplitCase{u"song.mp3", u"song", u".mp3"},
                                         SplitCase{u"a.b.c", u"a.b", u".c"},
                                         SplitCase{u".profile", u"", u".profile"},
                                         SplitCase{u"README", u"README", u""},
                                         SplitCase{u"a.", u"a", u"."}, SplitCase{u"", u"", u""}));

struct FitCase {
    const char16_t* name;
    qint16 maxLength;
    qint16 endParentheses;
    qint16 endNumbers;
    qint16 ifLongRemoveSpaces;
    const char16_t* expected;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.name).toStdString() << "\" at " << c.maxLength;
}

// The pipeline's steps that take a name apart, fit it and put it together again.
QString FitName(const QString& name, const RenameSettings& settings) {
    EntryContext entry;
    QString body = SplitExtension(name, entry.NameEnds);
    if (settings.EndParentheses > 0)
        body = FindBracketGroups(body, settings, entry);
    if (settings.EndNumbers > 0)
        body = FindLoneNumbers(body, settings, entry);
    if (settings.MaxLengthOfFileName != 0)
        body = FitBody(body, settings, entry.NameEnds);
    if (entry.EndItemsScanned)
        body = ReinsertEndItems(body, entry.NameEnds);
    return AppendExtension(body, entry.NameEnds);
}

class FitBodyTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitBodyTest, CutsOnlyTheBody) {
    const FitCase& c = GetParam();
    RenameSettings settings;
    settings.MaxLengthOfFileName = c.maxLength;
    settings.EndParentheses = c.endParentheses;
    settings.EndNumbers = c.endNumbers;
    settings.IfLongRemoveSpaces = c.ifLongRemoveSpaces;
    EXPECT_EQ(FitName(QString::fromUtf16(c.name), settings), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitBodyTest,
    testing::Values(
        FitCase{u"A very long title (1999).mp3", 20, 1, 0, 0, u"A very lo (1999).mp3"},
        FitCase{u"A very long title (1999).mp3", 20, 0, 0, 0, u"A very long titl.mp3"},
        FitCase{u"A very long title (1999).mp3", 0, 1, 0, 0, u"A very long title (1999).mp3"},
        FitCase{u"abcde.txt", 9, 0, 0, 0, u"abcde.txt"},
        FitCase{u"abcde.txt", 8, 0, 0, 0, u"abcd.txt"},
        // A budget of 0 leaves the end items and the extension, leading space and all.
        FitCase{u"Title words (1999).mp3", 11, 1, 0, 0, u" (1999).mp3"},
        // Below 0 the body goes and the rest stays whole, longer than the maximum.
        FitCase{u"a.jpeg", 3, 0, 0, 0, u".jpeg"},
        FitCase{u"Title words (1999).mp3", 5, 1, 0, 0, u" (1999).mp3"},
        FitCase{u"Best Of The Year.txt", 18, 0, 0, 1, u"BestOfTheYear.txt"},
        FitCase{u"Best Of The Year.txt", 12, 0, 0, 1, u"BestOfTh.txt"},
        FitCase{u"Best Of The Year.txt", 20, 0, 0, 1, u"Best Of The Year.txt"},
        FitCase{u"Best Of The Year.txt", 18, 0, 0, 0, u"Best Of The Ye.txt"},
        // The end items give up their spaces with the body.
        FitCase{u"Long Song Name (Live 2).mp3", 25, 1, 0, 1, u"LongSongName(Live2).mp3"},
        FitCase{u"Long Song Name (Live 2).mp3", 20, 1, 0, 1, u"LongSongN(Live2).mp3"},
        FitCase{u"Song 2 Remix Extended", 9, 0, 1, 0, u"Song 2 Re"},
        FitCase{u"Song 2 Remix Extended", 5, 0, 1, 0, u"Son 2"},
        // A cut never keeps half of a surrogate pair.
        FitCase{u"ab\U0001F600cd.txt", 7, 0, 0, 0, u"ab.txt"},
        FitCase{u"ab\U0001F600cd.txt", 8, 0, 0, 0, u"ab\U0001F600.txt"}));

TEST(FitBody, RemovesSpacesWithoutTouchingTheLiveSet) {
    RenameSettings settings;
    settings.MaxLengthOfFileName = 4;
    settings.IfLongRemoveSpaces = 1;
    CharSet& live = settings.GoodCharSet();
    live.OnlyInclude = true;
    live.OnlyIncludeChars = u"X"_s;
    live.ExcludeChars = u"49-50;"_s;
    live.IgnoreCase = 1;
    live.Ascii = 1;
    const CharSet before = live;

    EndItemsContainer ends;
    // Filtered through the live set, «A B C» would lose every letter.
    EXPECT_EQ(FitBody(u"A B C"_s, settings, ends), u"ABC"_s);
    EXPECT_EQ(settings.GoodCharSet(), before);
    EXPECT_EQ(&settings.GoodCharSet(), &live);
}

TEST(ReinsertEndItems, PutsItemsWhosePlaceWasCutOffAtTheEndInListOrder) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 1"_s, 3, 2});
    ends.NItems().Add(EndItem{u" 2"_s, 9, 2});
    ends.Items().Add(EndItem{u" (a)"_s, 12, 4});
    ends.Items().Add(EndItem{u" (b)"_s, 16, 4});
    EXPECT_EQ(ReinsertEndItems(u"abcd"_s, ends), u"ab 1cd 2 (a) (b)"_s);
    EXPECT_EQ(ReinsertEndItems(QString(), ends), u" 1 2 (a) (b)"_s);
}

TEST(ReinsertEndItems, PutsAnItemBeforeThe1stPositionInFront) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u"7 "_s, 0, 2});
    EXPECT_EQ(ReinsertEndItems(u"ab"_s, ends), u"7 ab"_s);
}

TEST(TruncateBody, KeepsAShortBodyWhole) {
    EndItemsContainer ends;
    ends.Extension = u".txt"_s;
    EXPECT_EQ(TruncateBody(u"abc"_s, 10, ends), u"abc"_s);
    EXPECT_EQ(TruncateBody(u"abc"_s, 6, ends), u"ab"_s);
    EXPECT_EQ(TruncateBody(u"abc"_s, 2, ends), QString());
    // A lone low surrogate (an undecodable byte) is a character of its own.
    EXPECT_EQ(TruncateBody(u"a\xDC80\xDC81"_s, 6, ends), u"a\xDC80"_s);
}

} // namespace
