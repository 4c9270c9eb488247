// SPDX-License-Identifier: GPL-3.0-or-later
// A case-only rename on a real case-insensitive file system (exFAT through FUSE over a loop
// device) goes through a temporary name. A run killed between the two steps leaves the entry
// under that hidden name; the next start finishes the rename from the journal, and one
// restore gives every name back.

#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"
#include "support/Tools.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// Makes a small exFAT image, attaches it to a loop device and mounts it, then drives whole runs
// over that mount. Each test forks a child whose BetweenSteps hook ends the process with _exit in
// the middle of a case-only rename; the parent waits for it and calls Run(true) on the same mount.
// What the child left on the disk is all the parent has to go by. m_device and m_mounted record
// how far SetUp came, and TearDown undoes just that much, the mount before the device.
class ExfatInterruptedTest : public testing::Test {
protected:
    void SetUp() override {
        const QString mkfs = FindTool(u"mkfs.exfat"_s);
        const QString mount = FindTool(u"mount.exfat-fuse"_s);
        const QString losetup = FindTool(u"losetup"_s);
        m_fusermount = FindTool(u"fusermount"_s);
        if (m_fusermount.isEmpty())
            m_fusermount = FindTool(u"fusermount3"_s);
        // The skip comes before anything is created, so TearDown, which runs after a skip too,
        // finds no mount and no device to undo.
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access("/dev/loop-control", F_OK) != 0 ||
            mkfs.isEmpty() || mount.isEmpty() || losetup.isEmpty() || m_fusermount.isEmpty())
            GTEST_SKIP() << "the exFAT test needs /dev/fuse, loop devices (/dev/loop-control), "
                            "mkfs.exfat (exfatprogs), mount.exfat-fuse (exfat-fuse), losetup and "
                            "fusermount; one of them is missing here";
        ASSERT_TRUE(m_dir.isValid());
        const QString image = m_dir.filePath(u"exfat.img"_s);
        m_mount = m_dir.filePath(u"mnt"_s);
        ASSERT_TRUE(QDir().mkpath(m_mount));
        ASSERT_TRUE(RunTool(FindTool(u"truncate"_s), {u"-s"_s, u"16M"_s, image}));
        ASSERT_TRUE(RunTool(mkfs, {image})) << "mkfs.exfat failed";
        // losetup prints the device it picked followed by a newline, hence the trimming. m_device
        // is filled before the later asserts, so a failed mount still gets its device detached.
        const ToolRun loop = RunTool(losetup, {u"-f"_s, u"--show"_s, image});
        m_device = loop.Out.trimmed();
        if (!loop || m_device.isEmpty())
            GTEST_SKIP() << "no free loop device here (losetup -f failed)";
        m_losetup = losetup;
        ASSERT_TRUE(RunTool(mount, {m_device, m_mount})) << "mount.exfat-fuse failed";
        m_mounted = true;
    }

    void TearDown() override {
        // The mounted file system uses the loop device, so it has to be unmounted before losetup
        // -d detaches the device.
        if (m_mounted) {
            UnmountFuse(m_fusermount, m_mount);
        }
        if (!m_device.isEmpty())
            RunTool(m_losetup, {u"-d"_s, m_device});
    }

    // Host, file system, snapshot and settings are built afresh on each call, so a second run
    // finds the first one's work on the mount, as a new start would. The steps are borrowed and
    // must outlive the call; null means no hook.
    RunOutcome Run(bool restore, const FileSystem::CaseOnlySteps* steps = nullptr) {
        FolderHost host(m_mount);
        LinuxFileSystem files;
        files.CaseSteps = steps;
        CharSetSnapshot snapshot;
        RenameSettings settings;
        SetDefaultConfig(settings);
        settings.Path = m_mount;
        settings.ChangeCase = 3;
        settings.RestoreFileNames = restore ? 1 : 0;
        RunDriver driver(settings, files, snapshot, host);
        return driver.Button1_Click();
    }

    // An empty relative name gives the mount point with a trailing slash, which is what Snapshot
    // is called with.
    QByteArray Bytes(const char* relative) const {
        return QFile::encodeName(m_mount) + '/' + relative;
    }

    // Holds both the image and the mount point; it is removed with the fixture, after TearDown has
    // unmounted.
    QTemporaryDir m_dir;
    QString m_mount;
    QString m_device;
    QString m_losetup;
    QString m_fusermount;
    bool m_mounted = false;
};

// Takes names only, not contents, and keeps the order NamesIn gives, so comparing two snapshots
// compares that order too.
QList<QByteArray> Snapshot(const QByteArray& root) {
    QList<QByteArray> all;
    for (const QByteArray& name : NamesIn(root))
        all.append(name);
    return all;
}

TEST_F(ExfatInterruptedTest, ARunKilledBetweenTheTwoStepsIsFinishedAndRestored) {
    for (const char* name : {"a_b.txt", "song.txt"}) {
        // Each file holds its own first name, so its content later tells which file it was. It is
        // closed at the end of the loop body, before the fork.
        QFile file(QFile::decodeName(Bytes(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    const QList<QByteArray> before = Snapshot(Bytes(""));

    // The run in a child process, killed (it ends at once, without unwinding) once the entry
    // bears its temporary name.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileSystem::CaseOnlySteps steps;
        steps.BetweenSteps = [](const QString&) { ::_exit(9); };
        // If the hook is never reached, Run returns and the child leaves with 0, not 9, so the
        // parent's check fails. The child must not fall through into the rest of the test.
        Run(false, &steps);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the case-only step was reached";

    const QList<QByteArray> killed = Snapshot(Bytes(""));
    EXPECT_TRUE(killed.contains(".dorvane-journal"));
    EXPECT_FALSE(killed.contains("restore.ini"));
    // The journal shares the prefix of the temporary names, so it is excluded by name.
    EXPECT_TRUE(std::any_of(killed.begin(), killed.end(), [](const QByteArray& name) {
        return name.startsWith(".dorvane-") && name != ".dorvane-journal";
    })) << "the entry was left under its temporary name";

    const RunOutcome restored = Run(true);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    // The expected 2 covers both files, not only the one left halfway.
    EXPECT_EQ(restored.RecoveredCount, 2);
    EXPECT_EQ(restored.RestoredCount, 2);
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    // Equality also shows that no journal, restore.ini or temporary name is left behind, since the
    // first listing had none.
    EXPECT_EQ(Snapshot(Bytes("")), before);
    QFile song(QFile::decodeName(Bytes("song.txt")));
    ASSERT_TRUE(song.open(QIODevice::ReadOnly));
    EXPECT_EQ(song.readAll(), QByteArray("song.txt"));
}

// The same for a restore run killed between the two steps of a case-only restore: the next
// start finishes it, takes the record out, and the next restore gives the rest back.
TEST_F(ExfatInterruptedTest, ARestoreKilledBetweenTheTwoStepsIsFinished) {
    for (const char* name : {"a_b.txt", "song.txt"}) {
        QFile file(QFile::decodeName(Bytes(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    const QList<QByteArray> before = Snapshot(Bytes(""));
    // This run is left to finish, so that the child below has two renames to restore.
    const RunOutcome renamed = Run(false);
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    ASSERT_EQ(renamed.RenameCount, 2);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileSystem::CaseOnlySteps steps;
        steps.BetweenSteps = [](const QString&) { ::_exit(9); };
        Run(true, &steps);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the case-only step was reached";

    const RunOutcome restored = Run(true);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(Snapshot(Bytes("")), before);
}

} // namespace
