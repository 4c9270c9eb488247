// SPDX-License-Identifier: GPL-3.0-or-later
// The target presets end to end on the file systems they are for: exFAT (exfat-fuse) and NTFS
// as Windows sees it (ntfs-3g with windows_names, which refuses every name Windows cannot
// use), each on an image over a loop device. A tree of accented, Cyrillic, CJK, reserved and
// case-twin names is renamed, copied onto a fresh image of the same kind without loss, and
// restored.

#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"
#include "support/Tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>

namespace {

using namespace Qt::StringLiterals;

enum class Kind { ExFat, Ntfs };

// One file-system image over a loop device, mounted through FUSE. Whatever happens in the
// test, the destructor unmounts it and frees the loop device.
class MountedImage {
public:
    MountedImage(Kind kind, const QString& folder, const QString& name)
        : m_kind(kind), m_image(folder + name + u".img"_s), m_mount(folder + name + u"/"_s) {}
    ~MountedImage() { Unmount(); }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // What keeps the test from running here, "" when nothing does.
    static QString Missing(Kind kind) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return u"no /dev/fuse"_s;
        if (::access("/dev/loop-control", R_OK | W_OK) != 0)
            return u"no loop devices (/dev/loop-control)"_s;
        QStringList tools = {u"losetup"_s, u"fusermount"_s};
        if (kind == Kind::ExFat)
            tools << u"mkfs.exfat"_s << u"mount.exfat-fuse"_s;
        else
            tools << u"mkntfs"_s << u"ntfs-3g"_s;
        for (const QString& tool : tools) {
            if (FindTool(tool).isEmpty())
                return tool + u" is not installed"_s;
        }
        return {};
    }

    // Makes the image and mounts it; "" when done, else what failed.
    QString Make() {
        if (!RunTool(FindTool(u"truncate"_s), {u"-s"_s, u"64M"_s, m_image}))
            return u"truncate failed"_s;
        const bool made = m_kind == Kind::ExFat
                              ? RunTool(FindTool(u"mkfs.exfat"_s), {m_image}).Ok()
                              : RunTool(FindTool(u"mkntfs"_s), {u"-F"_s, u"-Q"_s, m_image}).Ok();
        if (!made)
            return u"cannot make the file system on "_s + m_image;
        const auto device = RunTool(FindTool(u"losetup"_s), {u"-f"_s, u"--show"_s, m_image});
        m_device = device.Out.trimmed();
        if (!device || m_device.isEmpty())
            return u"no free loop device"_s;
        if (::mkdir(QFile::encodeName(m_mount).constData(), 0755) != 0 && errno != EEXIST)
            return u"cannot make the mount point"_s;
        return Mount(m_kind == Kind::Ntfs) ? QString() : u"cannot mount "_s + m_device;
    }

    // NTFS: with windows_names every name Windows cannot use is refused.
    bool Mount(bool windowsNames) {
        ToolRun done;
        if (m_kind == Kind::ExFat)
            done = RunTool(FindTool(u"mount.exfat-fuse"_s), {m_device, m_mount});
        else if (windowsNames)
            done =
                RunTool(FindTool(u"ntfs-3g"_s), {u"-o"_s, u"windows_names"_s, m_device, m_mount});
        else
            done = RunTool(FindTool(u"ntfs-3g"_s), {m_device, m_mount});
        m_mounted = done.Ok();
        return m_mounted;
    }

    // Under load FUSE can still be busy for a moment (another test taking the status of every
    // mount, say), so the unmount is tried again for a second.
    bool TryUnmount() {
        const QString fusermount = FindTool(u"fusermount"_s);
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (RunTool(fusermount, {u"-u"_s, m_mount}).Ok())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // A mount left behind would outlive the test: at last it is undone lazily.
    void Unmount() {
        if (m_mounted) {
            if (!TryUnmount())
                RunTool(FindTool(u"fusermount"_s), {u"-u"_s, u"-z"_s, m_mount});
            m_mounted = false;
        }
        if (!m_device.isEmpty() && !m_mounted) {
            RunTool(FindTool(u"losetup"_s), {u"-d"_s, m_device});
            m_device.clear();
        }
    }

    // The driver of the last mount may still hold the device for a moment after the unmount,
    // so the new mount is tried again too.
    bool Remount(bool windowsNames) {
        if (m_mounted) {
            if (!TryUnmount())
                return false;
            m_mounted = false;
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (Mount(windowsNames))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // The root as Dorvane's paths spell a folder: ending in "/".
    QString Root() const { return m_mount; }
    QByteArray Bytes() const { return QFile::encodeName(m_mount); }

private:
    Kind m_kind;
    QString m_image;
    QString m_mount;
    QString m_device;
    bool m_mounted = false;
};

bool IsFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray ReadFile(const QByteArray& path) {
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, n);
    ::close(fd);
    return data;
}

bool WriteFile(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// Every entry below root with its content ("name/" for a folder), in a stable order; the
// restore file is the run's, not the tree's.
QStringList Snapshot(const QByteArray& root, const QByteArray& relative = {}) {
    QStringList all;
    for (const QByteArray& name : NamesIn(root + relative)) {
        if (relative.isEmpty() && name == "restore.ini")
            continue;
        const QByteArray path = relative + name;
        if (IsFolder(root + path)) {
            all << DecodeName(path + '/');
            all << Snapshot(root, path + '/');
        } else {
            all << DecodeName(path) + u'=' + QString::fromUtf8(ReadFile(root + path));
        }
    }
    return all;
}

// Copies the tree below `from` into `to` as a user's file manager would; the entries that
// could not be made are returned.
QStringList CopyTree(const QByteArray& from, const QByteArray& to) {
    QStringList refused;
    for (const QByteArray& name : NamesIn(from)) {
        if (IsFolder(from + name)) {
            if (::mkdir((to + name).constData(), 0755) != 0)
                refused << DecodeName(to + name);
            else
                refused << CopyTree(from + name + '/', to + name + '/');
        } else if (!WriteFile(to + name, ReadFile(from + name))) {
            refused << DecodeName(to + name);
        }
    }
    return refused;
}

// Pairs of siblings whose names differ only in letter case, as "a | A".
QStringList CaseTwins(const QByteArray& folder) {
    QStringList twins;
    std::map<QString, QString> seen;
    for (const QByteArray& name : NamesIn(folder)) {
        const QString decoded = DecodeName(name);
        const auto [it, added] = seen.emplace(decoded.toUpper(), decoded);
        if (!added)
            twins << it->second + u" | "_s + decoded;
        if (IsFolder(folder + name))
            twins << CaseTwins(folder + name + '/');
    }
    return twins;
}

// One run over `root` (ending in "/") with the preset, or a restore run.
RunOutcome StartRun(const QString& root, TargetKind target, bool restore,
                    const QString& restoreFile) {
    RenameSettings settings;
    SetDefaultConfig(settings);
    ApplyTargetPreset(settings, target);
    settings.Path = root.chopped(1);
    settings.RestoreFileNames = restore ? 1 : 0;
    settings.RestoreIniFileName = restoreFile;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
    FolderHost host(settings.Path);
    RunDriver driver(settings, files, snapshot, host);
    return driver.Button1_Click();
}

const char* const kFixture[] = {"Beyoncé – Déjà Vu.mp3",
                                "Медный всадник/",
                                "Медный всадник/03 - Воскресение.mp3",
                                "東京 日記.txt",
                                "Lubię Mówić.flac",
                                "CON.txt",
                                "aux",
                                "trail.",
                                "sp ",
                                "what_ever (live).MP3"};

class TargetFileSystemsTest : public testing::Test {
protected:
    void MakeFixture(const QByteArray& root, bool withForbidden) {
        for (const char* path : kFixture) {
            const QByteArray relative(path);
            if (relative.endsWith('/'))
                ASSERT_EQ(::mkdir((root + relative).constData(), 0755), 0) << path;
            else
                ASSERT_TRUE(WriteFile(root + relative, "content of " + relative)) << path;
        }
        if (!withForbidden)
            return;
        // What only a case-sensitive POSIX file system holds.
        for (const char* path : {"Song.mp3", "SONG.mp3", "what?.txt", "a:b.txt",
                                 "Медный всадник/Ёлка.txt", "Медный всадник/ЁЛКА.txt"})
            ASSERT_TRUE(WriteFile(root + path, QByteArray("content of ") + path)) << path;
    }

    TempTree scratch;
};

TEST_F(TargetFileSystemsTest, FatPresetOnExFat) {
    const QString missing = MountedImage::Missing(Kind::ExFat);
    if (!missing.isEmpty())
        GTEST_SKIP() << "exFAT test cannot mount an image here: " << missing.toStdString();
    MountedImage disk(Kind::ExFat, scratch.Root(), u"disk"_s);
    const QString why = disk.Make();
    if (!why.isEmpty())
        GTEST_SKIP() << "exFAT test cannot mount an image here: " << why.toStdString();
    MakeFixture(disk.Bytes(), false);
    const QStringList before = Snapshot(disk.Bytes());

    const RunOutcome renamed = StartRun(disk.Root(), Fat, false, {});
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    EXPECT_GT(renamed.RenameCount, 0);
    EXPECT_TRUE(renamed.Names.IsEmpty()) << renamed.Names.StillInvalid.join(u", "_s).toStdString();
    const QStringList after = Snapshot(disk.Bytes());
    EXPECT_EQ(after.size(), before.size());
    // Every letter stays: the Unicode names are only tidied.
    EXPECT_TRUE(after.contains(u"Beyoncé – Déjà Vu.mp3=content of Beyoncé – Déjà Vu.mp3"_s))
        << after.join(u"\n"_s).toStdString();
    EXPECT_TRUE(after.contains(u"CON_.txt=content of CON.txt"_s));
    EXPECT_TRUE(after.contains(u"Trail=content of trail."_s));

    MountedImage copy(Kind::ExFat, scratch.Root(), u"copy"_s);
    ASSERT_EQ(copy.Make(), QString());
    EXPECT_EQ(CopyTree(disk.Bytes(), copy.Bytes()), QStringList());
    EXPECT_EQ(Snapshot(copy.Bytes()), after);

    const RunOutcome restored = StartRun(disk.Root(), Custom, true, renamed.RestoreFileWritten);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(Snapshot(disk.Bytes()), before);
}

// The tree comes from a Linux disk, with names Windows refuses and case twins; the rename
// runs with windows_names on, so a single name Windows cannot use would fail the run.
TEST_F(TargetFileSystemsTest, NtfsPresetOnNtfsAsWindowsSeesIt) {
    const QString missing = MountedImage::Missing(Kind::Ntfs);
    if (!missing.isEmpty())
        GTEST_SKIP() << "NTFS test cannot mount an image here: " << missing.toStdString();
    MountedImage disk(Kind::Ntfs, scratch.Root(), u"disk"_s);
    const QString why = disk.Make();
    if (!why.isEmpty())
        GTEST_SKIP() << "NTFS test cannot mount an image here: " << why.toStdString();
    ASSERT_TRUE(disk.Remount(false));
    MakeFixture(disk.Bytes(), true);
    const QStringList before = Snapshot(disk.Bytes());
    ASSERT_FALSE(CaseTwins(disk.Bytes()).isEmpty());
    ASSERT_TRUE(disk.Remount(true));

    const RunOutcome renamed = StartRun(disk.Root(), Ntfs, false, {});
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    EXPECT_TRUE(renamed.Names.IsEmpty()) << renamed.Names.StillInvalid.join(u", "_s).toStdString();
    const QStringList after = Snapshot(disk.Bytes());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(CaseTwins(disk.Bytes()), QStringList());

    MountedImage copy(Kind::Ntfs, scratch.Root(), u"copy"_s);
    ASSERT_EQ(copy.Make(), QString());
    EXPECT_EQ(CopyTree(disk.Bytes(), copy.Bytes()), QStringList());
    EXPECT_EQ(Snapshot(copy.Bytes()), after);

    // The first names are names Windows refuses: they come back on the POSIX namespace.
    ASSERT_TRUE(disk.Remount(false));
    const RunOutcome restored = StartRun(disk.Root(), Custom, true, renamed.RestoreFileWritten);
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(Snapshot(disk.Bytes()), before);
}

} // namespace
