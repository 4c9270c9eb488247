// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "charset/CharSet.h"
#include "settings/CharSetSnapshot.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a literal list and the range form it must be written in.
struct ToRangesCase {
    const char16_t* chars;
    const char16_t* ranges;
};

class CharsToAsciiRangesTest : public testing::TestWithParam<ToRangesCase> {};

TEST_P(CharsToAsciiRangesTest, WritesNormalRangeForm) {
    EXPECT_EQ(CharsToAsciiRanges(QString::fromUtf16(GetParam().chars)),
              QString::fromUtf16(GetParam().ranges));
}

// Codes come out sorted and without duplicates, whatever the order typed: CBA gives 65-67; and AAB
// gives 65-66;. Two neighbours are enough for a hyphen, codes that do not touch stand alone, and
// the last entry has its semicolon too.
INSTANTIATE_TEST_SUITE_P(
    Examples, CharsToAsciiRangesTest,
    testing::Values(ToRangesCase{u"", u""}, ToRangesCase{u"A", u"65;"},
                    ToRangesCase{u"AB", u"65-66;"}, ToRangesCase{u"AAB", u"65-66;"},
                    ToRangesCase{u"ABC", u"65-67;"}, ToRangesCase{u"CBA", u"65-67;"},
                    ToRangesCase{u"AABC", u"65-67;"}, ToRangesCase{u"A C", u"32;65;67;"},
                    // Control characters keep their code in range form.
                    ToRangesCase{u"\tA", u"9;65;"},
                    // Windows-1252: the euro sign is 128, é is 233.
                    ToRangesCase{u"\u20ACé", u"128;233;"},
                    // A character outside the code page has no code and is left out.
                    ToRangesCase{u"A\u4E2DB", u"65-66;"}, ToRangesCase{u"\U0001F600", u""}));

// ignoreCase goes to the reader itself: when it is 1, letters are folded to upper case while the
// list is read.
struct ToCharsCase {
    const char16_t* ranges;
    qint16 ignoreCase;
    const char16_t* chars;
};

class AsciiRangesToCharsTest : public testing::TestWithParam<ToCharsCase> {};

TEST_P(AsciiRangesToCharsTest, ReadsRangeForm) {
    EXPECT_EQ(AsciiRangesToChars(QString::fromUtf16(GetParam().ranges), GetParam().ignoreCase),
              QString::fromUtf16(GetParam().chars))
        << "ranges: " << QString::fromUtf16(GetParam().ranges).toStdString();
}

// An empty field empties the whole list: 65;;66; gives nothing, not AB. A number that reads well
// but is above 255 is only skipped, so 300;65; still gives A. A range running backwards, 70-65;,
// holds nothing, and in 60-62-66; the last pair counts, 62 to 66. Control codes such as 9 are
// dropped here although the other direction writes them, so a tab does not survive the way there
// and back.
INSTANTIATE_TEST_SUITE_P(
    Examples, AsciiRangesToCharsTest,
    testing::Values(
        ToCharsCase{u"65-67;", 0, u"ABC"}, ToCharsCase{u"65-67", 0, u"ABC"},
        ToCharsCase{u"67;65;66;65;", 0, u"ABC"}, ToCharsCase{u"65-;", 0, u"A"},
        ToCharsCase{u"70-65;", 0, u""}, ToCharsCase{u"9;10;127;", 0, u""},
        ToCharsCase{u"300;65;", 0, u"A"}, ToCharsCase{u"1000;125;", 0, u"}"},
        ToCharsCase{u"1;;2;", 0, u""}, ToCharsCase{u"65;;66;", 0, u""},
        ToCharsCase{u"99999;", 0, u""}, ToCharsCase{u"32768;", 0, u""},
        ToCharsCase{u"32767;65;", 0, u"A"}, ToCharsCase{u"1-2-3;", 0, u""},
        ToCharsCase{u"60-62-66;", 0, u">?@AB"}, ToCharsCase{u"5;65", 0, u"A"},
        ToCharsCase{u"", 0, u""}, ToCharsCase{u"5--6;", 0, u""}, ToCharsCase{u"65;-66;", 0, u""},
        ToCharsCase{u"97-99;", 1, u"ABC"}, ToCharsCase{u"97-99;", 0, u"abc"},
        ToCharsCase{u"65;97;", 1, u"A"}, ToCharsCase{u"65;97;", 0, u"Aa"},
        // No start offset after a folded letter: B, C and D stay.
        ToCharsCase{u"97;98-100;", 1, u"ABCD"}, ToCharsCase{u"97;123-125;", 1, u"A{|}"},
        // Separators at the start are dropped, the digits after them kept.
        ToCharsCase{u";65;", 0, u"A"}, ToCharsCase{u";-65;", 0, u"A"},
        ToCharsCase{u"-33;", 0, u"!"}, ToCharsCase{u";", 0, u""}, ToCharsCase{u"-", 0, u""},
        // Digits only: blanks and signs make the whole list unreadable.
        ToCharsCase{u" 65;", 0, u""}, ToCharsCase{u"65 ;", 0, u""}, ToCharsCase{u"+65;", 0, u""},
        ToCharsCase{u"6a;", 0, u""},
        // Codes 128..159 are the code page's characters, unassigned ones its C1 controls.
        ToCharsCase{u"128-130;", 0, u"\u20AC\u0081\u201A"}, ToCharsCase{u"233;", 0, u"é"}));

// Both values are tried because folding turns 97 into 65: a default list that named lower-case
// letters would come back changed when ignoreCase is 1.
TEST(CharSetRoundTrip, DefaultListsSurviveLiteralFormAndBack) {
    for (qint16 ignoreCase : {0, 1}) {
        EXPECT_EQ(CharsToAsciiRanges(AsciiRangesToChars(DefaultIncludeRanges, ignoreCase)),
                  DefaultIncludeRanges);
        EXPECT_EQ(CharsToAsciiRanges(AsciiRangesToChars(DefaultExcludeRanges, ignoreCase)),
                  DefaultExcludeRanges);
    }
}

// Code 128 is the euro sign U+20AC, so U+0080 itself has no code and gives -1. An unassigned code
// such as 129 maps to the control U+0081 and must still come back as 129.
TEST(CharSetRoundTrip, EveryCodeOfTheCodePageMapsBack) {
    for (int code = 0; code <= 255; ++code) {
        const QChar c = CodeToChar(code);
        EXPECT_EQ(CharToCode(c), code) << code;
    }
    EXPECT_EQ(CharToCode(QChar(0x0080)), -1);
    EXPECT_EQ(CharToCode(QChar(0x4E2D)), -1);
}

// Each call builds a fresh set, so a test can compare the settings with a second one that nothing
// has touched.
CharSet AnotherSet() {
    CharSet set;
    set.OnlyInclude = true;
    set.OnlyIncludeChars = QStringLiteral("65-67;");
    set.ExcludeChars = QStringLiteral("44;");
    set.IgnoreCase = 1;
    set.Ascii = 1;
    return set;
}

TEST(CharSetSnapshotTest, RestoreGivesBackEveryFieldOfTheCopy) {
    RenameSettings settings;
    settings.GoodCharSet() = AnotherSet();
    // AnotherSet gives true. It is turned off here so that setting it to true further down is a
    // real change for the restore to undo.
    settings.GoodCharSet().OnlyInclude = false;

    CharSetSnapshot snapshot;
    snapshot.SaveCharSet(settings);
    // Copied by value, while live below is a reference into the settings: the edits reach the
    // settings and leave this yardstick alone.
    CharSet saved = settings.GoodCharSet();

    CharSet& live = settings.GoodCharSet();
    live.OnlyInclude = true;
    live.OnlyIncludeChars = QStringLiteral("xyz");
    live.ExcludeChars = QString();
    live.IgnoreCase = 0;
    live.Ascii = 0;
    ASSERT_EQ(*snapshot.Saved(), saved) << "the snapshot must be a copy";

    snapshot.RestoreCharSet(settings);
    EXPECT_EQ(settings.GoodCharSet(), saved);
    // Read on its own, so that this field does not hang on what the equality operator compares.
    EXPECT_FALSE(settings.GoodCharSet().OnlyInclude);

    // The snapshot stays and can be restored again.
    settings.GoodCharSet().Ascii = 0;
    snapshot.RestoreCharSet(settings);
    EXPECT_EQ(settings.GoodCharSet(), saved);
}

TEST(CharSetSnapshotTest, RestoreWithoutSnapshotChangesNothing) {
    RenameSettings settings;
    settings.GoodCharSet() = AnotherSet();
    // SaveCharSet was not called on this snapshot, so it has no set to give back and must not
    // overwrite the settings with an empty one.
    CharSetSnapshot().RestoreCharSet(settings);
    EXPECT_EQ(settings.GoodCharSet(), AnotherSet());
}

} // namespace
