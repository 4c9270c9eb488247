// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Drives.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"
#include "support/PlannedDrives.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Checks how paths are matched to drives, which mounts count as drives, how folders are cleaned
// and listed, and when a drive is ready. Tables of strings cover the matching, filtering and
// cleaning. TreeTest builds real folders and links in a temporary directory, and some of its tests
// name those folders as drive roots in a PlannedDrives. The last tests ask the running system for
// its mounts, so they check properties of the list and not fixed contents.
struct DriveOfCase {
    const char16_t* path;
    const char16_t* expected;
};

class DriveOfPathTest : public testing::TestWithParam<DriveOfCase> {};

TEST_P(DriveOfPathTest, PicksTheLongestRootByWholeComponents) {
    // "/" comes first and holds every absolute path, so taking the first root that matches would
    // give the wrong drive for "/media/usb/inner/x", which three of these roots hold.
    const QStringList roots = {QStringLiteral("/"), QStringLiteral("/media/usb"),
                               QStringLiteral("/media/usb/inner"), QStringLiteral("/home")};
    EXPECT_EQ(DriveOfPath(QString::fromUtf16(GetParam().path), roots),
              QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DriveOfPathTest,
    testing::Values(DriveOfCase{u"/", u"/"}, DriveOfCase{u"/etc", u"/"},
                    DriveOfCase{u"/media/usb", u"/media/usb"},
                    DriveOfCase{u"/media/usb/music/a", u"/media/usb"},
                    DriveOfCase{u"/media/usb/inner/x", u"/media/usb/inner"},
                    // A root is a whole component: "/media/usb2" is not on "/media/usb".
                    DriveOfCase{u"/media/usb2", u"/"}, DriveOfCase{u"/homework", u"/"},
                    DriveOfCase{u"/home/u", u"/home"}, DriveOfCase{u"relative/path", u""},
                    DriveOfCase{u"", u""}));

// An empty string is the answer for "on no drive", even for an absolute path.
TEST(DriveOfPath, NoRootsHoldNothing) {
    EXPECT_EQ(DriveOfPath(QStringLiteral("/a"), {}), u"");
}

struct PseudoCase {
    const char* type;
    const char16_t* root;
    bool pseudo;
};

class PseudoFileSystemTest : public testing::TestWithParam<PseudoCase> {};

// Type and place decide together: tmpfs is left out on /dev/shm but kept on /tmp. The ext4 case on
// /runner guards against taking /run as a bare text prefix.
TEST_P(PseudoFileSystemTest, LeavesOutWhatHoldsNoUserFiles) {
    EXPECT_EQ(IsPseudoFileSystem(GetParam().type, QString::fromUtf16(GetParam().root)),
              GetParam().pseudo)
        << GetParam().type << " on " << QString::fromUtf16(GetParam().root).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, PseudoFileSystemTest,
    testing::Values(PseudoCase{"ext4", u"/", false}, PseudoCase{"proc", u"/proc", true},
                    PseudoCase{"sysfs", u"/sys", true},
                    PseudoCase{"cgroup2", u"/sys/fs/cgroup/unified", true},
                    PseudoCase{"devpts", u"/dev/pts", true}, PseudoCase{"tmpfs", u"/dev/shm", true},
                    PseudoCase{"tmpfs", u"/run/user/1000", true},
                    PseudoCase{"squashfs", u"/snap/core/17", true},
                    // Removable media and ordinary folders stay, whatever their type.
                    PseudoCase{"vfat", u"/run/media/anna/STICK", false},
                    PseudoCase{"vfat", u"/media/anna/STICK", false},
                    PseudoCase{"tmpfs", u"/tmp", false}, PseudoCase{"ext4", u"/runner", false},
                    PseudoCase{"fuse.sshfs", u"/home/anna/remote", false},
                    PseudoCase{"fuse.gvfsd-fuse", u"/home/anna/.gvfs", true}));

struct CleanCase {
    const char16_t* path;
    const char16_t* clean;
};

class CleanFolderPathTest : public testing::TestWithParam<CleanCase> {};

// In "/a//b/./c/.." the empty and "." components drop out and ".." takes "c" away, which leaves
// "/a/b".
TEST_P(CleanFolderPathTest, HasNoTrailingSeparatorButTheRoot) {
    EXPECT_EQ(CleanFolderPath(QString::fromUtf16(GetParam().path)),
              QString::fromUtf16(GetParam().clean));
}

INSTANTIATE_TEST_SUITE_P(Paths, CleanFolderPathTest,
                         testing::Values(CleanCase{u"/", u"/"}, CleanCase{u"//", u"/"},
                                         CleanCase{u"/a/b/", u"/a/b"},
                                         CleanCase{u"/a//b/./c/..", u"/a/b"},
                                         // An escaped byte of a broken name survives.
                                         CleanCase{u"/a/x\xDCFF/", u"/a/x\xDCFF"}));

// No folder "sub" is made for this: "sub/.." cancels out and leaves the working folder plus "/x".
TEST(CleanFolderPath, ResolvesARelativePathAgainstTheWorkingFolder) {
    EXPECT_EQ(CleanFolderPath(QStringLiteral("sub/../x")), QDir::currentPath() + u"/x"_s);
}

// Each test gets its own temporary folder, which QTemporaryDir removes with the fixture; whatever
// it cannot remove has to be cleaned up by the test itself.
class TreeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The temporary directory may itself be reached through a link. With the resolved path as
        // the base, expected paths still compare equal once DriveOf has followed links.
        m_root = QDir(m_dir.path()).canonicalPath();
    }
    // Creates missing parents too, and a folder that already exists counts as success. The check
    // is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
    QString Make(const QString& relative) {
        const QString path = m_root + u'/' + relative;
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return path;
    }
    // Opening for writing creates the empty file, and QFile closes it on leaving. The parent
    // folder must exist already. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void Touch(const QString& relative) {
        QFile file(m_root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QString m_root;
};

// "A" and "a" are equal in upper case, so the exact name decides and "A" (U+0041) comes before "a"
// (U+0061). Links to folders are listed like folders; files, hidden names, links to files and
// dangling links are not.
TEST_F(TreeTest, ListsVisibleSubfoldersSortedByUpperCaseThenExactName) {
    for (const char16_t* name : {u"b", u"a", u"A", u"Zed", u"ß", u".hidden", u"élan"})
        Make(QString::fromUtf16(name));
    // A folder one level down, which must show up in the listing of "a" but not in that of the
    // root.
    Make(QStringLiteral("a/deeper"));
    Touch(QStringLiteral("file.txt"));
    Touch(QStringLiteral(".hiddenfile"));
    ASSERT_EQ(::symlink((m_root + u"/b"_s).toUtf8().constData(),
                        (m_root + u"/link"_s).toUtf8().constData()),
              0);
    ASSERT_EQ(::symlink((m_root + u"/file.txt"_s).toUtf8().constData(),
                        (m_root + u"/filelink"_s).toUtf8().constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent-target", (m_root + u"/dangling"_s).toUtf8().constData()), 0);

    // Upper-cased unit by unit: "ß" stays itself (U+00DF) and sorts after "ÉLAN" (U+00C9).
    EXPECT_EQ(ListSubfolders(m_root),
              (QStringList{u"A"_s, u"a"_s, u"b"_s, u"link"_s, u"Zed"_s, u"élan"_s, u"ß"_s}));
    EXPECT_EQ(ListSubfolders(m_root + u'/'), ListSubfolders(m_root));
    EXPECT_EQ(ListSubfolders(m_root + u"/a"_s), QStringList{u"deeper"_s});
}

TEST_F(TreeTest, AFolderWithABrokenNameCanBeListedAndFoundAgain) {
    // The two bytes are not valid UTF-8 and are appended after encoding, since the path has to
    // reach mkdir as raw bytes.
    const QByteArray broken = QFile::encodeName(m_root) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(broken.constData(), 0755), 0);

    const QStringList names = ListSubfolders(m_root);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(names.size(), 1);
    // Each byte that cannot be decoded becomes the code unit 0xDC00 plus the byte, so 0xFF gives
    // U+DCFF. EncodeName turns these back into the same bytes, and that is how the folder is found
    // again.
    EXPECT_EQ(names.front(), QString::fromUtf16(u"bad\xDCFF\xDCFE"));
    EXPECT_EQ(EncodeName(m_root + u'/' + names.front()), broken);
    EXPECT_TRUE(FolderExists(m_root + u'/' + names.front()));
    // QTemporaryDir cannot remove a name it cannot decode.
    EXPECT_EQ(::rmdir(broken.constData()), 0);
}

// Listing reports no error for a missing path or a plain file, so an empty result does not tell
// whether the folder exists; FolderExists does.
TEST_F(TreeTest, AMissingOrUnreadableFolderListsNothing) {
    Touch(QStringLiteral("file.txt"));
    EXPECT_TRUE(ListSubfolders(m_root + u"/missing"_s).isEmpty());
    EXPECT_TRUE(ListSubfolders(m_root + u"/file.txt"_s).isEmpty());
    EXPECT_FALSE(FolderExists(m_root + u"/missing"_s));
    EXPECT_FALSE(FolderExists(m_root + u"/file.txt"_s));
    EXPECT_TRUE(FolderExists(m_root));
}

TEST_F(TreeTest, CurrentFolderIsTheWorkingFolderOnlyOnItsOwnDrive) {
    PlannedDrives drives;
    const QString a = Make(QStringLiteral("a"));
    const QString b = Make(QStringLiteral("b"));
    const QString work = Make(QStringLiteral("a/work/deep"));
    drives.Entries = {{a, {}}, {b, QStringLiteral("B")}};
    // The trailing separator is there on purpose: CurrentFolder must return the folder without it.
    drives.Working = work + u'/';

    EXPECT_EQ(drives.CurrentFolder(a), work);
    EXPECT_EQ(drives.CurrentFolder(b), b);
    EXPECT_EQ(drives.DriveOf(work), a);
    // The path need not exist; its drive follows from the root it lies under.
    EXPECT_EQ(drives.DriveOf(b + u"/not/there/yet"_s), b);
    // Lies beside both planned roots and "/" is not among them, so no drive holds it.
    EXPECT_EQ(drives.DriveOf(m_root + u"/c"_s), u"");
}

TEST_F(TreeTest, DriveOfFollowsALinkToTheDriveItLeadsTo) {
    PlannedDrives drives;
    const QString a = Make(QStringLiteral("a"));
    const QString b = Make(QStringLiteral("b"));
    Make(QStringLiteral("b/target"));
    drives.Entries = {{a, {}}, {b, {}}};
    ASSERT_EQ(
        ::symlink((b + u"/target"_s).toUtf8().constData(), (a + u"/link"_s).toUtf8().constData()),
        0);

    EXPECT_EQ(drives.DriveOf(a + u"/link"_s), b);
    // This path does not exist, so the link in it is not followed and the written path decides: it
    // stays on a, although the link itself leads to b.
    EXPECT_EQ(drives.DriveOf(a + u"/link/deeper/not/there"_s), a);
}

TEST_F(TreeTest, ADriveWhoseRootCannotBeReadIsNotReady) {
    PlannedDrives drives;
    const QString a = Make(QStringLiteral("a"));
    Touch(QStringLiteral("file"));
    // The folder really exists, so only its entry in Dead can make the drive not ready.
    drives.Dead = {Make(QStringLiteral("dead"))};

    EXPECT_TRUE(drives.IsReady(a));
    EXPECT_FALSE(drives.IsReady(drives.Dead.front()));
    // A plain Drives looks at the real file system here, where neither a missing path nor a file
    // is a ready root.
    EXPECT_FALSE(Drives().IsReady(m_root + u"/missing"_s));
    EXPECT_FALSE(Drives().IsReady(m_root + u"/file"_s));
    EXPECT_NO_THROW(drives.EnsureReady(a));
    for (const QString& root : {drives.Dead.front(), m_root + u"/missing"_s, QString()}) {
        try {
            drives.EnsureReady(root);
            // Reached only when EnsureReady returned without throwing.
            ADD_FAILURE() << "no failure for " << root.toStdString();
        } catch (const Failure& failure) {
            // The planned dead drive, the missing folder and the empty root must all give the same
            // number and text.
            EXPECT_EQ(failure.Number, 68);
            EXPECT_EQ(failure.Text, u"Device unavailable");
        }
    }
}

// Without a label the root stands alone, with no empty brackets after it.
TEST(DriveDisplayName, ShowsTheLabelWhereThereIsOne) {
    EXPECT_EQ(DriveDisplayName({QStringLiteral("/"), {}}), u"/");
    EXPECT_EQ(DriveDisplayName({QStringLiteral("/media/usb"), QStringLiteral("STICK")}),
              u"/media/usb [STICK]");
}

TEST(SystemDrives, ListsTheDriveOfTheWorkingFolderAndNoPseudoFileSystem) {
    const Drives drives;
    const QList<DriveEntry> list = drives.List();
    ASSERT_FALSE(list.isEmpty());
    for (qsizetype i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(list[i].Root.startsWith(u'/')) << list[i].Root.toStdString();
        EXPECT_FALSE(list[i].Root.startsWith(u"/proc")) << list[i].Root.toStdString();
        EXPECT_FALSE(list[i].Root.startsWith(u"/sys")) << list[i].Root.toStdString();
        if (i > 0) {
            // Strictly less, so the roots are sorted and none is listed twice.
            EXPECT_LT(list[i - 1].Root, list[i].Root);
        }
    }
    const QString drive = drives.DriveOf(QDir::currentPath());
    // Fatal, because the checks below make no sense for the empty "on no drive" answer.
    ASSERT_FALSE(drive.isEmpty());
    EXPECT_TRUE(drives.IsReady(drive));
    EXPECT_EQ(drives.CurrentFolder(drive), QDir::currentPath());
}

} // namespace

// A file system mounted and unmounted while the program runs changes the mount stamp, and
// the drive list then finds it and loses it again. (Other tests may mount meanwhile: only
// this mount's own line is looked for.)
TEST(SystemDrives, AMountComingAndGoingChangesTheStampAndTheList) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The mount table holds resolved paths, so the point must be canonical to be found in it.
    const QString point = QDir(dir.path()).canonicalPath() + QStringLiteral("/stick");
    ASSERT_TRUE(QDir().mkpath(point));
    const QByteArray pointBytes = EncodeName(point);
    // The same object serves before, during and after the mount, so a list or stamp kept from an
    // earlier call would be noticed.
    const Drives drives;
    ASSERT_FALSE(drives.MountsStamp().isEmpty());
    // The spaces on both sides match the mount point as a whole field, so a longer path that
    // merely contains it is not taken for it.
    ASSERT_FALSE(drives.MountsStamp().contains(" " + pointBytes + " "));
    // The quotes keep the path one word for the shell. Error output is dropped because a refused
    // mount only skips the test.
    const QByteArray mount =
        "mount -t tmpfs -o size=1m dorvane-test '" + pointBytes + "' 2>/dev/null";
    if (std::system(mount.constData()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (not root, or no mount permission)";
    // Results are only collected while the file system is mounted and are checked after the
    // unmount. A fatal assertion in between would leave the test early, with the tmpfs still
    // mounted and the temporary folder impossible to remove.
    const QByteArray mounted = drives.MountsStamp();
    bool listed = false;
    for (const DriveEntry& drive : drives.List())
        listed = listed || drive.Root == point;
    const int unmounted = std::system(("umount '" + pointBytes + "'").constData());
    ASSERT_EQ(unmounted, 0);
    EXPECT_TRUE(mounted.contains(" " + pointBytes + " "));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(drives.MountsStamp().contains(" " + pointBytes + " "));
}
