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

#include <gtest/gtest.h>

namespace {

class RunPreviewTest : public testing::Test {
protected:
    RunPreviewTest() : host(tree.Root().chopped(1)) {
        SetDefaultConfig(settings);
        settings.Path = host.Folder;
    }

    // The real run, every rename it makes listed.
    QList<std::pair<QString, QString>> RealRun() {
        RunDriver driver(settings, files, snapshot, host);
        QList<std::pair<QString, QString>> renames;
        driver.Renamed = [&](const QString& from, const QString& to) {
            renames.append({from, to});
        };
        const RunOutcome outcome = driver.Button1_Click();
        EXPECT_FALSE(outcome.Error);
        return renames;
    }

    TempTree tree;
    RenameSettings settings;
    FolderHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
};

QList<std::pair<QString, QString>> Pairs(const RunPreview& preview) {
    QList<std::pair<QString, QString>> pairs;
    for (const PlannedRename& rename : preview.Renames)
        pairs.append({rename.OldPath, rename.NewPath});
    return pairs;
}

} // namespace

TEST_F(RunPreviewTest, ListsTheRenamesTheRunMakesCollisionsAndAllAndTouchesNothing) {
    // Collisions within a folder, a folder renamed with its contents, names that take
    // shorter candidates, an entry that keeps its name, and a restore file of the tree.
    tree.Make({"a_b.txt", "A B.txt", "a__b.txt", "best_of/", "best_of/one_two.mp3",
               "best_of/One Two.mp3", "x_y", "X Y", "X ", "X", "comma,name.txt"});
    const QList<QByteArray> before = tree.Snapshot();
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
    const QList<QByteArray> before = tree.Snapshot();

    const RunPreview preview = PreviewRun(settings, files);
    ASSERT_FALSE(preview.Outcome.Error) << preview.Outcome.Error->what();
    EXPECT_EQ(tree.Snapshot(), before);
    EXPECT_TRUE(preview.Restore);
    EXPECT_EQ(settings.RestoreFileNames, 1) << "the settings are not reset by a preview";
    EXPECT_EQ(settings.RestoreIniFileName, tree.Path("restore.ini"));
    ASSERT_EQ(preview.Restores.size(), 3);
    const QString r = host.Folder + u'/';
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
