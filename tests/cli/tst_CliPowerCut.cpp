// SPDX-License-Identifier: GPL-3.0-or-later
// What a power cut or a pulled stick leaves in the middle of a run: the device's content at
// one instant. The images of an ext4 and an exFAT file system (through FUSE) sit on loop
// devices; while dorvane-cli renames a tree on one of them, its image file is copied at a
// random moment with a copy no later write can change (a reflink on XFS, which is instant).
// The copy is checked, mounted where the run worked and restored once: every original name
// must come back, on every file, in every trial. The same again with the device's buffers
// flushed at a random moment before the copy (as the kernel's writeback or another program's
// sync would), and, on ext4, with another program's fsync on the same file system, which
// makes ext4 commit the renames made so far to its own journal. The one loss allowed is
// exFAT's own: a file caught mid-rename under no name at all, whose record the restore must
// then keep and report as failed.
//
// DORVANE_POWER_CUT_TRIALS sets the number of trials of each kind (20 when not set), and
// DORVANE_POWER_CUT_CLI another dorvane-cli to try (an older build, say). DORVANE_POWER_CUT_KEEP
// names a folder where each failed trial leaves the image as the cut left it (before the check
// and the restore), the image after the restore, and what the run and the restore said.

#include "support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <random>

namespace {

using namespace Qt::StringLiterals;

enum class Kind { Ext4, Exfat };
// What happens at a random moment before the copy besides.
enum class Before { Nothing, FlushedBuffers, OtherProgramsFsync };

struct Case {
    const char* Name;
    Kind FileSystem;
    Before Flush;
};

QString CliPath() {
    const QString other = qEnvironmentVariable("DORVANE_POWER_CUT_CLI");
    return other.isEmpty() ? QStringLiteral(DORVANE_CLI_PATH) : other;
}

QString NameFor(std::mt19937& rng, int index, bool file) {
    static const char* words[] = {"love",  "Night", "summer", "BLUE", "dream",
                                  "heart", "fire",  "road",   "home", "light"};
    std::uniform_int_distribution<int> word(0, 9);
    QString name = QString::asprintf("%02d_", index % 100);
    for (int i = 0; i < 3; ++i)
        name += QString::fromLatin1(words[word(rng)]) + u'_';
    name += QString::number(index);
    return file ? name + u"_[live].MP3"_s : name;
}

// Every entry below root as "path" (folders end in "/") with each file's content, hidden ones
// too (an entry left at a temporary name is a name lost), the run's own files at the root
// aside (the identities beside a restore file that keeps records among them).
std::map<QString, QByteArray> TreeOf(const QString& root) {
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        // The temporary file a cut left behind while the restore file was being written is
        // the run's too (the hidden ".dorvane-" name of a case-only rename is an entry's).
        if (relative == u"restore.ini"_s || relative == u"error.txt"_s ||
            relative == u".dorvane-identities"_s || relative.startsWith(u".dorvane-journal"_s) ||
            (relative.startsWith(u".dorvane-"_s) && relative.endsWith(u".tmp"_s) &&
             !relative.contains(u'/')))
            continue;
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            tree[relative + u'/'] = {};
            continue;
        }
        QFile file(path);
        tree[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)";
    }
    return tree;
}

class PowerCutTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const Kind kind = GetParam().FileSystem;
        const QStringList needed = kind == Kind::Ext4
                                       ? QStringList{u"mkfs.ext4"_s, u"e2fsck"_s}
                                       : QStringList{u"mkfs.exfat"_s, u"fsck.exfat"_s,
                                                     u"mount.exfat-fuse"_s, u"fusermount"_s};
        QString missing;
        for (const QString& tool : needed + QStringList{u"losetup"_s, u"mount"_s, u"umount"_s,
                                                        u"mkfs.xfs"_s, u"blockdev"_s, u"cp"_s}) {
            m_tools[tool] = FindTool(tool);
            if (m_tools[tool].isEmpty())
                missing += u' ' + tool;
        }
        if (::geteuid() != 0 || ::access("/dev/loop-control", F_OK) != 0 ||
            (kind == Kind::Exfat && ::access("/dev/fuse", R_OK | W_OK) != 0) || !missing.isEmpty())
            GTEST_SKIP() << "the power-cut test needs root, loop devices (/dev/loop-control), "
                            "/dev/fuse for exFAT, and mkfs.xfs (xfsprogs), e2fsprogs, exfatprogs, "
                            "exfat-fuse, losetup, blockdev; missing here:"
                         << (missing.isEmpty() ? u" root or a device"_s : missing).toStdString();
        ASSERT_TRUE(m_dir.isValid());
        if (const QByteArray trials = qgetenv("DORVANE_POWER_CUT_TRIALS"); !trials.isEmpty())
            m_trials = trials.toInt();

        // The images live on XFS with reflinks, on a loop device of its own.
        const QString xfsImage = m_dir.filePath(u"xfs.img"_s);
        m_xfs = m_dir.filePath(u"xfs"_s);
        m_mount = m_dir.filePath(u"mnt"_s);
        ASSERT_TRUE(QDir().mkpath(m_xfs) && QDir().mkpath(m_mount));
        ASSERT_TRUE(RunTool(u"truncate"_s, {u"-s"_s, u"1G"_s, xfsImage}));
        ASSERT_TRUE(RunTool(m_tools[u"mkfs.xfs"_s], {u"-q"_s, u"-m"_s, u"reflink=1"_s, xfsImage}));
        m_xfsDevice = Attach(xfsImage);
        if (m_xfsDevice.isEmpty())
            GTEST_SKIP() << "no free loop device here (losetup -f failed)";
        ASSERT_TRUE(RunTool(m_tools[u"mount"_s], {m_xfsDevice, m_xfs})) << "mounting XFS failed";
        m_xfsMounted = true;
        m_pristine = m_xfs + u"/pristine.img"_s;
        ASSERT_NO_FATAL_FAILURE(MakePristine());
    }

    void TearDown() override {
        if (m_mounted)
            Unmount();
        if (!m_device.isEmpty())
            Detach(m_device);
        if (m_xfsMounted && !RunTool(m_tools[u"umount"_s], {m_xfs}))
            RunTool(m_tools[u"umount"_s], {u"-l"_s, m_xfs});
        if (!m_xfsDevice.isEmpty())
            Detach(m_xfsDevice);
    }

    QString Attach(const QString& image) {
        const ToolRun loop = RunTool(m_tools[u"losetup"_s], {u"-f"_s, u"--show"_s, image});
        return loop ? loop.Out.trimmed() : QString();
    }
    void Detach(QString& device) {
        RunTool(m_tools[u"losetup"_s], {u"-d"_s, device});
        device.clear();
    }

    void Mount() {
        const bool ext4 = GetParam().FileSystem == Kind::Ext4;
        const ToolRun mounted =
            ext4 ? RunTool(m_tools[u"mount"_s], {u"-t"_s, u"ext4"_s, m_device, m_mount})
                 : RunTool(m_tools[u"mount.exfat-fuse"_s], {m_device, m_mount});
        ASSERT_TRUE(mounted) << "mounting " << m_device.toStdString()
                             << " failed: " << mounted.Err.toStdString();
        m_mounted = true;
    }
    void Unmount() {
        const bool ext4 = GetParam().FileSystem == Kind::Ext4;
        bool done = false;
        for (int attempt = 0; attempt < 50 && !done; ++attempt) {
            done = ext4 ? RunTool(m_tools[u"umount"_s], {m_mount}).Ok()
                        : RunTool(m_tools[u"fusermount"_s], {u"-u"_s, m_mount}).Ok();
            if (!done)
                QThread::msleep(100);
        }
        // Still busy (a killed run's last requests): detached from the tree at once, and
        // gone once no one uses it, so that its device can go too.
        if (!done) {
            if (ext4)
                RunTool(m_tools[u"umount"_s], {u"-l"_s, m_mount});
            else
                RunTool(m_tools[u"fusermount"_s], {u"-u"_s, u"-z"_s, m_mount});
            QThread::msleep(200);
        }
        m_mounted = false;
    }

    // The image with the tree on it, unmounted, and what the tree holds.
    void MakePristine() {
        const bool ext4 = GetParam().FileSystem == Kind::Ext4;
        ASSERT_TRUE(RunTool(u"truncate"_s, {u"-s"_s, u"64M"_s, m_pristine}));
        ASSERT_TRUE(ext4 ? RunTool(m_tools[u"mkfs.ext4"_s], {u"-q"_s, u"-F"_s, m_pristine})
                         : RunTool(m_tools[u"mkfs.exfat"_s], {m_pristine}))
            << "making the file system failed";
        m_device = Attach(m_pristine);
        ASSERT_FALSE(m_device.isEmpty());
        ASSERT_NO_FATAL_FAILURE(Mount());
        // Folders of folders of files, every name one the default rules change, every file
        // holding its own path: a name given to the wrong file shows.
        std::mt19937 rng(30);
        int n = 0;
        const QString tree = m_mount + u"/tree"_s;
        ASSERT_TRUE(QDir().mkpath(tree));
        const int folders = ext4 ? 12 : 8;
        const int filesEach = ext4 ? 30 : 20;
        for (int a = 0; a < folders; ++a) {
            const QString artist = tree + u'/' + NameFor(rng, n++, false);
            ASSERT_TRUE(QDir().mkpath(artist));
            for (int b = 0; b < folders; ++b) {
                const QString album = artist + u'/' + NameFor(rng, n++, false);
                ASSERT_TRUE(QDir().mkpath(album));
                for (int f = 0; f < filesEach; ++f) {
                    QFile file(album + u'/' + NameFor(rng, n++, true));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write(file.fileName().mid(tree.size()).toUtf8());
                }
            }
        }
        m_original = TreeOf(tree);
        Unmount();
        Detach(m_device);
    }

    // Starts a rename run on a fresh copy of the pristine image, mounted.
    void StartRun(QProcess& run) {
        m_work = m_xfs + u"/work.img"_s;
        QFile::remove(m_work);
        ASSERT_TRUE(RunTool(m_tools[u"cp"_s], {u"--reflink=always"_s, m_pristine, m_work}));
        m_device = Attach(m_work);
        ASSERT_FALSE(m_device.isEmpty());
        ASSERT_NO_FATAL_FAILURE(Mount());
        run.start(CliPath(), {m_mount + u"/tree"_s});
        ASSERT_TRUE(run.waitForStarted());
    }

    void EndRun(QProcess& run) {
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished();
        }
        Unmount();
        Detach(m_device);
    }

    // Another program writes a file of its own on the same file system and syncs it.
    void OtherProgramsFsync() {
        const QByteArray path = QFile::encodeName(m_mount + u"/other.txt"_s);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            if (::write(fd, "x", 1) == 1)
                ::fsync(fd);
            ::close(fd);
        }
    }

    QTemporaryDir m_dir{QDir::tempPath() + u"/dorvane-powercut-XXXXXX"_s};
    std::map<QString, QString> m_tools;
    int m_trials = 20;
    QString m_xfs;
    QString m_xfsDevice;
    bool m_xfsMounted = false;
    QString m_mount;
    QString m_device;
    bool m_mounted = false;
    QString m_pristine;
    QString m_work;
    std::map<QString, QByteArray> m_original;
};

TEST_P(PowerCutTest, OneRestoreGivesEveryNameBackWhereverTheRunWasCut) {
    const Before before = GetParam().Flush;
    // How long a whole run takes here: the cuts fall anywhere within it.
    qint64 runMs = 0;
    {
        QProcess run;
        QElapsedTimer timer;
        timer.start();
        ASSERT_NO_FATAL_FAILURE(StartRun(run));
        ASSERT_TRUE(run.waitForFinished(300000));
        runMs = std::max<qint64>(timer.elapsed(), 10);
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EndRun(run);
    }

    std::mt19937 rng(std::random_device{}());
    int failedTrials = 0;
    for (int trial = 0; trial < m_trials; ++trial) {
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartRun(run));
        std::uniform_int_distribution<qint64> moment(0, runMs);
        qint64 cutAt = moment(rng);
        QElapsedTimer timer;
        timer.start();
        if (before != Before::Nothing) {
            const qint64 flushAt = std::uniform_int_distribution<qint64>(0, cutAt)(rng);
            QThread::msleep(static_cast<unsigned long>(flushAt));
            if (before == Before::FlushedBuffers)
                RunTool(m_tools[u"blockdev"_s], {u"--flushbufs"_s, m_device});
            else
                OtherProgramsFsync();
        }
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, cutAt - timer.elapsed())));
        const QString cut = m_xfs + u"/cut.img"_s;
        QFile::remove(cut);
        ASSERT_TRUE(RunTool(m_tools[u"cp"_s], {u"--reflink=always"_s, m_work, cut}));
        cutAt = timer.elapsed();
        EndRun(run);
        const QString runSaid =
            QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        const QString keep = qEnvironmentVariable("DORVANE_POWER_CUT_KEEP");
        const QString asCut = m_xfs + u"/as-cut.img"_s;
        QFile::remove(asCut);
        if (!keep.isEmpty()) {
            ASSERT_TRUE(RunTool(m_tools[u"cp"_s], {u"--reflink=always"_s, cut, asCut}));
        }

        // The stick as the cut left it, checked, mounted where the run worked, restored.
        m_device = Attach(cut);
        ASSERT_FALSE(m_device.isEmpty());
        const ToolRun check = GetParam().FileSystem == Kind::Ext4
                                  ? RunTool(m_tools[u"e2fsck"_s], {u"-fy"_s, m_device})
                                  : RunTool(m_tools[u"fsck.exfat"_s], {u"-y"_s, m_device});
        // e2fsck answers 1 or 2 when it corrected something, which a cut may ask for.
        EXPECT_LT(check.Status, 4) << "the check of the cut failed: " << check.Out.toStdString();
        ASSERT_NO_FATAL_FAILURE(Mount());
        // What the cut left, before the restore: a file whose content is nowhere in it was
        // lost before the restore could give anything back.
        QSet<QByteArray> leftContents;
        for (const auto& [path, content] : TreeOf(m_mount + u"/tree"_s))
            leftContents.insert(content);
        QProcess restore;
        restore.start(CliPath(), {u"--restore"_s, m_mount + u"/tree"_s});
        ASSERT_TRUE(restore.waitForFinished(300000));
        const QString said =
            QString::fromUtf8(restore.readAllStandardOutput() + restore.readAllStandardError());
        const std::map<QString, QByteArray> now = TreeOf(m_mount + u"/tree"_s);
        const bool recordsKept = QFile::exists(m_mount + u"/tree/restore.ini"_s) &&
                                 QFile::exists(m_mount + u"/tree/error.txt"_s);
        Unmount();
        Detach(m_device);

        if (now == m_original) {
            QFile::remove(cut);
            QFile::remove(asCut);
            continue;
        }
        if (!keep.isEmpty()) {
            const QString prefix = QStringLiteral("%1/%2-trial%3-")
                                       .arg(keep, QString::fromLatin1(GetParam().Name))
                                       .arg(trial + 1);
            QDir().mkpath(keep);
            RunTool(m_tools[u"cp"_s], {asCut, prefix + u"cut.img"_s});
            RunTool(m_tools[u"cp"_s], {cut, prefix + u"restored.img"_s});
            QFile notes(prefix + u"said.txt"_s);
            if (notes.open(QIODevice::WriteOnly))
                notes.write(QStringLiteral("cut at %1 ms of a %2 ms run\nthe check said:\n%3\n"
                                           "the run said:\n%4\nthe restore said:\n%5\n")
                                .arg(cutAt)
                                .arg(runMs)
                                .arg(check.Out, runSaid, said)
                                .toUtf8());
        }
        QFile::remove(cut);
        QFile::remove(asCut);
        int lost = 0;
        int lostInCut = 0;
        QStringList examples;
        for (const auto& [path, content] : m_original) {
            const auto it = now.find(path);
            if (it != now.end() && it->second == content)
                continue;
            ++lost;
            if (!path.endsWith(u'/') && !leftContents.contains(content))
                ++lostInCut;
            if (examples.size() < 3)
                examples << path;
        }
        QStringList extra;
        for (const auto& [path, content] : now) {
            if (!m_original.count(path) && extra.size() < 3)
                extra << path;
        }
        // exFAT through FUSE renames by erasing the old entry and then writing the new one, so
        // a cut between the two leaves a file under no name at all, which no program on top can
        // prevent or undo. Such a trial passes only when that is all it lost (files, each gone
        // from the cut under every name, nothing in their place) and the restore said so:
        // those records failed, kept in restore.ini and listed in error.txt.
        if (GetParam().FileSystem != Kind::Ext4 && lost > 0 && lost == lostInCut &&
            extra.isEmpty() && recordsKept &&
            said.contains(QStringLiteral(" %1 failed").arg(lost))) {
            std::cout << "trial " << trial + 1 << ": the file system lost " << lost
                      << " file(s) in the cut under no name at all (e.g. "
                      << examples.join(u", "_s).toStdString()
                      << "); the restore kept their records and said: "
                      << said.trimmed().toStdString() << "\n";
            continue;
        }
        ++failedTrials;
        ADD_FAILURE() << "trial " << trial + 1 << ", cut at " << cutAt << " ms of a " << runMs
                      << " ms run: " << lost << " of " << m_original.size()
                      << " original entries not back (" << lostInCut
                      << " files of them were in the cut under no name at all), e.g. "
                      << examples.join(u", "_s).toStdString()
                      << "; entries not there before: " << extra.join(u", "_s).toStdString()
                      << "; the restore said: " << said.trimmed().toStdString();
    }
    EXPECT_EQ(failedTrials, 0) << "of " << m_trials << " trials";
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, PowerCutTest,
    testing::Values(Case{"Ext4", Kind::Ext4, Before::Nothing},
                    Case{"Ext4FlushedBuffers", Kind::Ext4, Before::FlushedBuffers},
                    Case{"Ext4OtherProgramsFsync", Kind::Ext4, Before::OtherProgramsFsync},
                    Case{"Exfat", Kind::Exfat, Before::Nothing},
                    Case{"ExfatFlushedBuffers", Kind::Exfat, Before::FlushedBuffers}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

} // namespace
