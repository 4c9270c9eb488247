// SPDX-License-Identifier: GPL-3.0-or-later
// A rename run on a disk that fills up under it: the journal cannot take the next line, and
// the run stops with an error that names the journal before it makes that rename. Nothing is
// lost: once there is room again, one restore run gives every name back. The disk is a small
// tmpfs (mounting it needs root), full before the journal's appends go to its mapping, or
// after.

#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

class SmallTmpfs {
public:
    explicit SmallTmpfs(const char* size) {
        if (m_dir.isValid())
            m_mounted = Mount("-o size="_ba + size);
    }
    ~SmallTmpfs() {
        if (m_mounted)
            std::system(("umount '" + Bytes() + "'").constData());
    }
    bool IsMounted() const { return m_mounted; }
    bool Grow() { return Mount("-o remount,size=16m"); }
    QString Folder() const { return m_dir.path(); }
    QByteArray Bytes() const { return QFile::encodeName(m_dir.path()); }

private:
    bool Mount(const QByteArray& options) {
        return std::system(("mount -t tmpfs " + options + " tmpfs '" + Bytes() + "' 2>/dev/null")
                               .constData()) == 0;
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

RunOutcome RunIn(const QString& folder, bool restore) {
    FolderHost host(folder);
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = folder;
    settings.RestoreFileNames = restore ? 1 : 0;
    RunDriver driver(settings, files, snapshot, host);
    return driver.Button1_Click();
}

class JournalFullDiskTest : public testing::TestWithParam<const char*> {};

TEST_P(JournalFullDiskTest, TheRunStopsBeforeTheRenameAndNothingIsLost) {
    SmallTmpfs disk(GetParam());
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // Empty files take no room: only the journal fills the disk, some 150 bytes a rename.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = disk.Bytes() + "/track_" + QByteArray::number(i) + "_song.MP3";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QList<QByteArray> before = NamesIn(disk.Bytes());

    const RunOutcome renamed = RunIn(disk.Folder(), false);
    ASSERT_TRUE(renamed.Error) << "the disk did not fill up";
    EXPECT_EQ(renamed.Error->Number, FailureNumber::DiskFull) << renamed.Error->what();
    EXPECT_TRUE(renamed.Error->Text.contains(u".dorvane-journal"_s)) << renamed.Error->what();
    EXPECT_GT(renamed.RenameCount, 100);
    EXPECT_LT(renamed.RenameCount, 3000);

    ASSERT_TRUE(disk.Grow());
    const RunOutcome restored = RunIn(disk.Folder(), true);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RecoveredCount, renamed.RenameCount);
    EXPECT_EQ(restored.RestoredCount, renamed.RenameCount);
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(NamesIn(disk.Bytes()), before);
}

// Full at 48 KB: within the first batch; at 160 KB: some batches later.
INSTANTIATE_TEST_SUITE_P(Sizes, JournalFullDiskTest, testing::Values("48k", "160k"));

// A restore on a disk that is full: the run stops with a message that names the file it could
// not write, says the journal keeps what was done, and that space must be freed; once there
// is room again, the next restore gives every name back.
class RestoreFullDiskTest : public testing::TestWithParam<int> {};

// Full before the restore starts, or with room for some of its journal's lines only.
TEST_P(RestoreFullDiskTest, TheMessageSaysWhatToDoAndNothingIsLost) {
    SmallTmpfs disk("160k");
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = disk.Bytes() + "/track_" + QByteArray::number(i) + "_song.MP3";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QList<QByteArray> before = NamesIn(disk.Bytes());
    const RunOutcome renamed = RunIn(disk.Folder(), false);
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    // Every byte left taken by another program's file.
    {
        const int fd = ::open((disk.Bytes() + "/.filler").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ASSERT_EQ(::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - GetParam()), 0);
        ::close(fd);
    }
    const RunOutcome full = RunIn(disk.Folder(), true);
    ASSERT_TRUE(full.Error) << "the disk was not full";
    EXPECT_EQ(full.Error->Number, FailureNumber::DiskFull) << full.Error->what();
    EXPECT_TRUE(full.Error->Text.contains(disk.Folder())) << full.Error->what();
    EXPECT_TRUE(full.Error->Text.contains(u"free some space"_s)) << full.Error->what();
    EXPECT_TRUE(full.Error->Text.contains(u".dorvane-journal"_s)) << full.Error->what();
    if (GetParam() > 0) {
        EXPECT_GT(full.RestoredCount, 0);
    }

    ASSERT_EQ(::unlink((disk.Bytes() + "/.filler").constData()), 0);
    const RunOutcome restored = RunIn(disk.Folder(), true);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(NamesIn(disk.Bytes()), before);
    if (GetParam() > 0) {
        EXPECT_TRUE(restored.RecoveryNote.contains(u"taken out of"_s))
            << restored.RecoveryNote.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Room, RestoreFullDiskTest, testing::Values(0, 16384));

} // namespace
