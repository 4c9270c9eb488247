// SPDX-License-Identifier: GPL-3.0-or-later
// Folders read ahead on other threads: each folder taken holds what reading it there and then
// gives, wanted or not, its failure comes to the one who takes it, and a folder taken again is
// read again.

#include "copy/FolderPrefetch.h"
#include "platform/Failure.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

QStringList Names(const std::vector<DiskEntry>& entries) {
    QStringList names;
    for (const DiskEntry& entry : entries)
        names << entry.Name + (entry.Type == DiskEntry::Kind::Folder ? u"/"_s : QString());
    names.sort();
    return names;
}

TEST(FolderPrefetch, EachFolderTakenHoldsWhatReadingItGives) {
    TempTree tree{"a/", "a/1.mp3", "a/inner/", "b/", "b/2.mp3", "b/3.mp3", "c/", "top.txt"};
    const QString root = tree.Root().chopped(1);
    for (const int threads : {0, 1, 4}) {
        FolderPrefetch prefetch(threads);
        // Wanted in one order, one of them twice, taken in another; one taken unwanted.
        for (const char* name : {"c", "b", "a", "b"})
            prefetch.Want(root + u'/' + QString::fromUtf8(name));
        EXPECT_EQ(Names(prefetch.Take(root)),
                  (QStringList{u"a/"_s, u"b/"_s, u"c/"_s, u"top.txt"_s}));
        EXPECT_EQ(Names(prefetch.Take(root + u"/a"_s)), (QStringList{u"1.mp3"_s, u"inner/"_s}));
        EXPECT_EQ(Names(prefetch.Take(root + u"/b"_s)), (QStringList{u"2.mp3"_s, u"3.mp3"_s}));
        EXPECT_TRUE(prefetch.Take(root + u"/c"_s).empty());
    }
}

TEST(FolderPrefetch, AFailureComesToTheOneWhoTakesTheFolder) {
    TempTree tree{"a/"};
    const QString missing = tree.Path("gone");
    FolderPrefetch prefetch(2);
    prefetch.Want(missing);
    prefetch.Want(tree.Path("a"));
    EXPECT_TRUE(prefetch.Take(tree.Path("a")).empty());
    try {
        prefetch.Take(missing);
        ADD_FAILURE() << "a missing folder was read";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Path, missing);
    }
}

TEST(FolderPrefetch, AFolderTakenAgainIsReadAgain) {
    TempTree tree{"a/", "a/1.mp3"};
    FolderPrefetch prefetch(2);
    prefetch.Want(tree.Path("a"));
    EXPECT_EQ(Names(prefetch.Take(tree.Path("a"))), QStringList{u"1.mp3"_s});
    tree.Make({"a/2.mp3"});
    prefetch.Want(tree.Path("a"));
    EXPECT_EQ(Names(prefetch.Take(tree.Path("a"))), (QStringList{u"1.mp3"_s, u"2.mp3"_s}));
}

} // namespace
