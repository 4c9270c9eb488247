// SPDX-License-Identifier: GPL-3.0-or-later
// The dry run on a file system that ignores case: a small exFAT image over a loop device,
// mounted through FUSE (exfat-fuse). A name that differs from a kept one only in case is
// taken there, and the plan must see that as the disk does.

#include "platform/LinuxFileSystem.h"
#include "support/QtPrinters.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

class ExfatTest : public testing::Test {
protected:
    void SetUp() override {
        const QString mkfs = FindTool(u"mkfs.exfat"_s);
        const QString mount = FindTool(u"mount.exfat-fuse"_s);
        const QString losetup = FindTool(u"losetup"_s);
        m_fusermount = FindTool(u"fusermount"_s);
        if (m_fusermount.isEmpty())
            m_fusermount = FindTool(u"fusermount3"_s);
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access("/dev/loop-control", F_OK) != 0)
            GTEST_SKIP() << "exFAT tests need /dev/fuse and loop devices; one is missing here";
        if (mkfs.isEmpty() || mount.isEmpty() || losetup.isEmpty() || m_fusermount.isEmpty())
            GTEST_SKIP() << "exFAT tests need mkfs.exfat (exfatprogs), mount.exfat-fuse "
                            "(exfat-fuse), losetup and fusermount; one of them is missing here";
        ASSERT_TRUE(m_dir.isValid());
        const QString image = m_dir.filePath(u"exfat.img"_s);
        m_mount = m_dir.filePath(u"mnt"_s);
        ASSERT_TRUE(QDir().mkpath(m_mount));
        ASSERT_EQ(RunTool(u"truncate"_s, {u"-s"_s, u"64M"_s, image}).Status, 0);
        ASSERT_EQ(RunTool(mkfs, {image}).Status, 0) << "mkfs.exfat failed";
        const ToolRun loop = RunTool(losetup, {u"-f"_s, u"--show"_s, image});
        if (loop.Status != 0)
            GTEST_SKIP() << "no loop device could be set up: " << loop.Err.toStdString();
        m_device = loop.Out.trimmed();
        m_losetup = losetup;
        ASSERT_EQ(RunTool(mount, {m_device, m_mount}).Status, 0) << "mount.exfat-fuse failed";
        m_mounted = true;
    }

    // Always unmounted and detached, tried again while the file system is still busy.
    void TearDown() override {
        if (m_mounted) {
            UnmountFuse(m_fusermount, m_mount);
        }
        if (!m_device.isEmpty())
            RunTool(m_losetup, {u"-d"_s, m_device});
    }

    void Make(const QString& relative) {
        const QString path = m_mount + u'/' + relative;
        if (relative.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(path));
            return;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(relative.toUtf8());
    }

    // Every entry's path below the mount, with each file's contents.
    QStringList Snapshot(const QString& relative = {}) const {
        QStringList out;
        const QDir dir(m_mount + u'/' + relative);
        for (const QFileInfo& info : dir.entryInfoList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            const QString path = relative + info.fileName();
            if (info.isDir()) {
                out << path + u'/';
                out << Snapshot(path + u'/');
            } else {
                QFile file(info.filePath());
                out << path;
                out << (file.open(QIODevice::ReadOnly)
                            ? QString::fromLatin1(file.readAll().toBase64())
                            : u"?"_s);
            }
        }
        return out;
    }

    QTemporaryDir m_dir;
    QString m_mount;
    QString m_device;
    QString m_losetup;
    QString m_fusermount;
    bool m_mounted = false;
};

TEST_F(ExfatTest, TheFileSystemIsKnownToIgnoreCase) {
    Make(u"Probe.txt"_s);
    LinuxFileSystem disk;
    EXPECT_TRUE(disk.IgnoresCase(m_mount + u'/'));
    EXPECT_FALSE(disk.IgnoresCase(m_dir.path() + u'/')) << "the folder holding the image";
}

// «a_b_c.txt» becomes «a b c.txt», which the kept «A B C.txt» already is on exFAT: the
// real run goes on to a shorter name, and the dry run says so beforehand, line for line.
TEST_F(ExfatTest, DryRunForeseesCaseOnlyCollisions) {
    for (const QString& entry : {u"A B C.txt"_s, u"a_b_c.txt"_s, u"x_y.txt"_s, u"Sub_Dir/"_s,
                                 u"Sub_Dir/Q R.txt"_s, u"Sub_Dir/q_r.txt"_s})
        Make(entry);
    const QStringList before = Snapshot();
    const QString cli = QStringLiteral(DORVANE_CLI_PATH);

    const ToolRun dry = RunTool(cli, {u"--dry-run"_s, u"--case"_s, u"keep"_s, m_mount});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    EXPECT_EQ(Snapshot(), before) << "a dry run changes nothing on disk";
    const ToolRun real = RunTool(cli, {u"--verbose"_s, u"--case"_s, u"keep"_s, m_mount});
    ASSERT_EQ(real.Status, 0) << real.Err.toStdString();
    EXPECT_EQ(QString(dry.Out).replace(u"would be "_s, QString()), real.Out);
    EXPECT_FALSE(real.Out.contains(u"/a b c.txt\n"_s)) << real.Out.toStdString();
    EXPECT_FALSE(real.Out.contains(u"/q r.txt\n"_s)) << real.Out.toStdString();
    EXPECT_TRUE(real.Out.contains(u"/x y.txt\n"_s)) << real.Out.toStdString();
}

} // namespace
