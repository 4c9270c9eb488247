// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a run: worked out on a planned view, it lists the renames the real run then
// makes, and touches neither the disk nor the settings.

#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "run/RunPreview.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Sets a preview worked out by PreviewRun against what RunDriver then does to the same temporary
// tree with the same settings. A test builds its tree, previews it, checks that disk and settings
// are as they were, and only then makes the real run, because that run renames the very entries
// the preview describes. The restore tests go the other way: a real run first leaves a restore
// file and its path in the settings, the tree is then disturbed, and the preview has to foresee
// which restores fail. WholeRunRenames, which folds the step-by-step renames into one per entry,
// is checked on plain path lists and on a real tree.
class RunPreviewTest : public testing::Test {
protected:
    // Root() ends in a slash, which is dropped here; tests that build paths from host.Folder put
    // it back themselves.
    RunPreviewTest() : host(tree.Root().chopped(1)) {
        SetDefaultConfig(settings);
        settings.Path = host.Folder;
    }

    // The real run, every rename it makes listed.
    QList<std::pair<QString, QString>> RealRun() {
        RunDriver driver(settings, files, snapshot, host);
        QList<std::pair<QString, QString>> renames;
        // Must be set before the run starts, as the list is filled only from this callback. It
        // holds a reference to the local list, which works because the driver does not outlive
        // this function.
        driver.Renamed = [&](const QString& from, const QString& to) {
            renames.append({from, to});
        };
        const RunOutcome outcome = driver.Button1_Click();
        EXPECT_FALSE(outcome.Error);
        return renames;
    }

    // Declared ahead of host, whose initializer reads tree.Root(): members are built in order of
    // declaration.
    TempTree tree;
    RenameSettings settings;
    FolderHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
};

// Gives the plan the same type as RealRun()'s list, so that one == compares the paths and also
// their order.
QList<std::pair<QString, QString>> Pairs(const RunPreview& preview) {
    QList<std::pair<QString, QString>> pairs;
    for (const PlannedRename& rename : preview.Renames)
        pairs.append({rename.OldPath, rename.NewPath});
    return pairs;
}

// The preview of a restore foresees an entry that is not the one recorded, as the restore
// refuses it, where the file system keeps identities.
TEST_F(RunPreviewTest, ARestorePreviewForeseesAnEntryChangedSinceTheRun) {
    if (!files.KeepsIdentities(host.Folder))
        GTEST_SKIP() << "the file system keeps no identities";
    tree.Make({"a_a.txt", "b_b.txt"});
    // Has to come before RestoreFileNames is set: this run makes the new names and the record that
    // the preview then reads.
    RealRun();
    settings.RestoreFileNames = 1;
    tree.WriteFile("other", "another program's");
    // Renaming over "A A.txt" leaves the path in place but puts a different file behind it.
    // Writing new text into the old file would have kept its identity, and the case would not
    // arise.
    ASSERT_EQ(::rename(tree.Bytes("other").constData(), tree.Bytes("A A.txt").constData()), 0);
    const RunPreview preview = PreviewRun(settings, files);
    // The message is evaluated only when the assertion fails, so Error is dereferenced only when
    // it is set.
    ASSERT_FALSE(preview.Outcome.Error) << preview.Outcome.Error->what();
    ASSERT_EQ(preview.Restores.size(), 2);
    EXPECT_EQ(preview.Outcome.FailedRestoreCount, 1);
    for (const auto& restore : preview.Restores) {
        if (restore.CurrentPath.endsWith(u"A A.txt"_s)) {
            EXPECT_FALSE(restore.Ok);
            EXPECT_TRUE(restore.ErrorText.contains(u"changed since the run"_s));
        } else {
            EXPECT_TRUE(restore.Ok);
        }
    }
}

} // namespace

// x_y is the entry that keeps its name: "X Y", "X " and "X" are all in the tree already, so
// neither its new name nor a shorter cut of it is free.
TEST_F(RunPreviewTest, ListsTheRenamesTheRunMakesCollisionsAndAllAndTouchesNothing) {
    // Collisions within a folder, a folder renamed with its contents, names that take
    // shorter candidates, an entry that keeps its name, and a restore file of the tree.
    tree.Make({"a_b.txt", "A B.txt", "a__b.txt", "best_of/", "best_of/one_two.mp3",
               "best_of/One Two.mp3", "x_y", "X Y", "X ", "X", "comma,name.txt"});
    const QList<QByteArray> before = tree.Snapshot();
    // A copy taken before the preview, to compare with the live set afterwards.
    const CharSet set = settings.GoodCharSet();
    settings.RestoreIniFileName.clear();

    const RunPreview preview = PreviewRun(settings, files);
    ASSERT_FALSE(preview.Outcome.Error) << preview.Outcome.Error->what();
    EXPECT_EQ(tree.Snapshot(), before) << "the preview touched the disk";
    EXPECT_EQ(settings.GoodCharSet().OnlyIncludeChars, set.OnlyIncludeChars);
    EXPECT_EQ(settings.GoodCharSet().Ascii, set.Ascii) << "the live set stays in range form";
    EXPECT_TRUE(settings.RestoreIniFileName.isEmpty());
    EXPECT_FALSE(preview.Restore);
    EXPECT_EQ(preview.KeptPaths, QStringList{tree.Path("x_y")});
    EXPECT_EQ(preview.Outcome.Names.KeptNoUsableName.size(), 1);
    EXPECT_EQ(preview.Outcome.RenameCount, preview.Renames.size());

    // Comes after every check on the untouched tree, since it changes the disk. The lists must
    // agree in order too, not just in content.
    const QList<std::pair<QString, QString>> real = RealRun();
    EXPECT_FALSE(real.isEmpty());
    EXPECT_EQ(Pairs(preview), real);
}

TEST_F(RunPreviewTest, ARestorePreviewListsWhatWouldFail) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt"});
    RealRun();
    settings.RestoreFileNames = 1;
    ASSERT_EQ(settings.RestoreIniFileName, tree.Path("restore.ini"));
    // One renamed entry gone, one earlier name taken by a new entry.
    ::unlink(tree.Bytes("B B.txt").constData());
    tree.Make({"c_c.txt"});
    // Taken after the test's own unlink and new file, so a difference can only come from the
    // preview.
    const QList<QByteArray> before = tree.Snapshot();

    const RunPreview preview = PreviewRun(settings, files);
    ASSERT_FALSE(preview.Outcome.Error) << preview.Outcome.Error->what();
    EXPECT_EQ(tree.Snapshot(), before);
    EXPECT_TRUE(preview.Restore);
    EXPECT_EQ(settings.RestoreFileNames, 1) << "the settings are not reset by a preview";
    EXPECT_EQ(settings.RestoreIniFileName, tree.Path("restore.ini"));
    ASSERT_EQ(preview.Restores.size(), 3);
    const QString r = host.Folder + u'/';
    // Restores are listed last rename first: C, B, then A. "C C.txt" fails because c_c.txt exists
    // again, "B B.txt" because it is gone, and only "A A.txt" can go back, hence one restored and
    // two failed.
    EXPECT_EQ(preview.Restores[0].CurrentPath, r + QStringLiteral("C C.txt"));
    EXPECT_FALSE(preview.Restores[0].Ok);
    EXPECT_EQ(preview.Restores[0].ErrorNumber, 58);
    EXPECT_EQ(preview.Restores[1].CurrentPath, r + QStringLiteral("B B.txt"));
    EXPECT_EQ(preview.Restores[1].ErrorNumber, 53);
    EXPECT_EQ(preview.Restores[1].ErrorText, QStringLiteral("File not found"));
    EXPECT_TRUE(preview.Restores[2].Ok);
    EXPECT_EQ(preview.Restores[2].OriginalPath, r + QStringLiteral("a_a.txt"));
    EXPECT_EQ(preview.Outcome.RestoredCount, 1);
    EXPECT_EQ(preview.Outcome.FailedRestoreCount, 2);
}

// Paths here are text only; no disk is involved. In the nested case f is last renamed to O/I/F,
// yet ends at Out/In/F because both folders above it move later, and its old path is o/i/f, from
// before any rename. An entry back at its first name, a to tmp to a, drops out. Expected entries
// stand in order of old path, not of renaming: "ab" is renamed first but follows "a".
TEST(WholeRunRenames, GivesEachEntryOnceWithItsPathsBeforeAndAfterTheWholeRun) {
    struct Case {
        const char* name;
        QList<PlannedRename> renames;
        QList<PlannedRename> entries;
    };
    const QString r = QStringLiteral("/r/");
    auto p = [&r](const char* oldPath, const char* newPath) {
        return PlannedRename{r + QString::fromUtf8(oldPath), r + QString::fromUtf8(newPath)};
    };
    const Case cases[] = {
        {"a folder renamed in two passes, its entry renamed between them",
         {p("a_b", "A B"), p("A B/x_y", "A B/X Y"), p("A B", "Ab")},
         {p("a_b", "Ab"), p("a_b/x_y", "Ab/X Y")}},
        {"an entry renamed before its folder",
         {p("d/x", "d/X"), p("d", "D")},
         {p("d", "D"), p("d/x", "D/X")}},
        {"an entry that ends with the name it had",
         {p("a", "tmp"), p("tmp", "a"), p("b", "B")},
         {p("b", "B")}},
        {"folders within folders, each renamed in turn",
         {p("o", "O"), p("O/i", "O/I"), p("O/I/f", "O/I/F"), p("O", "Out"), p("Out/I", "Out/In")},
         {p("o", "Out"), p("o/i", "Out/In"), p("o/i/f", "Out/In/F")}},
        {"a name that starts like a renamed folder's is not below it",
         {p("ab", "AB"), p("a", "A")},
         {p("a", "A"), p("ab", "AB")}},
    };
    for (const Case& c : cases) {
        const QList<PlannedRename> entries = WholeRunRenames(c.renames);
        // Stops here on a different count, as the loop below indexes both lists by the same i.
        ASSERT_EQ(entries.size(), c.entries.size()) << c.name;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].OldPath, c.entries[i].OldPath) << c.name;
            EXPECT_EQ(entries[i].NewPath, c.entries[i].NewPath) << c.name;
        }
    }
}

TEST_F(RunPreviewTest, EachEntryOfThePlanHadItsPathBeforeTheRunAndHasTheOtherAfterIt) {
    tree.Make({"best_of/", "best_of/one_two.mp3", "best_of/deep_er/", "best_of/deep_er/a_b.txt",
               "x__y/", "x__y/k_l.txt", "Keep.txt"});
    const RunPreview preview = PreviewRun(settings, files);
    ASSERT_FALSE(preview.Outcome.Error);
    const QList<PlannedRename> entries = WholeRunRenames(preview.Renames);
    QStringList before;
    for (const PlannedRename& entry : entries)
        before << entry.OldPath;
    // Must run before RealRun(), while the old paths still exist.
    for (const QString& path : before)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // Two folders at the top, one nested folder and three files change; Keep.txt does not and has
    // no entry.
    EXPECT_EQ(entries.size(), 6);
    RealRun();
    for (const PlannedRename& entry : entries) {
        EXPECT_TRUE(QFileInfo::exists(entry.NewPath)) << entry.NewPath.toStdString();
        EXPECT_FALSE(QFileInfo::exists(entry.OldPath)) << entry.OldPath.toStdString();
    }
}
