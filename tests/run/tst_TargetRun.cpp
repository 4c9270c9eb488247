// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs for a target on fixture trees: the validity check with its candidates passed
// over, case twins among siblings, the whole-path limit, transliteration and the summary.

#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "platform/LinuxFileSystem.h"
#include "run/ProposeName.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Whole rename runs are played on real temporary trees and judged by the names left on disk and by
// the summary in RunOutcome. A test makes its entries, changes the settings it is about, calls
// Start, and compares Entries with the expected list. The fixture's settings begin as the
// defaults, with Path on the tree. Settings have to be changed before Start, which hands them to a
// new RunDriver. The transliteration test calls ProposeName directly instead, and the test of
// seven levels builds its own tree, settings and host for each target.
class TargetRunTest : public testing::Test {
protected:
    // The root ends in "/", which is cut off for the host and the path. The host can be built from
    // the tree only because tree is declared before it: members are initialised in the order of
    // declaration.
    TargetRunTest() : host(tree.Root().chopped(1)) {
        SetDefaultConfig(settings);
        settings.Path = host.Folder;
    }

    // A test may call this again after changing settings; the second run then works on the names
    // the first one left. The text of the error is read only when the check fails, that is, when
    // there is an error to read.
    RunOutcome Start() {
        RunDriver driver(settings, files, snapshot, host);
        RunOutcome outcome = driver.Button1_Click();
        EXPECT_FALSE(outcome.Error) << outcome.Error->what();
        return outcome;
    }

    // The entries but the restore file.
    QStringList Entries() const {
        QStringList entries = tree.Entries();
        // Entries are paths relative to the root, so only a restore.ini directly in the root is
        // removed.
        entries.removeAll(u"restore.ini"_s);
        return entries;
    }

    // The root is cut off by its length without comparing, so the paths have to be full ones below
    // this tree. Their order is kept.
    QStringList Relative(const QStringList& paths) const {
        QStringList relative;
        for (const QString& path : paths)
            relative << path.mid(tree.Root().size());
        return relative;
    }

    TempTree tree;
    RenameSettings settings;
    FolderHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
};

// The default filter drops é, à and the long dash, and the spaces left around the dash become one.
// "a.txt" and "A.txt" may both stay, as case twins are no fault unless asked for.
TEST_F(TargetRunTest, DefaultsKeepTodaysNames) {
    tree.Make({"CON.txt", "Beyoncé – Déjà Vu.mp3", "a.txt", "A.txt"});
    Start();
    EXPECT_EQ(Entries(),
              (QStringList{u"A.txt"_s, u"Beyonc Dj Vu.mp3"_s, u"Con.txt"_s, u"a.txt"_s}));
}

// Cyrillic and CJK letters survive and Cyrillic ones are capitalised too. What Windows refuses is
// mended: "what?.txt" loses its question mark, "trail. " its ending, and "aux" gains an
// underscore.
TEST_F(TargetRunTest, FatPresetKeepsLettersAndMendsWhatWindowsRefuses) {
    tree.Make({"CON.txt", "Beyoncé – Déjà Vu.mp3", "Медный всадник/", "Медный всадник/01 - ы.mp3",
               "東京.txt", "what?.txt", "trail. ", "aux"});
    ApplyTargetPreset(settings, Fat);
    const RunOutcome outcome = Start();
    EXPECT_EQ(Entries(), (QStringList{u"Aux_"_s, u"Beyoncé – Déjà Vu.mp3"_s, u"CON_.txt"_s,
                                      u"Trail"_s, u"What.txt"_s, u"Медный Всадник/"_s,
                                      u"Медный Всадник/01 - Ы.mp3"_s, u"東京.txt"_s}));
    EXPECT_TRUE(outcome.Names.IsEmpty()) << outcome.Names.StillInvalid.join(u", "_s).toStdString();
}

// The candidates after a collision go through the check too: "Conx.txt" is taken, and the
// next candidate "Con.txt" is a device name, so the one after it is tried.
TEST_F(TargetRunTest, AnInvalidCandidateIsPassedOverLikeATakenName) {
    // "CONX.txt" first wants "Conx.txt"; each further candidate loses one more letter of the body:
    // "Con.txt", then "Co.txt".
    tree.Make({"Conx.txt", "CONX.txt"});
    settings.WindowsSafeNames = 1;
    Start();
    EXPECT_EQ(Entries(), (QStringList{u"Co.txt"_s, u"Conx.txt"_s}));
}

// The same tree as above with only the check left off, so the different result comes from the
// check alone.
TEST_F(TargetRunTest, WithoutTheCheckTheDeviceNameIsTaken) {
    tree.Make({"Conx.txt", "CONX.txt"});
    Start();
    EXPECT_EQ(Entries(), (QStringList{u"Con.txt"_s, u"Conx.txt"_s}));
}

// "song title.mp3" clashes with "Song Title.mp3" beside it and gives up one letter of its body.
// Its namesake inside "other/" has no such sibling and stays.
TEST_F(TargetRunTest, TheLaterCaseTwinGetsTheNextCandidate) {
    tree.Make({"Song Title.mp3", "song title.mp3", "other/", "other/song title.mp3"});
    settings.ChangeCase = 5;
    settings.CaseInsensitiveNames = 1;
    const RunOutcome outcome = Start();
    EXPECT_EQ(Entries(), (QStringList{u"Song Title.mp3"_s, u"other/"_s, u"other/song title.mp3"_s,
                                      u"song titl.mp3"_s}))
        << "a name in another folder is no twin";
    EXPECT_TRUE(outcome.Names.IsEmpty());
}

TEST_F(TargetRunTest, WithoutTheOptionCaseTwinsStay) {
    tree.Make({"Song Title.mp3", "song title.mp3"});
    settings.ChangeCase = 5;
    Start();
    EXPECT_EQ(Entries(), (QStringList{u"Song Title.mp3"_s, u"song title.mp3"_s}));
}

// The limit counts from the root of the tree, not from that of the disk. Of the 14 units left, "
// (live)" takes 7 and ".mp3" takes 4, so 3 remain for the body: "Lon". "Short.mp3" is within the
// limit and stays.
TEST_F(TargetRunTest, TheWholePathLimitFitsTheDeepestNamesWithTheirEndItems) {
    tree.Make({"Album/", "Album/Disc/", "Album/Disc/Long Song (live).mp3", "Short.mp3"});
    settings.ChangeCase = 5;
    settings.MaxPathLength = 25;
    const RunOutcome outcome = Start();
    // "Album/Disc/" is 11 units, leaving 14 for the file: its end item and extension whole.
    EXPECT_EQ(Entries(), (QStringList{u"Album/"_s, u"Album/Disc/"_s, u"Album/Disc/Lon (live).mp3"_s,
                                      u"Short.mp3"_s}));
    EXPECT_TRUE(outcome.Names.IsEmpty());
}

// One entry can stand in several lists. ".verylongext" alone is 12 units against a maximum of 8,
// so that name is both kept and still too long. "x.txt" is the twin of "X.txt" and has a body of
// one letter, so no shorter candidate is left; it is kept and still invalid.
TEST_F(TargetRunTest, TheSummaryNamesWhatTheRunCouldNotDo) {
    // The extension alone is longer than the maximum: cutting the body away would leave a
    // hidden name, so the entry keeps its own.
    tree.Make({"x.txt", "X.txt", "Song.verylongext", "NUL"});
    settings.ChangeCase = 5;
    settings.MaxLengthOfFileName = 8;
    settings.CaseInsensitiveNames = 1;
    const RunOutcome outcome = Start();
    EXPECT_EQ(Relative(outcome.Names.KeptNoUsableName),
              (QStringList{u"Song.verylongext"_s, u"x.txt"_s}));
    EXPECT_EQ(Relative(outcome.Names.StillTooLong), QStringList{u"Song.verylongext"_s});
    EXPECT_EQ(Relative(outcome.Names.StillInvalid), QStringList{u"x.txt"_s})
        << "NUL is no fault while names are not checked for Windows";
    // The second run starts from the tree of the first, with the check now on: NUL is renamed,
    // while "x.txt" still has no way out.
    settings.WindowsSafeNames = 1;
    const RunOutcome checked = Start();
    EXPECT_EQ(Relative(checked.Names.StillInvalid), QStringList{u"x.txt"_s}) << "NUL became NUL_";
    EXPECT_TRUE(tree.Exists("NUL_"));
}

// Were the filter first, é would be gone before it could become e, as in "Beyonc Dj Vu.mp3" of the
// default run. No files are needed, since ProposeName works on the name alone.
TEST_F(TargetRunTest, TransliterationComesBeforeTheFilter) {
    RenameSettings s;
    SetDefaultConfig(s);
    RangesToChars(s.GoodCharSet());
    s.Transliterate = 1;
    EXPECT_EQ(ProposeName(u"Beyoncé – Déjà Vu.mp3"_s, s).NewName, u"Beyonce - Deja Vu.mp3"_s);
    EXPECT_EQ(ProposeName(u"03 - Воскресение.mp3"_s, s).NewName, u"03 - Voskresenie.mp3"_s);
    EXPECT_EQ(ProposeName(u"Straße (Live).MP3"_s, s).NewName, u"Strasse (live).mp3"_s);
    // With no files affected even the transliteration is skipped, though it is still switched on.
    s.AffectedFiles = 0;
    EXPECT_EQ(ProposeName(u"Straße.mp3"_s, s).NewName, u"Straße.mp3"_s)
        << "no rule applies to no files";
}

} // namespace

namespace {

// The lengths of the components of every path of the tree, deepest path last.
qsizetype LongestPath(const QStringList& entries) {
    qsizetype longest = 0;
    // The "/" at the end only marks a folder and is not counted: "Album/" has 5 units. An empty
    // list gives 0.
    for (const QString& entry : entries)
        longest = std::max(longest, entry.endsWith(u'/') ? entry.size() - 1 : entry.size());
    return longest;
}

TEST_F(TargetRunTest, TheWholePathLimitShortensTheLongestFoldersFirst) {
    // 50 + 18 + 47 + 36 units and three separators: 154, over 100 by 54.
    tree.Make({"The First Folder Of Many Long Names Here And Th/",
               "The First Folder Of Many Long Names Here And Th/Second Folder Name/",
               "The First Folder Of Many Long Names Here And Th/Second Folder Name/"
               "Third Folder Name Which Is Also Rather Long/",
               "The First Folder Of Many Long Names Here And Th/Second Folder Name/"
               "Third Folder Name Which Is Also Rather Long/A Song Title That Is Long.mp3"});
    settings.ChangeCase = 5;
    settings.MaxPathLength = 100;
    settings.CutAtWordBoundary = settings.TidyCuts = settings.NumberCollisions = 1;
    settings.RealExtensions = 1;
    const RunOutcome outcome = Start();
    const QStringList entries = Entries();
    EXPECT_LE(LongestPath(entries), 100) << entries.join(u"\n"_s).toStdString();
    EXPECT_TRUE(outcome.Names.IsEmpty()) << outcome.Names.StillTooLong.join(u", "_s).toStdString();
    // The short folder keeps its name; the long ones are cut at words.
    ASSERT_EQ(entries.size(), 4);
    // The entries form a single chain, each folder before what it holds, so index 1 is the second
    // level and the last entry is the song. The slashes on both sides prove that the name was not
    // cut. The count is asserted first because a shorter list would make the indexes invalid.
    EXPECT_TRUE(entries[1].contains(u"/Second Folder Name/"_s)) << entries[1].toStdString();
    EXPECT_TRUE(entries[0].startsWith(u"The First Folder"_s));
    EXPECT_TRUE(entries.back().endsWith(u".mp3"_s));
}

// Each folder name has 53 units, within the name limits of both presets, so it is the path as a
// whole that is tested: 7 times 54 with the slashes, plus 42 for the file, makes 420 units.
TEST_F(TargetRunTest, SevenLevelsOfLongFoldersFitNtfsAndJoliet) {
    for (const qint16 target : {qint16(Ntfs), qint16(Joliet)}) {
        // A new tree for each target, since the run renames it and the next target needs the long
        // names again.
        TempTree deep;
        QByteArray path;
        for (int level = 1; level <= 7; ++level) {
            path += "Level " + QByteArray::number(level) +
                    " of a folder tree with rather long names in it/";
            // Made level by level, so that each parent exists before its child.
            deep.MakeFolder(path);
        }
        deep.MakeFile(path + "The Last Song Of The Album (Live 1999).mp3");
        RenameSettings s;
        SetDefaultConfig(s);
        ApplyTargetPreset(s, target);
        FolderHost deepHost(deep.Root().chopped(1));
        s.Path = deepHost.Folder;
        RunDriver driver(s, files, snapshot, deepHost);
        const RunOutcome outcome = driver.Button1_Click();
        ASSERT_FALSE(outcome.Error);
        QStringList entries = deep.Entries();
        entries.removeAll(u"restore.ini"_s);
        EXPECT_LE(LongestPath(entries), PresetOf(target).MaxPathLength)
            << entries.join(u"\n"_s).toStdString();
        EXPECT_TRUE(outcome.Names.IsEmpty());
        // The end item and the extension have to survive however much the rest of the path is cut.
        EXPECT_TRUE(entries.back().endsWith(u"(Live 1999).mp3"_s)) << entries.back().toStdString();
    }
}

// The default filter would leave nothing of "北京" and only the digit of "東京 2", so both keep their
// names and are reported. "2021.txt" had no letters to lose and is therefore not listed.
TEST_F(TargetRunTest, ANameThatWouldLoseEveryLetterKeepsItsOwn) {
    tree.Make({"北京.txt", "東京 2.txt", "2021.txt"});
    settings.NumberCollisions = 1;
    const RunOutcome outcome = Start();
    EXPECT_EQ(Entries(), (QStringList{u"2021.txt"_s, u"北京.txt"_s, u"東京 2.txt"_s}));
    EXPECT_EQ(Relative(outcome.Names.KeptNoUsableName),
              (QStringList{u"北京.txt"_s, u"東京 2.txt"_s}));
}

} // namespace
