// The run driver on fixture trees: restore runs, the character set around a run, and the
// failures that end a run without losing a record.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

class PlainHost : public RunHost {
public:
    explicit PlainHost(QString folder) : Folder(std::move(folder)) {}
    QString FolderListPath() override { return Folder; }
    void SetBusy(bool busy) override { BusyCalls << busy; }
    void SetRestoreBoxEnabled(bool enabled) override { RestoreBoxEnabled = enabled; }
    QString Folder;
    bool RestoreBoxEnabled = false;
    QList<bool> BusyCalls;
};

class RunDriverTest : public testing::Test {
protected:
    RunDriverTest() : host(tree.Root().chopped(1)) {
        SetDefaultConfig(settings);
        settings.Path = host.Folder;
    }

    RunOutcome Start() {
        RunDriver driver(settings, files, snapshot, host);
        return driver.Button1_Click();
    }

    // A rename run followed by ticking "Restore original filenames", as the window does.
    void RenameThenTickRestore() {
        const RunOutcome renamed = Start();
        ASSERT_FALSE(renamed.Error) << renamed.Error->what();
        ASSERT_FALSE(renamed.RestoreFileWritten.isEmpty());
        settings.RestoreFileNames = 1;
    }

    TempTree tree;
    RenameSettings settings;
    PlainHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
};

TEST_F(RunDriverTest, RestoreRunGivesEveryNameBackAndResets) {
    tree.Make({"best_of/", "best_of/a_b.txt", "c_d.txt", "Kept.txt"});
    RenameThenTickRestore();
    ASSERT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Best Of/"), QStringLiteral("Best Of/A B.txt"),
                           QStringLiteral("C D.txt"), QStringLiteral("Kept.txt"),
                           QStringLiteral("restore.ini")}));
    // An entry that was never recorded is not touched by a restore run.
    tree.Make({"new_one.txt"});
    settings.MaxLengthOfFileName = 7;

    const RunOutcome outcome = Start();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_EQ(outcome.Result, RunOutcome::Kind::Restored);
    EXPECT_EQ(outcome.RestoredCount, 3);
    EXPECT_EQ(outcome.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Kept.txt"), QStringLiteral("best_of/"),
                           QStringLiteral("best_of/a_b.txt"), QStringLiteral("c_d.txt"),
                           QStringLiteral("new_one.txt")}))
        << "restore.ini is deleted and no error.txt written";
    EXPECT_EQ(settings.MaxLengthOfFileName, 42) << "the settings are the defaults again";
    EXPECT_EQ(settings.RestoreFileNames, 0);
    EXPECT_TRUE(settings.RestoreIniFileName.isEmpty());
    EXPECT_EQ(settings.Path, host.Folder);
    EXPECT_FALSE(host.RestoreBoxEnabled);
    EXPECT_EQ(host.BusyCalls, (QList<bool>{true, false, true, false}));
}

TEST_F(RunDriverTest, RestoreRunLogsWhatFailedAndGoesOn) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt"});
    RenameThenTickRestore();
    // One renamed entry deleted by hand, one earlier name taken by a new entry.
    ::unlink(tree.Bytes("B B.txt").constData());
    tree.Make({"c_c.txt"});

    const RunOutcome outcome = Start();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_EQ(outcome.RestoredCount, 1);
    EXPECT_EQ(outcome.FailedRestoreCount, 2);
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("C C.txt"), QStringLiteral("a_a.txt"),
                           QStringLiteral("c_c.txt"), QStringLiteral("error.txt")}));
    const QString r = host.Folder;
    // The latest rename is undone first (C, then B), and the log lists the latest failure first.
    EXPECT_EQ(QString::fromUtf8(tree.Read("error.txt")),
              QStringLiteral("53\tFile not found\t") + r + QStringLiteral("/B B.txt\t") + r +
                  QStringLiteral("/b_b.txt\r\n58\tFile already exists\t") + r +
                  QStringLiteral("/C C.txt\t") + r + QStringLiteral("/c_c.txt\r\n"));
}

TEST_F(RunDriverTest, RestoreWithoutRestoreFileTouchesNothing) {
    tree.Make({"x_y.txt"});
    settings.RestoreFileNames = 1;
    settings.RestoreIniFileName.clear();
    const RunOutcome outcome = Start();
    EXPECT_EQ(outcome.Result, RunOutcome::Kind::NoRestoreFile);
    EXPECT_EQ(tree.Entries(), QStringList{QStringLiteral("x_y.txt")});
    EXPECT_EQ(settings.RestoreFileNames, 1) << "nothing was reset either";
}

TEST_F(RunDriverTest, DamagedRestoreFileEndsTheRunBeforeAnythingMoves) {
    tree.Make({"A.txt", "B.txt"});
    const QString r = host.Folder;
    const QByteArray damaged =
        (r + QStringLiteral("/a.txt\t") + r + QStringLiteral("/A.txt\r\nno tab on this line\r\n"))
            .toUtf8();
    tree.WriteFile("restore.ini", damaged);
    settings.RestoreFileNames = 1;
    settings.RestoreIniFileName = tree.Path("restore.ini");

    const RunOutcome outcome = Start();
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(outcome.Result, RunOutcome::Kind::Failed);
    EXPECT_TRUE(outcome.Error->Text.contains(QStringLiteral("restore.ini")))
        << outcome.Error->what();
    EXPECT_TRUE(outcome.Error->Text.contains(QStringLiteral("2"))) << outcome.Error->what();
    EXPECT_EQ(tree.Entries(), (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt"),
                                           QStringLiteral("restore.ini")}));
    EXPECT_EQ(tree.Read("restore.ini"), damaged);
    EXPECT_EQ(host.BusyCalls, (QList<bool>{true, false})) << "the pointer is put back";
}

TEST_F(RunDriverTest, RangeFormCharacterSetIsBackAfterARun) {
    tree.Make({"a+b.txt"});
    settings.GoodCharSet().OnlyIncludeChars = QStringLiteral("32;46;65-90;");
    const CharSet before = settings.GoodCharSet();
    const RunOutcome outcome = Start();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Ab.txt"), QStringLiteral("restore.ini")}))
        << "the run filtered with the set in literal form";
    EXPECT_EQ(settings.GoodCharSet(), before);
}

TEST_F(RunDriverTest, RestoreFileFoundInAnotherCaseIsWrittenBackUnderItsName) {
    tree.Make({"one_a.txt"});
    const RunOutcome first = Start();
    ASSERT_FALSE(first.Error);
    ASSERT_EQ(
        ::rename(tree.Bytes("restore.ini").constData(), tree.Bytes("RESTORE.INI").constData()), 0);
    settings.RestoreIniFileName = tree.Path("RESTORE.INI");
    tree.Make({"two_b.txt"});

    const RunOutcome second = Start();
    ASSERT_FALSE(second.Error) << second.Error->what();
    EXPECT_EQ(second.RestoreFileWritten, tree.Path("RESTORE.INI"));
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("One A.txt"), QStringLiteral("RESTORE.INI"),
                           QStringLiteral("Two B.txt")}));
    EXPECT_EQ(QString::fromUtf8(tree.Read("RESTORE.INI")).count(u"\r\n"), 2);
}

// While a run is on, the file system serves its kept listings unchecked; once the run is over,
// however it ended, a change made by another program shows again, so the window's search for
// the restore file sees what is on disk.
TEST_F(RunDriverTest, AfterARunChangesMadeByOthersAreSeenAgain) {
    tree.Make({"one_a.txt", "Sub/"});
    const RunOutcome renamed = Start();
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    ASSERT_EQ(files.FindPlainFile(tree.Path("restore.ini")), QStringLiteral("restore.ini"));
    // Folder times tick in a few milliseconds on older kernels.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::unlink(tree.Bytes("restore.ini").constData()), 0);
    EXPECT_EQ(files.FindPlainFile(tree.Path("restore.ini")), QString());

    // A run that fails (its folder is gone) ends the same way.
    host.Folder = tree.Path("none");
    const RunOutcome failed = Start();
    ASSERT_TRUE(failed.Error);
    ASSERT_EQ(files.StartListing(tree.Path("Sub/")), QString());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tree.Make({"Sub/new.txt"});
    EXPECT_EQ(files.StartListing(tree.Path("Sub/")), QStringLiteral("new.txt"));
}

} // namespace
