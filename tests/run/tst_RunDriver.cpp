// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver on fixture trees: restore runs, the character set around a run, and the
// failures that end a run without losing a record.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "platform/FileSystem.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"
#include "support/ForwardingFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <thread>

namespace {

using namespace Qt::StringLiterals;

class PlainHost : public FolderHost {
public:
    using FolderHost::FolderHost;
    void SetBusy(bool busy) override { BusyCalls << busy; }
    void SetRestoreBoxEnabled(bool enabled) override { RestoreBoxEnabled = enabled; }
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
    EXPECT_EQ(tree.Entries(), (QStringList{QStringLiteral("C C.txt"), QStringLiteral("a_a.txt"),
                                           QStringLiteral("c_c.txt"), QStringLiteral("error.txt"),
                                           QStringLiteral("restore.ini")}));
    EXPECT_EQ(outcome.ErrorLogWritten, tree.Path("error.txt"));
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

// A file system that throws an exception of type E on its n-th call (counting from 1), and
// otherwise does what the disk does, its kept listings included.
template <typename E> class ThrowingFileSystem : public ForwardingFileSystem {
public:
    ThrowingFileSystem(FileSystem& disk, int n) : ForwardingFileSystem(disk), m_left(n) {}

    bool Thrown() const { return m_left < 0; }

private:
    FileSystem& Forward() override {
        if (--m_left == 0) {
            m_left = -1;
            if constexpr (std::is_same_v<E, std::out_of_range>)
                throw std::out_of_range("index 7 out of range");
            else
                throw E();
        }
        return Wrapped();
    }

    int m_left;
};

template <typename E> class ExceptionInRunTest : public testing::Test {};
using ExceptionTypes = testing::Types<std::bad_alloc, std::out_of_range>;
TYPED_TEST_SUITE(ExceptionInRunTest, ExceptionTypes);

// Whichever call throws, and whatever it throws, the run ends as a failure does: one outcome
// that says what happened, the set and the pointer back, and every rename made recorded, so
// that a restore gives the tree back as it was.
TYPED_TEST(ExceptionInRunTest, EndsTheRunLikeAFailureWhereverItIsThrown) {
    const std::initializer_list<const char*> paths = {"best_of/", "best_of/a_b.txt",
                                                      "best_of/a b.txt", "c_d.txt", "Kept.txt"};
    int throwing = 0;
    for (int n = 1;; ++n) {
        TempTree tree(paths);
        const QStringList original = tree.Entries();
        RenameSettings settings;
        SetDefaultConfig(settings);
        PlainHost host(tree.Root().chopped(1));
        settings.Path = host.Folder;
        const CharSet set = settings.GoodCharSet();
        LinuxFileSystem disk;
        ThrowingFileSystem<TypeParam> files(disk, n);
        CharSetSnapshot snapshot;
        RunDriver driver(settings, files, snapshot, host);

        const RunOutcome outcome = driver.Button1_Click();
        if (!files.Thrown()) {
            EXPECT_FALSE(outcome.Error) << outcome.Error->what();
            EXPECT_GT(throwing, 10) << "every call of the run was made to throw once";
            break;
        }
        ++throwing;
        SCOPED_TRACE(n);
        ASSERT_TRUE(outcome.Error);
        EXPECT_EQ(outcome.Result, RunOutcome::Kind::Failed);
        const QString what = std::is_same_v<TypeParam, std::bad_alloc>
                                 ? QStringLiteral("Out of memory")
                                 : QStringLiteral("Internal error: index 7 out of range");
        EXPECT_TRUE(outcome.Error->Text.startsWith(what)) << outcome.Error->what();
        EXPECT_EQ(settings.GoodCharSet(), set);
        EXPECT_EQ(host.BusyCalls, (QList<bool>{true, false}));

        if (tree.Entries() == original)
            continue;
        // Something was renamed: the records are there, unless writing them was what threw.
        if (outcome.RestoreFileWritten.isEmpty()) {
            EXPECT_TRUE(outcome.Error->Text.contains(QStringLiteral("restore file")))
                << outcome.Error->what();
            continue;
        }
        settings.RestoreFileNames = 1;
        RunDriver restorer(settings, disk, snapshot, host);
        const RunOutcome restored = restorer.Button1_Click();
        ASSERT_FALSE(restored.Error) << restored.Error->what();
        EXPECT_EQ(tree.Entries(), original);
    }
}

// A restore run that meets an exception ends as a failure too, its restore file kept, so a
// second restore gives back what the first did not.
TYPED_TEST(ExceptionInRunTest, EndsARestoreRunLikeAFailure) {
    int throwing = 0;
    for (int n = 1;; ++n) {
        TempTree tree{"best_of/", "best_of/a_b.txt", "c_d.txt"};
        const QStringList original = tree.Entries();
        RenameSettings settings;
        SetDefaultConfig(settings);
        PlainHost host(tree.Root().chopped(1));
        settings.Path = host.Folder;
        LinuxFileSystem disk;
        CharSetSnapshot snapshot;
        ASSERT_FALSE(RunDriver(settings, disk, snapshot, host).Button1_Click().Error);
        settings.RestoreFileNames = 1;
        host.BusyCalls.clear();

        ThrowingFileSystem<TypeParam> files(disk, n);
        const RunOutcome outcome = RunDriver(settings, files, snapshot, host).Button1_Click();
        if (!files.Thrown()) {
            EXPECT_FALSE(outcome.Error) << outcome.Error->what();
            EXPECT_GT(throwing, 3);
            break;
        }
        ++throwing;
        SCOPED_TRACE(n);
        ASSERT_TRUE(outcome.Error);
        EXPECT_EQ(outcome.Result, RunOutcome::Kind::Failed);
        EXPECT_EQ(host.BusyCalls, (QList<bool>{true, false}));
        if (!tree.Exists("restore.ini"))
            continue;
        const RunOutcome again = RunDriver(settings, disk, snapshot, host).Button1_Click();
        ASSERT_FALSE(again.Error) << again.Error->what();
        for (const QString& entry : original)
            EXPECT_TRUE(tree.Exists(entry.toUtf8())) << entry.toStdString();
    }
}

// What a file system or an operating system keeps on a drive is left alone wherever it lies
// (lost+found only at a mount's root), name and content, and counted; the entries around it,
// folders after it among them, are renamed as usual; a user's entry of a like name is not
// spared.
TEST_F(RunDriverTest, WhatTheSystemOwnsIsLeftAlone) {
    // The chosen folder taken for a mount's root.
    class MountRoot : public LinuxFileSystem {
    public:
        explicit MountRoot(QString root) : m_root(std::move(root)) {}
        bool IsMountRoot(const QString& folderPath) override { return folderPath == m_root; }

    private:
        QString m_root;
    } disk(tree.Root());
    tree.Make({"lost+found/",
               "lost+found/x_1",
               "a_dir/",
               "a_dir/c_d.txt",
               "$RECYCLE.BIN/",
               "$RECYCLE.BIN/e_f.txt",
               "RECYCLER/",
               "RECYCLER/g_h",
               "System Volume Information/",
               "System Volume Information/i_j",
               "s_dir/",
               "s_dir/k_l.txt",
               "s_dir/lost+found/",
               "s_dir/lost+found/m_n",
               "s_dir/$RECYCLE.BIN/",
               "s_dir/$RECYCLE.BIN/o_p",
               "system volume information/",
               ".Trash-1000/",
               ".Trash-1000/q_r",
               "z_z.txt"});
    RunDriver driver(settings, disk, snapshot, host);
    const RunOutcome renamed = driver.Button1_Click();
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    EXPECT_EQ(tree.Entries(), (QStringList{u"$RECYCLE.BIN/"_s,
                                           u"$RECYCLE.BIN/e_f.txt"_s,
                                           u".Trash-1000/"_s,
                                           u".Trash-1000/q_r"_s,
                                           u"A Dir/"_s,
                                           u"A Dir/C D.txt"_s,
                                           u"RECYCLER/"_s,
                                           u"RECYCLER/g_h"_s,
                                           u"S Dir/"_s,
                                           u"S Dir/$RECYCLE.BIN/"_s,
                                           u"S Dir/$RECYCLE.BIN/o_p"_s,
                                           u"S Dir/K L.txt"_s,
                                           u"S Dir/Lostfound/"_s,
                                           u"S Dir/Lostfound/M N"_s,
                                           u"System Volume Informatio/"_s,
                                           u"System Volume Information/"_s,
                                           u"System Volume Information/i_j"_s,
                                           u"Z Z.txt"_s,
                                           u"lost+found/"_s,
                                           u"lost+found/x_1"_s,
                                           u"restore.ini"_s}));
    QStringList alone = renamed.Names.LeftAlone;
    alone.sort();
    EXPECT_EQ(alone,
              (QStringList{tree.Path("$RECYCLE.BIN"), tree.Path("RECYCLER"),
                           tree.Path("S Dir/$RECYCLE.BIN"), tree.Path("System Volume Information"),
                           tree.Path("lost+found")}));
}

} // namespace

// A stop asked for while a rename run is on ends it after the entry at hand: the renames made
// so far are recorded, and a restore run gives every one of them back.
TEST_F(RunDriverTest, ACancelledRenameRunRecordsWhatItDidAndRestoresWhole) {
    for (int i = 0; i < 30; ++i)
        tree.MakeFile("song_" + QByteArray::number(i) + ".txt");
    tree.Make({"sub_folder/", "sub_folder/x_y.txt"});
    const QStringList before = tree.Entries();
    RunProgress progress;
    RunDriver driver(settings, files, snapshot, host);
    driver.Progress = &progress;
    int renames = 0;
    driver.Renamed = [&](const QString&, const QString&) {
        if (++renames == 7)
            progress.CancelRequested = true;
    };

    const RunOutcome outcome = driver.Button1_Click();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.RenameCount, 7);
    EXPECT_EQ(progress.EntriesDone, 7) << "the walk stopped right after the seventh entry";
    EXPECT_EQ(progress.Pass, 1);
    EXPECT_EQ(outcome.RestoreFileWritten, tree.Path("restore.ini"));
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")).count(QStringLiteral("\r\n")), 7);
    EXPECT_EQ(settings.RestoreIniFileName, tree.Path("restore.ini"));

    settings.RestoreFileNames = 1;
    const RunOutcome restored = Start();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RestoredCount, 7);
    EXPECT_EQ(tree.Entries(), before);
}

// A cancelled restore run keeps the records it did not try, in their order, so that the next
// restore run gives the rest back.
TEST_F(RunDriverTest, ACancelledRestoreRunKeepsTheRecordsItDidNotTry) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt", "d_d.txt", "e_e.txt"});
    const QStringList before = tree.Entries();
    RenameThenTickRestore();
    const QStringList lines =
        QString::fromUtf8(tree.Read("restore.ini")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);

    RunProgress progress;
    RunDriver driver(settings, files, snapshot, host);
    driver.Progress = &progress;
    int tried = 0;
    driver.Restored = [&](const QString&, const QString&, bool) {
        if (++tried == 2)
            progress.CancelRequested = true;
    };
    const RunOutcome outcome = driver.Button1_Click();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(outcome.RestoredCount, 2);
    EXPECT_EQ(progress.EntriesTotal, 5);
    EXPECT_EQ(outcome.RestoreFileWritten, tree.Path("restore.ini"));
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")),
              QStringList(lines.mid(2)).join(QStringLiteral("\r\n")));
    EXPECT_EQ(settings.RestoreFileNames, 1) << "the settings stay: the restore is not through";
    EXPECT_FALSE(tree.Exists("error.txt"));

    const RunOutcome rest = Start();
    ASSERT_FALSE(rest.Error) << rest.Error->what();
    EXPECT_EQ(rest.RestoredCount, 3);
    EXPECT_FALSE(rest.Cancelled);
    EXPECT_EQ(tree.Entries(), before);
}
