// SPDX-License-Identifier: GPL-3.0-or-later
// Renames and text files on a real FAT file system: a small image made with mkfs.fat and
// mounted through FUSE with fusefat. FAT compares names without regard to case and cannot
// refuse a replace by itself, which is what these tests are about.

#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

QStringList Listing(FileSystem& fs, const QString& folder) {
    QStringList names;
    for (QString name = fs.StartListing(folder); !name.isEmpty(); name = fs.NextName())
        names.append(name);
    return names;
}

class FatFileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        const QString mkfs = FindTool(u"mkfs.fat"_s);
        const QString fusefat = FindTool(u"fusefat"_s);
        m_fusermount = FindTool(u"fusermount"_s);
        if (m_fusermount.isEmpty())
            m_fusermount = FindTool(u"fusermount3"_s);
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || mkfs.isEmpty() || fusefat.isEmpty() ||
            m_fusermount.isEmpty())
            GTEST_SKIP() << "FAT tests need /dev/fuse, mkfs.fat (dosfstools), fusefat and "
                            "fusermount; one of them is missing here";
        ASSERT_TRUE(m_dir.isValid());
        const QString image = m_dir.filePath(u"fat.img"_s);
        m_mount = m_dir.filePath(u"mnt"_s);
        ASSERT_TRUE(QDir().mkpath(m_mount));
        ASSERT_TRUE(RunTool(mkfs, {u"-C"_s, image, u"2048"_s})) << "mkfs.fat failed";
        ASSERT_TRUE(RunTool(fusefat, {u"-o"_s, u"rw+"_s, image, m_mount})) << "fusefat failed";
        m_mounted = true;
        m_root = m_mount + u'/';
    }

    // Under load the file system can still be busy for a moment after the test; a mount left
    // behind would outlive the run, so the unmount is tried again and at last done lazily.
    void TearDown() override {
        if (!m_mounted)
            return;
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (RunTool(m_fusermount, {u"-u"_s, m_mount}))
                return;
            QThread::msleep(20);
        }
        EXPECT_TRUE(RunTool(m_fusermount, {u"-u"_s, u"-z"_s, m_mount})) << "cannot unmount";
    }

    QByteArray Bytes(const char* name) const { return QFile::encodeName(m_root) + name; }

    void MakeFile(const char* name, const QByteArray& content) {
        const int fd = ::open(Bytes(name).constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ASSERT_EQ(::close(fd), 0);
    }

    QByteArray Read(const char* name) const {
        QFile file(QString::fromUtf8(Bytes(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // What the FAT directory itself holds, read past Dorvane's listing.
    QList<QByteArray> RawNames(const char* folder = "") const { return NamesIn(Bytes(folder)); }

    QTemporaryDir m_dir;
    QString m_fusermount;
    QString m_mount;
    QString m_root;
    bool m_mounted = false;
};

TEST_F(FatFileSystemTest, ChangingOnlyTheLetterCaseRenamesTheEntry) {
    MakeFile("SONG.MP3", "music");
    LinuxFileSystem fs;
    ASSERT_EQ(Listing(fs, m_root), QStringList{u"SONG.MP3"_s});
    fs.Rename(m_root + u"SONG.MP3"_s, m_root + u"Song.mp3"_s);
    EXPECT_EQ(RawNames(), QList<QByteArray>{"Song.mp3"});
    EXPECT_EQ(Listing(fs, m_root), QStringList{u"Song.mp3"_s});
    LinuxFileSystem fresh;
    EXPECT_EQ(Listing(fresh, m_root), QStringList{u"Song.mp3"_s});
    EXPECT_EQ(Read("Song.mp3"), QByteArray("music"));
}

// The folder is empty: fusefat 0.1a loses the entries of every folder it renames (its own
// fault, seen with a plain rename(2) as well), so only the change of name is tested here.
TEST_F(FatFileSystemTest, ChangingOnlyTheLetterCaseRenamesAFolder) {
    ASSERT_EQ(::mkdir(Bytes("ALBUM").constData(), 0755), 0);
    LinuxFileSystem fs;
    fs.Rename(m_root + u"ALBUM"_s, m_root + u"Album"_s);
    EXPECT_EQ(RawNames(), QList<QByteArray>{"Album"});
    EXPECT_EQ(Listing(fs, m_root), QStringList{u"Album"_s});
    EXPECT_EQ(fs.Attributes(m_root + u"Album"_s), FileSystem::DirectoryBit);
}

TEST_F(FatFileSystemTest, ANameTakenInAnotherCaseIsNeverReplaced) {
    MakeFile("a.txt", "first");
    MakeFile("b.TXT", "second");
    LinuxFileSystem fs;
    EXPECT_EQ(FailureNumberOf([&] { fs.Rename(m_root + u"a.txt"_s, m_root + u"B.txt"_s); }),
              FailureNumber::FileExists);
    EXPECT_EQ(FailureNumberOf([&] { fs.Rename(m_root + u"a.txt"_s, m_root + u"b.TXT"_s); }),
              FailureNumber::FileExists);
    EXPECT_EQ(RawNames(), (QList<QByteArray>{"a.txt", "b.TXT"}));
    EXPECT_EQ(Read("a.txt"), QByteArray("first"));
    EXPECT_EQ(Read("b.TXT"), QByteArray("second"));
}

TEST_F(FatFileSystemTest, ARenameToAFreeNameWorksThoughFatCannotRefuseAReplace) {
    MakeFile("a.txt", "first");
    LinuxFileSystem fs;
    fs.Rename(m_root + u"a.txt"_s, m_root + u"c.txt"_s);
    EXPECT_EQ(RawNames(), QList<QByteArray>{"c.txt"});
    EXPECT_EQ(Read("c.txt"), QByteArray("first"));
}

TEST_F(FatFileSystemTest, RestoreFileIsReplacedWhole) {
    LinuxFileSystem fs;
    fs.WriteTextLines(m_root + u"restore.ini"_s, {u"old"_s});
    fs.WriteTextLines(m_root + u"restore.ini"_s, {u"a\tb"_s, u"c\td"_s});
    EXPECT_EQ(Read("restore.ini"), QByteArray("a\tb\r\nc\td\r\n"));
    EXPECT_EQ(RawNames(), QList<QByteArray>{"restore.ini"});
    EXPECT_EQ(fs.FindPlainFile(m_root + u"RESTORE.INI"_s), u"restore.ini"_s);
}

TEST_F(FatFileSystemTest, AWriteOnAFullDiskFailsAndLeavesTheEarlierFileWhole) {
    LinuxFileSystem fs;
    fs.WriteTextLines(m_root + u"restore.ini"_s, {u"earlier\tline"_s});
    const QByteArray earlier = Read("restore.ini");

    // Fill the disk.
    const int fd = ::open(Bytes("filler").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);

    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(u"/some/long/path/to/an/entry/number/"_s + QString::number(i));
    // fusefat answers a full disk with EPERM rather than ENOSPC, so only the refusal itself is
    // checked here; the number for ENOSPC is checked on a small tmpfs.
    EXPECT_NE(FailureNumberOf([&] { fs.WriteTextLines(m_root + u"restore.ini"_s, lines); }), 0);
    EXPECT_EQ(Read("restore.ini"), earlier);
    EXPECT_EQ(RawNames(), (QList<QByteArray>{"filler", "restore.ini"}));
}

// FAT keeps no folder times to tell a changed folder by; a run therefore starts by forgetting
// what it listed before.
TEST_F(FatFileSystemTest, ForgettingListingsShowsChangesMadeByOthers) {
    MakeFile("a", "a");
    LinuxFileSystem fs;
    ASSERT_EQ(Listing(fs, m_root), QStringList{u"a"_s});
    MakeFile("b", "b");
    fs.ForgetListings();
    EXPECT_EQ(Listing(fs, m_root), (QStringList{u"a"_s, u"b"_s}));
}

} // namespace
