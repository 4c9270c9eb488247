// SPDX-License-Identifier: GPL-3.0-or-later
// Renames beneath the chosen folder, as a restore makes them: every folder on the way opened
// beneath the chosen folder's descriptor and never through a symbolic link, with openat2 and
// with the walk one component at a time that older kernels get.

#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

struct Case {
    const char* from;
    const char* to;
    int number; // 0: renamed
};

class RenameBeneathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { LinuxFileSystem::ResolveByComponents(GetParam()); }
    void TearDown() override { LinuxFileSystem::ResolveByComponents(false); }
};

const Case kCases[] = {
    {"a", "b", 0},
    {"sub/x", "sub/y", 0},
    {"sub/y", "moved", 0},
    {"taken1", "taken2", 58},
    {"missing", "c", 53},
    {"nodir/x", "sub/z", 76},
    {"file/x", "sub/z", 76},
    {"link/victim", "sub/v", 75},
    {"sub/w", "link/w", 75},
    {"sub/../a", "c", 75},
    {"sub/./w", "c", 75},
    {"deep/hop/victim", "c", 75},
    {"linkfile", "linkfile2", 0},
};

// Renames every case of the table with rename(root, from, to), in order, and checks the
// answers and that nothing outside moved.
void RenameTheCases(const std::function<void(const QString& root, const QString& from,
                                             const QString& to)>& rename) {
    TempTree outside{"victim", "dir/", "dir/inner"};
    TempTree tree{"a", "sub/", "sub/x", "sub/w", "taken1", "taken2", "file", "deep/"};
    tree.MakeLink("link", outside.Bytes("").chopped(1));
    tree.MakeLink("deep/hop", outside.Bytes("").chopped(1));
    tree.MakeLink("linkfile", outside.Bytes("victim"));
    const auto outsideBefore = outside.Snapshot();
    const QString root = tree.Root().chopped(1);
    for (const Case& c : kCases) {
        const int number = FailureNumberOf(
            [&] { rename(root, QString::fromUtf8(c.from), QString::fromUtf8(c.to)); });
        EXPECT_EQ(number, c.number) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_TRUE(tree.Exists("moved") && tree.Exists("b") && tree.Exists("linkfile2"));
}

TEST_P(RenameBeneathTest, RenamesInsideAndRefusesEveryWayOut) {
    LinuxFileSystem fs;
    RenameTheCases([&](const QString& root, const QString& from, const QString& to) {
        fs.RenameBeneath(root, from, to);
    });
}

// A folder held for a restore answers every case as its path does.
TEST_P(RenameBeneathTest, AHeldFolderRenamesAsItsPath) {
    LinuxFileSystem fs;
    std::unique_ptr<FileSystem::HeldFolder> held;
    RenameTheCases([&](const QString& root, const QString& from, const QString& to) {
        if (!held)
            held = fs.HoldFolder(root);
        held->Rename(from, to);
    });
}

// The chosen folder renamed while it is held, and a link to a folder outside put at its path:
// the renames stay in the folder that was chosen, and nothing outside moves.
TEST_P(RenameBeneathTest, AHeldFolderSwappedForALinkKeepsItsRenamesInside) {
    TempTree outside{"a", "sub/", "sub/x"};
    TempTree tree{"chosen/", "chosen/a", "chosen/sub/", "chosen/sub/x"};
    const auto outsideBefore = outside.Snapshot();
    LinuxFileSystem fs;
    const std::unique_ptr<FileSystem::HeldFolder> held = fs.HoldFolder(tree.Path("chosen"));
    held->Rename(u"a"_s, u"b"_s);
    ASSERT_EQ(::rename(tree.Bytes("chosen").constData(), tree.Bytes("chosen.moved").constData()),
              0);
    tree.MakeLink("chosen", outside.Bytes("").chopped(1));
    held->Rename(u"b"_s, u"a"_s);
    held->Rename(u"sub/x"_s, u"sub/y"_s);
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_TRUE(tree.Exists("chosen.moved/a") && tree.Exists("chosen.moved/sub/y"));
    EXPECT_FALSE(tree.Exists("chosen.moved/b") || tree.Exists("chosen.moved/sub/x"));
}

// The folder renamed in last stays open for the next rename in it. A link swapped in at its
// path meanwhile leads nowhere: the rename stays in that folder. A rename of the held folder's
// own that moves the folder, or one above it, lets it go: its old path then fails as any
// missing path does, and its new one is the folder.
TEST_P(RenameBeneathTest, AHeldFolderKeepsTheLastFolderOnlyWhileItsPathNamesIt) {
    TempTree outside{"x", "y"};
    TempTree tree{"chosen/",         "chosen/up/",      "chosen/up/sub/", "chosen/up/sub/a",
                  "chosen/up/sub/b", "chosen/up/sub/c", "chosen/up/sub/d"};
    const auto outsideBefore = outside.Snapshot();
    LinuxFileSystem fs;
    const std::unique_ptr<FileSystem::HeldFolder> held = fs.HoldFolder(tree.Path("chosen"));
    held->Rename(u"up/sub/a"_s, u"up/sub/x"_s);
    ASSERT_EQ(::rename(tree.Bytes("chosen/up/sub").constData(),
                       tree.Bytes("chosen/up/sub.moved").constData()),
              0);
    tree.MakeLink("chosen/up/sub", outside.Bytes("").chopped(1));
    held->Rename(u"up/sub/x"_s, u"up/sub/a"_s);
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_TRUE(tree.Exists("chosen/up/sub.moved/a"));
    ASSERT_EQ(::unlink(tree.Bytes("chosen/up/sub").constData()), 0);

    // The restore's own renames: the folder above, then the folder itself.
    held->Rename(u"up/sub.moved/b"_s, u"up/sub.moved/y"_s);
    held->Rename(u"up"_s, u"top"_s);
    EXPECT_EQ(FailureNumberOf([&] { held->Rename(u"up/sub.moved/c"_s, u"up/sub.moved/z"_s); }), 76);
    held->Rename(u"top/sub.moved/c"_s, u"top/sub.moved/z"_s);
    held->Rename(u"top/sub.moved"_s, u"top/sub"_s);
    EXPECT_EQ(FailureNumberOf([&] { held->Rename(u"top/sub.moved/d"_s, u"top/sub.moved/w"_s); }),
              76);
    held->Rename(u"top/sub/d"_s, u"top/sub/w"_s);
    EXPECT_EQ(tree.Names("chosen/top/sub"), (QList<QByteArray>{"a", "w", "y", "z"}));
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
}

// A folder that cannot be opened when it is held fails each rename as its path would, and is
// looked up again at the next.
TEST_P(RenameBeneathTest, AHeldFolderMissingFailsEachRenameAsItsPath) {
    TempTree tree{"a"};
    LinuxFileSystem fs;
    const std::unique_ptr<FileSystem::HeldFolder> held = fs.HoldFolder(tree.Path("later"));
    EXPECT_EQ(FailureNumberOf([&] { held->Rename(u"a"_s, u"b"_s); }),
              FailureNumberOf([&] { fs.RenameBeneath(tree.Path("later"), u"a"_s, u"b"_s); }));
    tree.Make({"later/", "later/a"});
    EXPECT_EQ(FailureNumberOf([&] { held->Rename(u"a"_s, u"b"_s); }), 0);
    EXPECT_TRUE(tree.Exists("later/b"));
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameBeneathTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "ComponentByComponent" : "Openat2";
                         });

// What a held folder tells of its folders' entries goes by the ways a rename takes: beneath the
// folder, never through a link.
TEST(HeldFolderLookTest, NamesAndEntriesAreLookedUpBeneathTheFolderOnly) {
    TempTree outside{"secret"};
    TempTree tree{"chosen/", "chosen/a", "chosen/sub/", "chosen/sub/x"};
    tree.MakeLink("chosen/link", outside.Bytes("").chopped(1));
    LinuxFileSystem fs;
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "by its path");
        const std::unique_ptr<FileSystem::HeldFolder> folder =
            held ? fs.HoldFolder(tree.Path("chosen"))
                 : fs.FileSystem::HoldFolder(tree.Path("chosen"));
        EXPECT_EQ(folder->Names(u""_s), (QSet<QByteArray>{"a", "sub", "link"}));
        EXPECT_EQ(folder->Names(u"sub"_s), QSet<QByteArray>{"x"});
        EXPECT_FALSE(folder->Names(u"missing"_s));
        EXPECT_EQ(folder->Holds(u"sub/x"_s), true);
        EXPECT_EQ(folder->Holds(u"sub/y"_s), false);
        EXPECT_EQ(FailureNumberOf([&] { folder->Names(u"link"_s); }), 75);
        EXPECT_EQ(FailureNumberOf([&] { folder->Holds(u"link/secret"_s); }), 75);
        EXPECT_EQ(FailureNumberOf([&] { folder->Names(u"../chosen"_s); }), 75);
    }
}

} // namespace
