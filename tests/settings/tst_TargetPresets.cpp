// SPDX-License-Identifier: GPL-3.0-or-later
// The target presets: what each sets, and when the settings stop matching it.

#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "charset/FunnyFilter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Checks the target presets against settings fresh from SetDefaultConfig(), which Defaults()
// builds anew at each call so that no test sees another's changes. ApplyTargetPreset() writes a
// target's values into the settings, and MatchesTargetPreset() tells whether they still hold.
// Where a test filters a text, RangesToChars() first turns the preset's character lists from
// ranges into the characters themselves, which FilterFunnyChars() then works with.
RenameSettings Defaults() {
    RenameSettings s;
    SetDefaultConfig(s);
    return s;
}

TEST(TargetPresetsTest, DefaultConfigIsCustomWithEveryNewOptionOff) {
    RenameSettings s = Defaults();
    // Gives the reset something to undo: Fat sets the length to 255 and both WindowsSafeNames and
    // CaseInsensitiveNames to 1.
    ApplyTargetPreset(s, Fat);
    SetDefaultConfig(s);
    EXPECT_EQ(s.Target, Custom);
    EXPECT_EQ(s.Transliterate, 0);
    EXPECT_EQ(s.WindowsSafeNames, 0);
    EXPECT_EQ(s.CaseInsensitiveNames, 0);
    EXPECT_EQ(s.MaxPathLength, 0);
    EXPECT_EQ(s.MaxLengthOfFileName, 42);
}

TEST(TargetPresetsTest, ChoosingCustomChangesNothing) {
    RenameSettings s = Defaults();
    // 17 is neither the default 42 nor a length of any preset in the table below, so a value
    // loaded by mistake would show.
    s.MaxLengthOfFileName = 17;
    ApplyTargetPreset(s, Custom);
    EXPECT_EQ(s.MaxLengthOfFileName, 17);
    EXPECT_EQ(s.GoodCharSet(), Defaults().GoodCharSet());
}

TEST(TargetPresetsTest, EachPresetSetsItsValues) {
    const struct {
        TargetKind target;
        qint16 maxLength, maxPath, transliterate;
        const char* cliName;
    } table[] = {{Fat, 255, 0, 0, "fat"},
                 {Ntfs, 255, 260, 0, "ntfs"},
                 {Joliet, 64, 255, 0, "joliet"},
                 {Iso9660, 31, 0, 1, "iso9660"},
                 {Car, 32, 0, 1, "car"}};
    for (const auto& row : table) {
        RenameSettings s = Defaults();
        // Both are 1 by default; cleared here, they can only be 1 again below if the preset sets
        // them.
        s.AffectedFiles = 0;
        s.RemoveFunnyChars = 0;
        ApplyTargetPreset(s, row.target);
        EXPECT_EQ(s.Target, row.target);
        EXPECT_EQ(s.MaxLengthOfFileName, row.maxLength) << row.cliName;
        EXPECT_EQ(s.MaxPathLength, row.maxPath) << row.cliName;
        EXPECT_EQ(s.Transliterate, row.transliterate) << row.cliName;
        EXPECT_EQ(s.WindowsSafeNames, 1) << row.cliName;
        EXPECT_EQ(s.CaseInsensitiveNames, 1) << row.cliName;
        EXPECT_EQ(s.AffectedFiles, 1) << "the rules apply, or the set does nothing";
        EXPECT_EQ(s.RemoveFunnyChars, 1);
        EXPECT_TRUE(MatchesTargetPreset(s, row.target)) << row.cliName;
        EXPECT_EQ(TargetOfCliName(QString::fromLatin1(row.cliName)), row.target);
    }
    // A name that merely contains a known one, as "vfat" contains "fat", is not accepted.
    EXPECT_EQ(TargetOfCliName(u"vfat"_s), -1);
}

// The Unicode targets keep every letter of every script and remove only what they forbid.
TEST(TargetPresetsTest, UnicodeTargetsKeepLettersOfAnyScript) {
    for (TargetKind target : {Fat, Ntfs, Joliet}) {
        RenameSettings s = Defaults();
        ApplyTargetPreset(s, target);
        RangesToChars(s.GoodCharSet());
        EXPECT_EQ(FilterFunnyChars(u"Медный всадник 東京 Beyoncé"_s, s.GoodCharSet()),
                  u"Медный всадник 東京 Beyoncé"_s);
        EXPECT_EQ(FilterFunnyChars(u"a*b/c:d?e\\f"_s, s.GoodCharSet()), u"abcdef"_s);
    }
    RenameSettings fat = Defaults();
    ApplyTargetPreset(fat, Fat);
    RangesToChars(fat.GoodCharSet());
    // The quote, both angle brackets and the bar go, while the comma and the semicolon stay.
    EXPECT_EQ(FilterFunnyChars(u"a\"b<c>d|e,f;g"_s, fat.GoodCharSet()), u"abcde,f;g"_s);
}

TEST(TargetPresetsTest, AsciiTargetsKeepOnlyTheirCharacters) {
    RenameSettings car = Defaults();
    ApplyTargetPreset(car, Car);
    RangesToChars(car.GoodCharSet());
    // Only é and ? are removed; the space before them stays, which leaves "[x] .mp3".
    EXPECT_EQ(FilterFunnyChars(u"Song, Part 1; b+c=d [x] é?.mp3"_s, car.GoodCharSet()),
              u"Song, Part 1; b+c=d [x] .mp3"_s);
    RenameSettings iso = Defaults();
    ApplyTargetPreset(iso, Iso9660);
    RangesToChars(iso.GoodCharSet());
    // This set is narrower than Car's: the comma and the plus go as well, so "2, b+c" becomes "2
    // bc".
    EXPECT_EQ(FilterFunnyChars(u"MY_SONG (LIVE) - 2, b+c.MP3"_s, iso.GoodCharSet()),
              u"MY_SONG (LIVE) - 2 bc.MP3"_s);
}

// Each change moves one value away from what Ntfs sets, such as the length from 255 to 100 or the
// path limit from 260 to 0. A value added to the presets needs its own entry here.
TEST(TargetPresetsTest, ChangingAnyValueOfThePresetLeavesIt) {
    const std::function<void(RenameSettings&)> changes[] = {
        [](RenameSettings& s) { s.MaxLengthOfFileName = 100; },
        [](RenameSettings& s) { s.MaxPathLength = 0; },
        [](RenameSettings& s) { s.Transliterate = 1; },
        [](RenameSettings& s) { s.WindowsSafeNames = 0; },
        [](RenameSettings& s) { s.CaseInsensitiveNames = 0; },
        [](RenameSettings& s) { s.RemoveFunnyChars = 0; },
        [](RenameSettings& s) { s.AffectedFiles = 0; },
        [](RenameSettings& s) { s.GoodCharSet().OnlyInclude = true; },
        [](RenameSettings& s) { s.GoodCharSet().ExcludeChars = u"42;"_s; },
    };
    for (const auto& change : changes) {
        // Starts afresh for every change, so that a mismatch is due to that change alone.
        RenameSettings s = Defaults();
        ApplyTargetPreset(s, Ntfs);
        change(s);
        EXPECT_FALSE(MatchesTargetPreset(s, Ntfs));
    }
    // The same set written as the characters themselves is still the preset's.
    RenameSettings s = Defaults();
    ApplyTargetPreset(s, Ntfs);
    // Rewrites the lists in place, so the match has to compare the characters they stand for and
    // not their text.
    RangesToChars(s.GoodCharSet());
    EXPECT_TRUE(MatchesTargetPreset(s, Ntfs));
}

} // namespace
