// SPDX-License-Identifier: GPL-3.0-or-later
// The planned view: every change stays in memory, the disk is only read, and what the plan
// shows after a change is what the disk would show after the same change.

#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/PlannedFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

QStringList Listing(FileSystem& fs, const QString& folder) {
    QStringList names;
    for (QString name = fs.StartListing(folder); !name.isEmpty(); name = fs.NextName())
        names << name;
    return names;
}

int FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.Number;
    }
    return 0;
}

class PlannedFileSystemTest : public testing::Test {
protected:
    TempTree tree{"album/", "album/b.txt", "album/inner/", "album/inner/c.txt", "a.txt", ".hidden"};
    LinuxFileSystem disk;
    PlannedFileSystem plan{disk};
};

TEST_F(PlannedFileSystemTest, RenamedFolderIsListedUnderItsNewNameOnly) {
    const QString r = tree.Root();
    tree.WriteFile("album/inner/c.txt", "inside\r\n");
    plan.Rename(r + QStringLiteral("album"), r + QStringLiteral("Album 2"));
    EXPECT_EQ(Listing(plan, r), (QStringList{QStringLiteral("a.txt"), QStringLiteral("Album 2")}));
    EXPECT_EQ(Listing(plan, r + QStringLiteral("Album 2/")),
              (QStringList{QStringLiteral("b.txt"), QStringLiteral("inner")}));
    EXPECT_EQ(Listing(plan, r + QStringLiteral("Album 2/inner/")),
              QStringList{QStringLiteral("c.txt")});
    EXPECT_EQ(FailureOf([&] { plan.StartListing(r + QStringLiteral("album/")); }),
              FailureNumber::PathNotFound);
    EXPECT_EQ(plan.Attributes(r + QStringLiteral("Album 2")) & FileSystem::DirectoryBit,
              FileSystem::DirectoryBit);

    // Deeper renames inside the renamed folder, then the folder once more.
    plan.Rename(r + QStringLiteral("Album 2/inner/c.txt"),
                r + QStringLiteral("Album 2/inner/C.txt"));
    plan.Rename(r + QStringLiteral("Album 2"), r + QStringLiteral("Album 3"));
    EXPECT_EQ(Listing(plan, r + QStringLiteral("Album 3/inner/")),
              QStringList{QStringLiteral("C.txt")});
    EXPECT_EQ(plan.ReadTextLines(r + QStringLiteral("Album 3/inner/C.txt")),
              QStringList{QStringLiteral("inside")})
        << "the content is read from where the entry lies on disk";

    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("a.txt"),
                           QStringLiteral("album/"), QStringLiteral("album/b.txt"),
                           QStringLiteral("album/inner/"), QStringLiteral("album/inner/c.txt")}))
        << "the disk is never changed";
}

TEST_F(PlannedFileSystemTest, RefusesWhatTheDiskWouldRefuse) {
    const QString r = tree.Root();
    EXPECT_EQ(
        FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("album")); }),
        FailureNumber::FileExists);
    EXPECT_EQ(
        FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral(".hidden")); }),
        FailureNumber::FileExists);
    EXPECT_EQ(FailureOf([&] {
                  plan.Rename(r + QStringLiteral("gone.txt"), r + QStringLiteral("x.txt"));
              }),
              FailureNumber::FileNotFound);
    EXPECT_EQ(FailureOf([&] {
                  plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("nowhere/a.txt"));
              }),
              FailureNumber::PathNotFound);
    plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("z.txt"));
    EXPECT_EQ(FailureOf([&] { plan.Attributes(r + QStringLiteral("a.txt")); }),
              FailureNumber::FileNotFound);
    EXPECT_EQ(FailureOf([&] { plan.ReadTextLines(r + QStringLiteral("a.txt")); }),
              FailureNumber::FileNotFound);
}

TEST_F(PlannedFileSystemTest, TextFilesAreWrittenAndDeletedInThePlanOnly) {
    const QString r = tree.Root();
    plan.WriteTextLines(r + QStringLiteral("restore.ini"), {QStringLiteral("x\ty")});
    EXPECT_EQ(plan.FindPlainFile(r + QStringLiteral("RESTORE.INI")), QStringLiteral("restore.ini"));
    EXPECT_EQ(plan.ReadTextLines(r + QStringLiteral("restore.ini")),
              QStringList{QStringLiteral("x\ty")});
    EXPECT_FALSE(tree.Exists("restore.ini"));
    plan.DeleteFile(r + QStringLiteral("a.txt"));
    EXPECT_EQ(Listing(plan, r),
              (QStringList{QStringLiteral("album"), QStringLiteral("restore.ini")}));
    EXPECT_TRUE(tree.Exists("a.txt"));
}

// A plan that drops its text files still asks for every line and lists the file where the
// disk would; the lines are not kept, and the file reads back empty.
TEST_F(PlannedFileSystemTest, DroppedTextFilesAreListedButNotKept) {
    PlannedFileSystem dropping(disk, PlannedFileSystem::WrittenText::Dropped);
    const QString r = tree.Root();
    int asked = 0;
    dropping.WriteTextLinesFrom(r + QStringLiteral("restore.ini"), [&](QString& line) {
        line = QStringLiteral("line");
        return ++asked <= 3;
    });
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(dropping.FindPlainFile(r + QStringLiteral("restore.ini")),
              QStringLiteral("restore.ini"));
    EXPECT_TRUE(dropping.ReadTextLines(r + QStringLiteral("restore.ini")).isEmpty());
    EXPECT_TRUE(dropping.WrittenFiles().at(r + QStringLiteral("restore.ini")).isEmpty());
    EXPECT_FALSE(tree.Exists("restore.ini"));
}

// A folder's rename moves what the plan holds below it and nothing of its neighbours whose
// names begin the same way ("ab!" sorts between "ab" and "ab/", "ab0" after "ab/").
TEST(PlannedFileSystemMoves, FolderRenameMovesOnlyItsOwnEntries) {
    TempTree tree{"ab/", "ab/in/", "ab/in/x", "ab!/", "ab!/y", "ab0/", "ab0/z"};
    LinuxFileSystem disk;
    PlannedFileSystem plan{disk};
    const QString r = tree.Root();
    for (const char* folder : {"ab/in/", "ab!/", "ab0/"})
        Listing(plan, r + QString::fromUtf8(folder));
    plan.Rename(r + QStringLiteral("ab/in/x"), r + QStringLiteral("ab/in/X1"));
    plan.Rename(r + QStringLiteral("ab"), r + QStringLiteral("cd"));
    plan.Rename(r + QStringLiteral("cd/in"), r + QStringLiteral("cd/out"));
    EXPECT_EQ(Listing(plan, r),
              (QStringList{QStringLiteral("ab!"), QStringLiteral("ab0"), QStringLiteral("cd")}));
    EXPECT_EQ(Listing(plan, r + QStringLiteral("cd/out/")), QStringList{QStringLiteral("X1")});
    EXPECT_EQ(Listing(plan, r + QStringLiteral("ab!/")), QStringList{QStringLiteral("y")});
    EXPECT_EQ(Listing(plan, r + QStringLiteral("ab0/")), QStringList{QStringLiteral("z")});
    EXPECT_EQ(plan.Attributes(r + QStringLiteral("cd/out/X1")), 0);
    EXPECT_EQ(FailureOf([&] { plan.Attributes(r + QStringLiteral("ab/in/x")); }),
              FailureNumber::FileNotFound);
}

// The restore run resolves the folders of its records: the plan answers with the paths the
// disk would give after the planned renames, and a path renamed away is not found.
TEST_F(PlannedFileSystemTest, RealPathsAreThoseOfThePlan) {
    const QString r = tree.Root();
    const QString real = disk.RealPath(r);
    plan.Rename(r + QStringLiteral("album"), r + QStringLiteral("Album 2"));
    plan.Rename(r + QStringLiteral("Album 2/inner"), r + QStringLiteral("Album 2/Inner"));
    EXPECT_EQ(plan.RealPath(r + QStringLiteral("Album 2/Inner/")),
              real + QStringLiteral("/Album 2/Inner"));
    EXPECT_EQ(plan.RealPath(r + QStringLiteral("Album 2/Inner/c.txt")),
              real + QStringLiteral("/Album 2/Inner/c.txt"));
    EXPECT_EQ(plan.RealPath(r + QStringLiteral("Album 2/Inner/../b.txt")),
              real + QStringLiteral("/Album 2/b.txt"));
    // As on the disk: a missing entry is 53, one whose folder is missing 76.
    plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("A.txt"));
    EXPECT_EQ(FailureOf([&] { plan.RealPath(r + QStringLiteral("a.txt")); }),
              FailureNumber::FileNotFound);
    EXPECT_EQ(FailureOf([&] { plan.RealPath(r + QStringLiteral("album/")); }),
              FailureNumber::PathNotFound);
    EXPECT_EQ(FailureOf([&] { plan.RealPath(r + QStringLiteral("Album 2/inner/c.txt")); }),
              FailureNumber::PathNotFound);
    // Renamed back, the entry is found under its first name again.
    plan.Rename(r + QStringLiteral("Album 2"), r + QStringLiteral("album"));
    EXPECT_EQ(plan.RealPath(r + QStringLiteral("album/Inner")),
              real + QStringLiteral("/album/Inner"));
}

// A name longer than Linux takes is refused as the disk refuses it.
TEST_F(PlannedFileSystemTest, RefusesANameOverTheByteLimit) {
    const QString r = tree.Root();
    EXPECT_EQ(FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QString(256, u'x')); }),
              FailureNumber::BadFileName);
    EXPECT_EQ(FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QString(255, u'x')); }),
              0);
}

// The disk of a file system that ignores case, as far as the plan asks.
class CaselessDisk : public LinuxFileSystem {
public:
    bool IgnoresCase(const QString&) override { return true; }
};

// Where the file system ignores case, a name in another case is taken, except by the entry
// itself: a change of case alone is a rename like any other.
TEST(PlannedFileSystemCaseless, ComparesNamesAsTheFileSystemDoes) {
    TempTree tree{"a.txt", "Y.txt", "sub/", "sub/b.txt"};
    CaselessDisk disk;
    PlannedFileSystem plan{disk};
    const QString r = tree.Root();
    EXPECT_EQ(
        FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("y.TXT")); }),
        FailureNumber::FileExists);
    EXPECT_EQ(FailureOf([&] {
                  plan.Rename(r + QStringLiteral("sub/b.txt"), r + QStringLiteral("Y.TXT"));
              }),
              FailureNumber::FileExists);
    EXPECT_EQ(
        FailureOf([&] { plan.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("A.txt")); }),
        0);
    EXPECT_EQ(Listing(plan, r), (QStringList{QStringLiteral("A.txt"), QStringLiteral("sub"),
                                             QStringLiteral("Y.txt")}));
    EXPECT_EQ(plan.Attributes(r + QStringLiteral("y.txt")), 0) << "found in any case";

    // On a file system that keeps case apart, the same names are free.
    LinuxFileSystem exact;
    PlannedFileSystem apart{exact};
    EXPECT_EQ(
        FailureOf([&] { apart.Rename(r + QStringLiteral("a.txt"), r + QStringLiteral("y.TXT")); }),
        0);
}

} // namespace
