// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "names/EndItemRecognition.h"
#include "names/EntryContext.h"
#include "run/LengthFitting.h"
#include "run/LoneNumbers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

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

struct RealExtensionCase {
    const char16_t* name;
    bool folder;
    const char16_t* body;
    const char16_t* extension;
};

class SplitRealExtensionTest : public testing::TestWithParam<RealExtensionCase> {};

TEST_P(SplitRealExtensionTest, TakesOnlyShortPartsOfLettersAndDigits) {
    const RealExtensionCase& c = GetParam();
    EndItemsContainer ends;
    ends.Extension = u".old"_s;
    EXPECT_EQ(SplitRealExtension(QString::fromUtf16(c.name), ends, c.folder),
              QString::fromUtf16(c.body));
    EXPECT_EQ(ends.Extension, QString::fromUtf16(c.extension));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRealExtensionTest,
    testing::Values(RealExtensionCase{u"song.mp3", false, u"song", u".mp3"},
                    RealExtensionCase{u"IMG_0001.JPG", false, u"IMG_0001", u".JPG"},
                    RealExtensionCase{u"x.tar.gz", false, u"x", u".tar.gz"},
                    RealExtensionCase{u"book.fb2.zip", false, u"book", u".fb2.zip"},
                    RealExtensionCase{u"ls.1.gz", false, u"ls", u".1.gz"},
                    // Two parts at most; the name keeps a body.
                    RealExtensionCase{u"a.b.c.d", false, u"a.b", u".c.d"},
                    RealExtensionCase{u"tar.gz", false, u"tar", u".gz"},
                    RealExtensionCase{u".profile", false, u".profile", u""},
                    // A part with a space, of six letters, or empty is no extension.
                    RealExtensionCase{u"Dr. Dre", false, u"Dr. Dre", u""},
                    RealExtensionCase{u"Vol. 2 Live", false, u"Vol. 2 Live", u""},
                    RealExtensionCase{u"2014.06.12 - Place", false, u"2014.06.12 - Place", u""},
                    RealExtensionCase{u"notes.backup", false, u"notes.backup", u""},
                    RealExtensionCase{u"a.", false, u"a.", u""},
                    RealExtensionCase{u"a..gz", false, u"a.", u".gz"},
                    RealExtensionCase{u"a.b_c", false, u"a.b_c", u""},
                    RealExtensionCase{u"caf\u00E9.\u00E9t\u00E9", false, u"caf\u00E9",
                                      u".\u00E9t\u00E9"},
                    // A folder has none at all.
                    RealExtensionCase{u"Album.mp3", true, u"Album.mp3", u""},
                    RealExtensionCase{u"2014.06.12 - Place", true, u"2014.06.12 - Place", u""}));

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

struct CutCase {
    const char16_t* name;
    qint16 maxLength;
    bool atWordBoundary;
    bool tidy;
    const char16_t* expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.name).toStdString() << "\" at " << c.maxLength
        << (c.atWordBoundary ? " words" : "") << (c.tidy ? " tidy" : "");
}

class CutChoicesTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutChoicesTest, CutsAtWordsAndTidiesTheEnd) {
    const CutCase& c = GetParam();
    RenameSettings settings;
    settings.MaxLengthOfFileName = c.maxLength;
    settings.EndParentheses = 1;
    settings.CutAtWordBoundary = c.atWordBoundary ? 1 : 0;
    settings.TidyCuts = c.tidy ? 1 : 0;
    EXPECT_EQ(FitName(QString::fromUtf16(c.name), settings), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutChoicesTest,
    testing::Values(
        CutCase{u"Paul Revere & The Raiders.flac", 21, false, false, u"Paul Revere & Th.flac"},
        CutCase{u"Paul Revere & The Raiders.flac", 21, true, false, u"Paul Revere & .flac"},
        CutCase{u"Paul Revere & The Raiders.flac", 21, false, true, u"Paul Revere & Th.flac"},
        CutCase{u"Paul Revere & The Raiders.flac", 21, true, true, u"Paul Revere.flac"},
        // The group starts too early to be an end item; the cut leaves it open.
        CutCase{u"Hey There Delilah (Acoustic Version).mp3", 30, false, false,
                u"Hey There Delilah (Acousti.mp3"},
        CutCase{u"Hey There Delilah (Acoustic Version).mp3", 30, false, true,
                u"Hey There Delilah.mp3"},
        CutCase{u"Hey There Delilah (Acoustic Version).mp3", 30, true, false,
                u"Hey There Delilah (.mp3"},
        // A boundary that would lose more than a third of the budget is not taken.
        CutCase{u"Ab Supercalifragilistic.txt", 14, true, false, u"Ab Superca.txt"},
        CutCase{u"Ab Supercalifragilistic.txt", 8, true, true, u"Ab.txt"},
        // Punctuation is a boundary too, and stays with the word before it.
        CutCase{u"Rock-n-Roll Forever.txt", 12, true, false, u"Rock-n-.txt"},
        CutCase{u"Rock-n-Roll Forever.txt", 12, true, true, u"Rock-n.txt"},
        CutCase{u"Artist - Title Of The Song.mp3", 13, false, false, u"Artist - .mp3"},
        CutCase{u"Artist - Title Of The Song.mp3", 13, false, true, u"Artist.mp3"},
        CutCase{u"Song Name feat. Somebody Else.mp3", 19, false, true, u"Song Name.mp3"},
        CutCase{u"Hello, World Of Tomorrow.txt", 10, false, true, u"Hello.txt"},
        CutCase{u"Dr. Dre Greatest.txt", 7, false, true, u"Dr.txt"},
        // A group that starts the body is closed, not given up, within the budget.
        CutCase{u"(Acoustic Version Of It).mp3", 16, false, true, u"(Acoustic V).mp3"},
        CutCase{u"(Acoustic Version Of It).mp3", 16, true, true, u"(Acoustic).mp3"},
        // A budget of brackets and joins alone: the cut starts at the first word.
        CutCase{u"(Live at Wembley) Jay-Z.mp3", 5, false, true, u"L.mp3"},
        CutCase{u"- (Live at Wembley) Jay-Z.mp3", 7, true, true, u"Liv.mp3"},
        CutCase{u"- (Live at Wembley) Jay-Z.mp3", 12, true, true, u"- (Live).mp3"},
        // End items stay whole; only the body is cut and tidied.
        CutCase{u"A very long title (1999).mp3", 20, true, true, u"A very (1999).mp3"},
        CutCase{u"A very - (1999) (Remix).mp3", 24, true, true, u"A very (Remix).mp3"},
        // A name that fits is left as it is, dangling end and all.
        CutCase{u"Artist - .mp3", 20, true, true, u"Artist - .mp3"},
        // A word cut never splits a character made of two units.
        CutCase{u"ab \U0001F600\U0001F600cd.txt", 10, true, true, u"ab \U0001F600.txt"},
        CutCase{u"ab\U0001F600\U0001F600\U0001F600.txt", 9, true, false, u"ab\U0001F600.txt"}));

struct TidyCase {
    const char16_t* cut;
    const char16_t* tidied;
};

class TidyCutEndTest : public testing::TestWithParam<TidyCase> {};

TEST_P(TidyCutEndTest, DropsWhatDangles) {
    EXPECT_EQ(TidyCutEnd(QString::fromUtf16(GetParam().cut)),
              QString::fromUtf16(GetParam().tidied));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TidyCutEndTest,
    testing::Values(TidyCase{u"Song -", u"Song"}, TidyCase{u"Song \u2013 ", u"Song"},
                    TidyCase{u"Rock & ", u"Rock"}, TidyCase{u"One, Two,", u"One, Two"},
                    TidyCase{u"Song (Live at", u"Song"}, TidyCase{u"Song [Live", u"Song"},
                    TidyCase{u"Song {x", u"Song"}, TidyCase{u"Song (Live) (Remix", u"Song (Live)"},
                    TidyCase{u"A (B (C", u"A"}, TidyCase{u"A (B) C (D", u"A (B) C"},
                    TidyCase{u"(Acoustic Versi", u"(Acoustic Versi"},
                    TidyCase{u"Title ft.", u"Title"}, TidyCase{u"Title (feat.", u"Title"},
                    TidyCase{u"Title FEAT", u"Title"}, TidyCase{u"Title featuring", u"Title"},
                    TidyCase{u"Dr.", u"Dr"}, TidyCase{u"Vol. 2 -.", u"Vol. 2"},
                    TidyCase{u"Song (Live)", u"Song (Live)"},
                    TidyCase{u"Left) Right (", u"Left) Right"},
                    // Words that only start like the markers stay.
                    TidyCase{u"Hot Feathers", u"Hot Feathers"}, TidyCase{u"Left ft", u"Left ft"},
                    // Nothing of the body would be left: it stays.
                    TidyCase{u"- ", u"- "}, TidyCase{u"feat.", u"feat"},
                    TidyCase{u" feat.", u" feat"}, TidyCase{u"& (Live", u"& (Live"},
                    TidyCase{u"", u""}));

// «(Live 2003 at Wembley) …» cut to «(Live at We»: the group is closed at the end, so the lone
// number inside it goes back to its place.
TEST(CutBody, ClosesAGroupThatStartsTheBodyAndKeepsTheItemsPlaces) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 2003"_s, 6, 5});
    const CutChoices tidy{false, true};
    const QString cut = CutBody(u"(Live at Wembley) Bonus Tracks"_s, 11, tidy, true);
    EXPECT_EQ(cut, u"(Live at W)"_s);
    EXPECT_EQ(ReinsertEndItemsAfterTail(cut, QString(), ends), u"(Live 2003 at W)"_s);
    // Room left by the tidying takes the closing brackets without a cut.
    EXPECT_EQ(CutBody(u"([Live] [at Wembley) x"_s, 13, {true, true}), u"([Live] [at])"_s);
    // A character of two units is never split to make room.
    EXPECT_EQ(CutBody(u"(ab\U0001F600\U0001F600cd"_s, 6, tidy), u"(ab\U0001F600)"_s);
    EXPECT_EQ(CutBody(u"(ab\U0001F600\U0001F600cd"_s, 5, tidy), u"(ab)"_s);
}

// With end items left to carry the name, a body of nothing but what dangles goes.
TEST(TidyCutEnd, GivesUpABodyOfDanglingEndsOnlyWhenEndItemsRemain) {
    for (const char16_t* cut : {u" ", u" - ", u" feat.", u"feat"}) {
        EXPECT_EQ(TidyCutEnd(QString::fromUtf16(cut), true), QString())
            << QString::fromUtf16(cut).toStdString();
        EXPECT_FALSE(TidyCutEnd(QString::fromUtf16(cut), false).isEmpty());
    }
    EXPECT_EQ(TidyCutEnd(u"(Acoustic Versi"_s, true), u"(Acoustic Versi"_s);
    EXPECT_EQ(TidyCutEnd(u"- ((["_s, true), QString());
    EXPECT_EQ(TidyCutEnd(u"Song feat."_s, true), u"Song"_s);
}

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

TEST(ReinsertEndItems, PutsTheTailAfterTheBodyAndBeforeTheItemsAtTheEnd) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 1"_s, 3, 2});
    ends.Items().Add(EndItem{u" (a)"_s, 12, 4});
    ends.Items().Add(EndItem{u" (b)"_s, 3, 4});
    EXPECT_EQ(ReinsertEndItemsAfterTail(u"abcd"_s, u" (2)"_s, ends), u"ab (b) 1cd (2) (a)"_s);
    EXPECT_EQ(ReinsertEndItemsAfterTail(QString(), u"(2)"_s, ends), u"(2) 1 (a) (b)"_s);
    EXPECT_EQ(ReinsertEndItemsAfterTail(u"ab"_s, u" (2)"_s, EndItemsContainer()), u"ab (2)"_s);
}

// «abcdef (x) 12» cut to «abcde»: the lone number goes to the end, and the group's place,
// just past the body, falls inside it. The plain version keeps today's result.
TEST(ReinsertEndItems, NeverPutsAnItemInsideAnother) {
    EndItemsContainer ends;
    ends.NItems().Add(EndItem{u" 12"_s, 7, 3});
    ends.Items().Add(EndItem{u" (x)"_s, 7, 4});
    EXPECT_EQ(ReinsertEndItemsAfterTail(u"abcde"_s, QString(), ends), u"abcde 12 (x)"_s);
    EXPECT_EQ(ReinsertEndItemsAfterTail(u"abcde"_s, u" (2)"_s, ends), u"abcde (2) 12 (x)"_s);
    EXPECT_EQ(ReinsertEndItems(u"abcde"_s, ends), u"abcde  (x)12"_s);
    // Uncut, every item goes back to its place.
    EXPECT_EQ(ReinsertEndItemsAfterTail(u"abcdef"_s, QString(), ends), u"abcdef (x) 12"_s);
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

// The items put back one by one with QString's own insert, each at its place or, past the
// end, at the end: what ReinsertEndItems gives, kept here as the reference its buffer
// handling is checked against.
QString ReinsertedByInserts(QString body, const EndItemsContainer& ends) {
    for (const EndItems* items : {&ends.NItems(), &ends.Items()}) {
        for (const EndItem& item : *items)
            body.insert(std::min(std::max<qsizetype>(item.Start - 1, 0), body.size()), item.Text);
    }
    return body;
}

// Random bodies and items, the body shared with another string, alone in a buffer with room
// to spare or none, or starting past the front of its buffer: the result is the same, and a
// string sharing the body keeps its text.
TEST(ReinsertEndItems, GivesWhatInsertingTheItemsOneByOneGivesWhateverTheBodysBuffer) {
    std::mt19937 random(4114u);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    const QString units = u"ab (1)x"_s;
    const auto text = [&](int maxLength) {
        QString t;
        for (int k = below(maxLength + 1); k > 0; --k)
            t += units.at(below(static_cast<int>(units.size())));
        return t;
    };
    for (int i = 0; i < 5000; ++i) {
        EndItemsContainer ends;
        ends.Extension = below(2) == 0 ? QString() : u".mp3"_s;
        for (EndItems* items : {&ends.NItems(), &ends.Items()}) {
            for (int k = below(4); k > 0; --k) {
                const QString t = text(5);
                items->Add(EndItem{t, below(30) - 1, static_cast<int>(t.size())});
            }
        }
        const QString source = text(25);
        QString body;
        QString sharer;
        switch (below(4)) {
        case 0:
            body = source;
            sharer = body;
            break;
        case 1:
            body = QString(source.constData(), source.size());
            break;
        case 2:
            body.reserve(source.size() + 40);
            body = QString(source.constData(), source.size());
            body.reserve(source.size() + 40);
            break;
        default:
            body = u"front "_s + source;
            body.remove(0, 6);
            break;
        }
        const QString expected = ReinsertedByInserts(source, ends);
        ASSERT_EQ(ReinsertEndItems(std::move(body), ends), expected) << source.toStdString();
        if (!sharer.isNull()) {
            ASSERT_EQ(sharer, source);
        }
    }
}

// The extensions split off one name after another are often the same; each is the name's own
// text from its last point, and changing one where it stands changes no other.
TEST(SplitExtension, GivesEachNameItsOwnExtension) {
    std::mt19937 random(6226u);
    const std::array<QString, 5> names = {u"a.mp3"_s, u"b c.mp3"_s, u"d.MP3"_s, u"e"_s,
                                          u"f.tar.gz"_s};
    // An extension kept from an earlier name, and its text.
    QString held;
    QString heldText;
    for (int i = 0; i < 400; ++i) {
        const QString& name = names[std::uniform_int_distribution<size_t>(0, 4)(random)];
        const QString copy(name.constData(), name.size());
        EndItemsContainer ends;
        const QString body = SplitExtension(name, ends);
        const qsizetype dot = copy.lastIndexOf(u'.');
        ASSERT_EQ(body, dot < 0 ? copy : copy.left(dot));
        ASSERT_EQ(ends.Extension, dot < 0 ? QString() : copy.mid(dot));
        ASSERT_EQ(name, copy);
        if (i % 3 == 0) {
            held = ends.Extension;
            heldText = QString(held.constData(), held.size());
        } else if (!ends.Extension.isEmpty()) {
            ends.Extension[0] = u'!';
        }
        ASSERT_EQ(held, heldText);
    }
}

} // namespace
