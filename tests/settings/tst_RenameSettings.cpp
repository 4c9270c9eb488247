// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "settings/SettingsObserver.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// These tests pin down how the settings hold their character set and what a reset to the defaults
// does. The set is one object that GoodCharSet() hands out by reference and SetGoodCharSet()
// exchanges for another. SetDefaultConfig() loads the defaults into the settings it is given,
// leaves the folder, drive and restore file alone, and then calls the observer in Views, which
// RecordingViews stands in for here.
TEST(RenameSettingsTest, GoodCharSetIsOneSharedObject) {
    RenameSettings settings;
    CharSet& first = settings.GoodCharSet();
    EXPECT_EQ(first, CharSet{});
    first.ExcludeChars = QStringLiteral("x");
    EXPECT_EQ(&settings.GoodCharSet(), &first);
    EXPECT_EQ(settings.GoodCharSet().ExcludeChars, QStringLiteral("x"));

    auto replacement = std::make_shared<CharSet>();
    // From here on the settings hold another object, so `first` must not be used any more.
    settings.SetGoodCharSet(replacement);
    // The write comes after the hand-over: done before it, a setter that copied would pass as
    // well.
    replacement->Ascii = 1;
    EXPECT_EQ(settings.GoodCharSet().Ascii, 1) << "the setter keeps the object, not a copy";
}

// Records what the windows were asked to do, and what the settings held at that moment.
class RecordingViews : public SettingsObserver {
public:
    // Keeps a reference, so the settings must outlive this object.
    explicit RecordingViews(const RenameSettings& settings) : m_settings(settings) {}
    void ShowSettings() override {
        calls.push_back("ShowSettings");
        lengthSeen = m_settings.MaxLengthOfFileName;
    }
    void ShowCharSet() override { calls.push_back("ShowCharSet"); }

    std::vector<std::string> calls;
    // -1 tells "never called" apart from the 7 set before the reset and the 42 after it.
    int lengthSeen = -1;

private:
    const RenameSettings& m_settings;
};

// Each value that the reset must load starts out different from its default, such as 7 against 42
// or ChangeCase 4 against 1, so a field that the reset forgets fails its own check. A new setting
// needs a line in both halves.
TEST(SetDefaultConfigTest, LoadsDefaultsAndKeepsFolderDriveAndRestoreFile) {
    RenameSettings settings;
    settings.Drive = QStringLiteral("/");
    settings.Path = QStringLiteral("/music");
    settings.RestoreIniFileName = QStringLiteral("/music/restore.ini");
    settings.MaxLengthOfFileName = 7;
    settings.AffectedFiles = 2;
    settings.ChangeBracket = 0;
    settings.EndBracket = 1;
    settings.EndBrace = 1;
    settings.EndParentheses = 0;
    settings.EndNumbers = 0;
    settings.ChangeUnderscore = 0;
    settings.RemoveDoubleUnderscore = 1;
    settings.RemoveDoubleSpace = 0;
    settings.RemoveFunnyChars = 0;
    settings.ChangeCase = 4;
    settings.IfLongRemoveSpaces = 1;
    settings.RestoreFileNames = 1;
    settings.CutAtWordBoundary = settings.TidyCuts = 1;
    settings.NumberCollisions = settings.RealExtensions = 1;
    settings.GoodCharSet() = CharSet{false, QStringLiteral("abc"), QStringLiteral(","), 0, 0};
    RecordingViews views(settings);
    // Attached last, so the recorded calls come from the reset.
    settings.Views = &views;

    SetDefaultConfig(settings);

    EXPECT_EQ(settings.Drive, QStringLiteral("/"));
    EXPECT_EQ(settings.Path, QStringLiteral("/music"));
    EXPECT_EQ(settings.RestoreIniFileName, QStringLiteral("/music/restore.ini"));
    EXPECT_EQ(settings.MaxLengthOfFileName, 42);
    EXPECT_EQ(settings.AffectedFiles, 1);
    EXPECT_EQ(settings.ChangeBracket, 1);
    EXPECT_EQ(settings.EndBracket, 0);
    EXPECT_EQ(settings.EndBrace, 0);
    EXPECT_EQ(settings.EndParentheses, 1);
    EXPECT_EQ(settings.EndNumbers, 1);
    EXPECT_EQ(settings.ChangeUnderscore, 1);
    EXPECT_EQ(settings.RemoveDoubleUnderscore, 0);
    EXPECT_EQ(settings.RemoveDoubleSpace, 1);
    EXPECT_EQ(settings.RemoveFunnyChars, 1);
    EXPECT_EQ(settings.ChangeCase, 1);
    EXPECT_EQ(settings.IfLongRemoveSpaces, 0);
    EXPECT_EQ(settings.RestoreFileNames, 0);
    EXPECT_EQ(settings.CutAtWordBoundary, 0);
    EXPECT_EQ(settings.TidyCuts, 0);
    EXPECT_EQ(settings.NumberCollisions, 0);
    EXPECT_EQ(settings.RealExtensions, 0);
    EXPECT_EQ(settings.GoodCharSet(),
              (CharSet{true, DefaultIncludeRanges, DefaultExcludeRanges, 1, 1}));

    // Comparing the whole list checks the order too, and that neither call is made twice.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"ShowSettings", "ShowCharSet"}));
    EXPECT_EQ(views.lengthSeen, 42) << "the windows must see the settings already reset";
}

// Views is never set here, so the reset has to finish with no observer attached.
TEST(SetDefaultConfigTest, WorksWithoutWindows) {
    RenameSettings settings;
    SetDefaultConfig(settings);
    EXPECT_EQ(settings.MaxLengthOfFileName, 42);
}

} // namespace
