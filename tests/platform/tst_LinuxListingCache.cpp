// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxListingCache.h"
#include "platform/NameCodec.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using linuxfs::FolderId;

// The renames a file system holds back, as the cache sees them: folders moved on paper (new
// path -> old one, both ending in '/') and the folders read afresh while they wait.
struct PaperRenames : LinuxListingCache::HeldRenames {
    std::map<QString, QString> Moves;
    std::vector<FolderId> ReadAfresh;

    bool MovesFolders() const override { return !Moves.empty(); }
    QString PhysicalPath(const QString& folderPath) const override {
        for (const auto& [moved, from] : Moves) {
            if (folderPath.startsWith(moved))
                return from + folderPath.mid(moved.size());
        }
        return folderPath;
    }
    void MakeBeforeReading(FolderId folder) override { ReadAfresh.push_back(folder); }
};

QStringList Listing(LinuxListingCache& cache, const QString& folder) {
    QStringList names;
    for (QString name = cache.StartListing(folder); !name.isEmpty(); name = cache.NextName())
        names.append(name);
    return names;
}

FolderId IdOf(const TempTree& tree, const char* folder) {
    struct stat st {};
    ::stat(tree.Bytes(folder).constData(), &st);
    return {st.st_dev, st.st_ino};
}

qsizetype OpenDescriptors() {
    return QDir(u"/proc/self/fd"_s)
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// A folder renamed through the file system: every index that led to its listing or to one
// below it by the old path lets go (the path index, the slots with their descriptors, the
// cursor), while the identity index finds the same listings under the new path.
TEST(LinuxListingCacheTest, AFolderRenameLeavesNoIndexLeadingThroughTheOldPath) {
    TempTree tree{"A/", "A/a", "A/B/", "A/B/b"};
    PaperRenames held;
    LinuxListingCache cache(held);
    cache.Trust(true);
    const auto outer = cache.Fetch(tree.Path("A/"));
    ASSERT_EQ(Listing(cache, tree.Path("A/B/")), QStringList{u"b"_s});
    const auto inner = cache.Fetch(tree.Path("A/B/"));
    ASSERT_GE(cache.SlotDescriptor(tree.Path("A/")), 0);
    ASSERT_GE(cache.SlotDescriptor(tree.Path("A/B/")), 0);

    ASSERT_EQ(std::rename(tree.Bytes("A").constData(), tree.Bytes("Z").constData()), 0);
    const auto kind = cache.NoteRemoved(Paths::Split(tree.Path("A")));
    cache.NoteAdded(tree.Path("Z"), Paths::Split(tree.Path("Z")), kind);
    cache.DropPathsUnder(tree.Path("A"));

    EXPECT_EQ(cache.KeptUnder(tree.Path("A/")), nullptr);
    EXPECT_EQ(cache.KeptUnder(tree.Path("A/B/")), nullptr);
    EXPECT_EQ(cache.TrustedKept(tree.Path("A/B/")), nullptr);
    EXPECT_EQ(cache.SlotDescriptor(tree.Path("A/")), -1);
    EXPECT_EQ(cache.SlotDescriptor(tree.Path("A/B/")), -1);
    EXPECT_EQ(cache.CursorKindOf(tree.Path("A/B/b")), std::nullopt);
    EXPECT_EQ(cache.CursorKindOf(tree.Path("A/B/"), u"b"_s), std::nullopt);
    // The walk goes on in the folder under its new path without reading it again.
    EXPECT_EQ(cache.Fetch(tree.Path("Z/")), outer);
    EXPECT_EQ(cache.Fetch(tree.Path("Z/B/")), inner);
    EXPECT_EQ(Listing(cache, tree.Path("Z/B/")), QStringList{u"b"_s});
    EXPECT_EQ(cache.CursorKindOf(tree.Path("Z/B/b")), FolderListing::Kind::File);
}

// Outside a run a folder changed by another program is read again; while trusted the kept
// listing is served as it is, until it is forgotten.
TEST(LinuxListingCacheTest, ChangesByOthersAreSeenUnlessTrustedUntilForgotten) {
    TempTree tree{"F/", "F/a"};
    PaperRenames held;
    LinuxListingCache cache(held);
    const auto first = cache.Fetch(tree.Path("F/"));
    EXPECT_EQ(cache.Fetch(tree.Path("F/")), first);

    // Kernels before 6.13 keep folder times in ticks of a few milliseconds; a change within
    // the tick of the listing would not show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tree.MakeFile("F/b");
    EXPECT_EQ(Listing(cache, tree.Path("F/")), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(first->StillKept);

    cache.Trust(true);
    const quint64 stamp = cache.TrustedKept(tree.Path("F/"))->Stamp;
    tree.MakeFile("F/c");
    EXPECT_EQ(Listing(cache, tree.Path("F/")), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(cache.TrustedKept(tree.Path("F/"))->Stamp, stamp);
    cache.ForgetAll();
    EXPECT_EQ(cache.TrustedKept(tree.Path("F/")), nullptr);
    EXPECT_EQ(Listing(cache, tree.Path("F/")), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_NE(cache.TrustedKept(tree.Path("F/"))->Stamp, stamp);
}

// The renames held back in a folder must be made before it is read afresh, and only then: a
// listing served from what is kept already shows them.
TEST(LinuxListingCacheTest, AFolderIsAnnouncedToTheHeldRenamesOnlyWhenReadAfresh) {
    TempTree tree{"F/", "F/a", "G/"};
    PaperRenames held;
    LinuxListingCache cache(held);
    cache.Trust(true);
    cache.Fetch(tree.Path("F/"));
    cache.Fetch(tree.Path("F/"));
    cache.Fetch(tree.Path("G/"));
    cache.Fetch(tree.Path("F/"));
    ASSERT_EQ(held.ReadAfresh.size(), 2u);
    EXPECT_EQ(held.ReadAfresh[0], IdOf(tree, "F"));
    EXPECT_EQ(held.ReadAfresh[1], IdOf(tree, "G"));
    cache.ForgetAll();
    cache.Fetch(tree.Path("F/"));
    EXPECT_EQ(held.ReadAfresh.size(), 3u);
}

// Descriptors of folders are kept in the slots only while trusted, and every one is closed
// when the slots are let go: a folder held open outside a run keeps its drive from being
// unmounted.
TEST(LinuxListingCacheTest, SlotsHoldDescriptorsOnlyWhileTrusted) {
    TempTree tree{"A/", "A/B/", "A/B/C/", "D/"};
    const qsizetype before = OpenDescriptors();
    PaperRenames held;
    {
        LinuxListingCache cache(held);
        cache.Fetch(tree.Path("A/"));
        EXPECT_EQ(cache.SlotDescriptor(tree.Path("A/")), -1);
        EXPECT_EQ(cache.SlotWithDescriptor(tree.Path("A/")), nullptr);
        EXPECT_EQ(OpenDescriptors(), before);

        cache.Trust(true);
        for (const char* folder : {"A/", "A/B/", "A/B/C/", "D/", "A/"})
            cache.Fetch(tree.Path(folder));
        ASSERT_NE(cache.SlotWithDescriptor(tree.Path("A/B/")), nullptr);
        EXPECT_GT(OpenDescriptors(), before);
        EXPECT_LE(OpenDescriptors(), before + 2);
        cache.ForgetAll();
        EXPECT_EQ(OpenDescriptors(), before);

        cache.Fetch(tree.Path("A/"));
        cache.Fetch(tree.Path("A/B/"));
        EXPECT_GT(OpenDescriptors(), before);
        cache.Trust(false);
        EXPECT_EQ(OpenDescriptors(), before);

        cache.Trust(true);
        cache.Fetch(tree.Path("D/"));
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// A folder moved by a rename not made yet is listed where it still is, whether it is opened
// by its full path or relative to the folder it is in, and so is a folder below it.
TEST(LinuxListingCacheTest, AFolderMovedByAHeldRenameIsReadWhereItIsOnTheDisk) {
    TempTree tree{"P/", "P/Old/", "P/Old/x", "P/Old/Sub/", "P/Old/Sub/y"};
    PaperRenames held;
    LinuxListingCache cache(held);
    cache.Trust(true);
    held.Moves.emplace(tree.Path("P/New/"), tree.Path("P/Old/"));
    EXPECT_EQ(Listing(cache, tree.Path("P/New/Sub/")), QStringList{u"y"_s});
    ASSERT_EQ(Listing(cache, tree.Path("P/")), QStringList{u"Old"_s});
    EXPECT_EQ(Listing(cache, tree.Path("P/New/")), (QStringList{u"Sub"_s, u"x"_s}));
    ASSERT_GE(cache.SlotDescriptor(tree.Path("P/New/")), 0);
    EXPECT_EQ(cache.SlotWithDescriptor(tree.Path("P/New/"))->PathBytes,
              tree.Bytes("P/New/").size());
    EXPECT_EQ(cache.Fetch(tree.Path("P/New/"))->Id, IdOf(tree, "P/Old"));
}

} // namespace
