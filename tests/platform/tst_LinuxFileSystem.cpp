// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

namespace {

using namespace Qt::StringLiterals;

// Gives the text of the Failure that f throws. When f throws nothing the answer is an empty
// string, so a later contains() check for some words fails instead of passing by accident. An
// exception of another type goes through to the test.
QString FailureTextOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.Text;
    }
    return {};
}

// Walks a folder to its end; an empty name is the end mark. The object has one listing in
// progress, so calling this abandons whatever listing the test had begun and leaves the new one
// exhausted.
QStringList Listing(FileSystem& fs, const QString& folder) {
    QStringList names;
    for (QString name = fs.StartListing(folder); !name.isEmpty(); name = fs.NextName())
        names.append(name);
    return names;
}

TEST(LinuxListingTest, ListsSortedWithoutHiddenAndSystemEntries) {
    // The byte FF is not valid UTF-8 and comes back as the single unit U+DCFF, which sorts last.
    // "A" stands before "a" because both upper-case alike and the exact name decides. The two dot
    // names and the pipe are the entries expected to be missing, while the link is listed like a
    // file.
    TempTree tree{"b", "A", "a", "C/", "C/inside", ".hidden", ".hiddenDir/", "\xff"};
    tree.MakeLink("link", "C");
    ASSERT_EQ(::mkfifo(tree.Bytes("pipe").constData(), 0644), 0);
    LinuxFileSystem fs;

    EXPECT_EQ(Listing(fs, tree.Root()),
              (QStringList{u"A"_s, u"a"_s, u"b"_s, u"C"_s, u"link"_s, u"\xdcff"_s}));
    // Asking again after the end must go on answering the empty name and not begin anew.
    EXPECT_EQ(fs.NextName(), QString());
    EXPECT_EQ(Listing(fs, tree.Path("C/")), QStringList{u"inside"_s});
}

TEST(LinuxListingTest, StartingAListingAbandonsTheOneInProgress) {
    TempTree tree{"a", "b", "F/", "F/x", "F/y"};
    LinuxFileSystem fs;
    EXPECT_EQ(fs.StartListing(tree.Root()), u"a"_s);
    EXPECT_EQ(fs.StartListing(tree.Path("F/")), u"x"_s);
    EXPECT_EQ(fs.NextName(), u"y"_s);
    EXPECT_EQ(fs.NextName(), QString());
    EXPECT_EQ(fs.StartListing(tree.Root()), u"a"_s);
    // The root listing was just started and stands at "a", so "b" would come next. The lookup
    // finds "b" without regard to case, but it lists the root on its own account, and that ends
    // the walk: the next name is empty.
    EXPECT_EQ(fs.FindPlainFile(tree.Path("B")), u"b"_s);
    // Finding a file lists its folder too.
    EXPECT_EQ(fs.NextName(), QString());
}

// A name relative to the tree and the exact attribute value expected for it, with 0 for an entry
// that has none of the bits.
struct AttributeCase {
    const char* name;
    int bits;
};

// true: read while the folder is being listed (from what the listing learnt); false: read
// from the disk.
class LinuxAttributesTest : public testing::TestWithParam<std::tuple<AttributeCase, bool>> {};

// The answer must be the same from both sources. That matters most for ".hidden", ".hiddenFolder"
// and "pipe", which the listing does not give out and which must still be answered while the
// folder is being listed.
TEST_P(LinuxAttributesTest, AreReadWithoutFollowingLinks) {
    TempTree tree{"file", "Folder/", ".hidden", ".hiddenFolder/"};
    tree.MakeLink("linkToFolder", "Folder");
    tree.MakeLink("brokenLink", "nowhere");
    ASSERT_EQ(::mkfifo(tree.Bytes("pipe").constData(), 0644), 0);
    LinuxFileSystem fs;
    const auto [entry, listed] = GetParam();
    if (listed)
        fs.StartListing(tree.Root());
    EXPECT_EQ(fs.Attributes(tree.Path(entry.name)), entry.bits) << entry.name;
}

// Seven entries, each with and without a listing, make fourteen tests. Both links answer 0: one
// points to a folder and would show DirectoryBit if it were followed, the other points nowhere and
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Entries, LinuxAttributesTest,
    testing::Combine(testing::Values(AttributeCase{"file", 0},
                                     AttributeCase{"Folder", FileSystem::DirectoryBit},
                                     AttributeCase{"linkToFolder", 0},
                                     AttributeCase{"brokenLink", 0},
                                     AttributeCase{".hidden", FileSystem::HiddenBit},
                                     AttributeCase{".hiddenFolder", FileSystem::HiddenBit |
                                                                        FileSystem::DirectoryBit},
                                     AttributeCase{"pipe", FileSystem::SystemBit}),
                     testing::Bool()));

// The walk asks with folder and name apart; the answer, or the failure, must be that for the
// whole path, whether the folder is being listed or not.
TEST(LinuxAttributesTest, AskedWithFolderAndNameApartAnswerAsForTheWholePath) {
    TempTree tree{"file", "Folder/", "Folder/inside", ".hidden", "Other/", "Other/file"};
    tree.MakeLink("link", "Folder");
    ASSERT_EQ(::mkfifo(tree.Bytes("pipe").constData(), 0644), 0);
    for (const bool listed : {false, true}) {
        // A new object for each pass, so that the pass without a listing has nothing kept from the
        // one before.
        LinuxFileSystem fs;
        if (listed)
            fs.StartListing(tree.Root());
        // Two of the names hold a separator. "Folder/inside" must be found one level down, and
        // "none/x" must fail for its missing folder (76), not for a missing entry (53) as "none"
        // does.
        for (const QString& name : {u"file"_s, u"Folder"_s, u".hidden"_s, u"link"_s, u"pipe"_s,
                                    u"Folder/inside"_s, u"none"_s, u"none/x"_s}) {
            const QString path = tree.Root() + name;
            // Both results start at -1, which a call that throws leaves in place. Two failures
            // thus compare equal, while a failure on one side and a plain file (0) on the other do
            // not.
            int whole = -1;
            const int wholeFailure = FailureNumberOf([&] { whole = fs.Attributes(path); });
            int apart = -1;
            const int apartFailure =
                FailureNumberOf([&] { apart = fs.EntryAttributes(tree.Root(), name); });
            EXPECT_EQ(apartFailure, wholeFailure) << name.toStdString() << ", listed " << listed;
            EXPECT_EQ(apart, whole) << name.toStdString() << ", listed " << listed;
        }
        // Another folder's entry of a name the listing holds too.
        EXPECT_EQ(fs.EntryAttributes(tree.Path("Other/"), u"file"_s), 0);
        // The root has an entry "Folder" but "Other/" has none. An answer taken from the root's
        // listing by name alone would be DirectoryBit here instead of 53.
        EXPECT_EQ(FailureNumberOf([&] { fs.EntryAttributes(tree.Path("Other/"), u"Folder"_s); }),
                  53);
    }
    LinuxFileSystem fs;
    ASSERT_EQ(fs.StartListing(tree.Root()), u"file"_s);
    // The folder is renamed while its parent is being listed, so what the listing learnt about
    // kinds has to move to the new name and be gone from the old one.
    fs.Rename(tree.Path("Folder"), tree.Path("Renamed"));
    EXPECT_EQ(fs.EntryAttributes(tree.Root(), u"Renamed"_s), FileSystem::DirectoryBit);
    EXPECT_EQ(FailureNumberOf([&] { fs.EntryAttributes(tree.Root(), u"Folder"_s); }), 53);
}

// One operation that must be refused, the number it must fail with, and a label that is printed
// when the check fails.
struct RefusalCase {
    const char* what;
    std::function<void(FileSystem&, const TempTree&)> operation;
    int number;
};

class LinuxRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Each refusal is checked three ways: by its number, by a snapshot of the tree before and after,
// and by the listing the object had kept. The last would catch an operation that changes the kept
// listing first and then fails on disk.
TEST_P(LinuxRefusalTest, IsReportedWithItsNumberAndChangesNothing) {
    TempTree tree{"file", "other", "Folder/", "Folder/inside", "Empty/"};
    tree.MakeLink("link", "file");
    const auto before = tree.Snapshot();
    LinuxFileSystem fs;
    // Listed first, so that a refusal must not leave the kept listing wrong either.
    const QStringList listedBefore = Listing(fs, tree.Root());

    EXPECT_EQ(FailureNumberOf([&] { GetParam().operation(fs, tree); }), GetParam().number)
        << GetParam().what;
    EXPECT_EQ(tree.Snapshot(), before) << GetParam().what;
    EXPECT_EQ(Listing(fs, tree.Root()), listedBefore) << GetParam().what;
}

// 300 bytes once encoded, over the limit of 255 bytes that the usual Linux file systems set for
// one name.
const QString TooLongName = QString(300, u'x');

// Read together, the cases show how the numbers are told apart: 53 for a missing entry, 76 when
// the folder on the way to it is missing or is no folder, 75 when the entry is there but of a kind
// the operation does not take, 52 for a new name that cannot be used, 5 for a line that cannot be
// written. Moving a folder into itself also answers 75.
INSTANTIATE_TEST_SUITE_P(
    Operations, LinuxRefusalTest,
    testing::Values(
        RefusalCase{"list a missing folder",
                    [](FileSystem& fs, const TempTree& t) { fs.StartListing(t.Path("none/")); },
                    76},
        RefusalCase{"list a file as a folder",
                    [](FileSystem& fs, const TempTree& t) { fs.StartListing(t.Path("file/")); },
                    76},
        RefusalCase{"attributes of a missing entry",
                    [](FileSystem& fs, const TempTree& t) { fs.Attributes(t.Path("none")); }, 53},
        RefusalCase{"attributes in a missing folder",
                    [](FileSystem& fs, const TempTree& t) { fs.Attributes(t.Path("none/x")); }, 76},
        RefusalCase{
            "rename a missing entry",
            [](FileSystem& fs, const TempTree& t) { fs.Rename(t.Path("none"), t.Path("new")); },
            53},
        RefusalCase{
            "rename from a missing folder",
            [](FileSystem& fs, const TempTree& t) { fs.Rename(t.Path("none/x"), t.Path("new")); },
            76},
        RefusalCase{"rename into a missing folder",
                    [](FileSystem& fs, const TempTree& t) {
                        // The source exists, so 76 can come only from the folder of the target.
                        fs.Rename(t.Path("file"), t.Path("none/file"));
                    },
                    76},
        RefusalCase{"rename to a name too long",
                    [](FileSystem& fs, const TempTree& t) {
                        fs.Rename(t.Path("file"), t.Root() + TooLongName);
                    },
                    52},
        RefusalCase{"rename to an empty name",
                    [](FileSystem& fs, const TempTree& t) { fs.Rename(t.Path("file"), t.Root()); },
                    52},
        RefusalCase{
            "rename to ..",
            [](FileSystem& fs, const TempTree& t) { fs.Rename(t.Path("file"), t.Path("..")); }, 52},
        RefusalCase{"rename to a name holding NUL",
                    [](FileSystem& fs, const TempTree& t) {
                        // The part before the NUL is the name of an existing entry. Were the name
                        // cut off at the NUL, as a C string is, the rename would meet "other" and
                        // fail with 58 instead of 52.
                        fs.Rename(t.Path("file"), t.Path("other") + QChar(u'\0') + u"x"_s);
                    },
                    52},
        RefusalCase{"rename to a name with half a surrogate pair",
                    [](FileSystem& fs, const TempTree& t) {
                        // U+D83D is the first half of a pair and has no UTF-8 form by itself. It
                        // is not one of the units such as U+DCFF that stand for a raw byte, so
                        // there are no bytes to write for it.
                        fs.Rename(t.Path("file"), t.Path("x") + QChar(char16_t(0xD83D)));
                    },
                    52},
        RefusalCase{"rename a folder into itself",
                    [](FileSystem& fs, const TempTree& t) {
                        // "Folder/sub" does not exist, so the refusal is for the move into itself
                        // and not for a name already taken.
                        fs.Rename(t.Path("Folder"), t.Path("Folder/sub"));
                    },
                    75},
        RefusalCase{"delete a missing file",
                    [](FileSystem& fs, const TempTree& t) { fs.DeleteFile(t.Path("none")); }, 53},
        RefusalCase{"delete a folder",
                    [](FileSystem& fs, const TempTree& t) { fs.DeleteFile(t.Path("Empty")); }, 75},
        RefusalCase{"read a missing file",
                    [](FileSystem& fs, const TempTree& t) { fs.ReadTextLines(t.Path("none")); },
                    53},
        RefusalCase{"read a folder",
                    [](FileSystem& fs, const TempTree& t) { fs.ReadTextLines(t.Path("Folder")); },
                    75},
        RefusalCase{"read through a symbolic link",
                    [](FileSystem& fs, const TempTree& t) { fs.ReadTextLines(t.Path("link")); },
                    75},
        RefusalCase{"write into a missing folder",
                    [](FileSystem& fs, const TempTree& t) {
                        fs.WriteTextLines(t.Path("none/restore.ini"), {u"a"_s});
                    },
                    76},
        RefusalCase{
            "write over a folder",
            [](FileSystem& fs, const TempTree& t) { fs.WriteTextLines(t.Path("Empty"), {u"a"_s}); },
            75},
        RefusalCase{
            "write over a symbolic link",
            [](FileSystem& fs, const TempTree& t) { fs.WriteTextLines(t.Path("link"), {u"a"_s}); },
            75},
        RefusalCase{"write a line holding a line break",
                    [](FileSystem& fs, const TempTree& t) {
                        fs.WriteTextLines(t.Path("other"), {u"a\nb"_s});
                    },
                    5}));

// Two entries of the tree in the test; both exist before the rename.
struct ReplaceCase {
    const char* from;
    const char* to;
};

class LinuxNoReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// A plain rename(2) would put "file" in place of "other" and "Folder" in place of the empty folder
// without a word, so the refusal has to be asked for.
TEST_P(LinuxNoReplaceTest, AnExistingTargetIsNeverReplaced) {
    TempTree tree{"file", "other", "Empty/", "Full/", "Full/inside", "Folder/", "Folder/mine"};
    tree.MakeLink("link", "file");
    const auto before = tree.Snapshot();
    LinuxFileSystem fs;
    EXPECT_EQ(
        FailureNumberOf([&] { fs.Rename(tree.Path(GetParam().from), tree.Path(GetParam().to)); }),
        FailureNumber::FileExists);
    EXPECT_EQ(tree.Snapshot(), before);
}

// The kernel would treat these pairs differently: some it would replace, others it would refuse
// for a full folder or for a mix of file and folder. All of them must come out as FileExists,
// since the caller is told that the name is taken and not why the kernel objects.
INSTANTIATE_TEST_SUITE_P(Pairs, LinuxNoReplaceTest,
                         testing::Values(ReplaceCase{"file", "other"}, ReplaceCase{"file", "Empty"},
                                         ReplaceCase{"Folder", "Empty"},
                                         ReplaceCase{"Folder", "Full"},
                                         ReplaceCase{"Folder", "file"},
                                         ReplaceCase{"link", "other"},
                                         ReplaceCase{"file", "link"}));

TEST(LinuxRenameTest, ChangesLetterCaseOnACaseSensitiveFileSystem) {
    // Files made by name hold their own name as content. "song.mp3" read from "Song.mp3" therefore
    // shows that the entry was renamed and not made anew, and the same reading tells "Pair" from
    // "PAIR" after the refused rename.
    TempTree tree{"song.mp3", "Pair", "PAIR"};
    LinuxFileSystem fs;
    fs.Rename(tree.Path("song.mp3"), tree.Path("Song.mp3"));
    EXPECT_EQ(tree.Read("Song.mp3"), QByteArray("song.mp3"));
    // Here both spellings are separate entries: the other one stays.
    EXPECT_EQ(FailureNumberOf([&] { fs.Rename(tree.Path("Pair"), tree.Path("PAIR")); }), 58);
    EXPECT_EQ(tree.Read("Pair"), QByteArray("Pair"));
    EXPECT_EQ(tree.Read("PAIR"), QByteArray("PAIR"));
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"PAIR", "Pair", "Song.mp3"}));
}

TEST(LinuxRenameTest, NameThatIsNotUtf8SurvivesByteForByte) {
    // A lone E9 is "é" in Latin-1 and not valid UTF-8, and neither is FF. They decode to U+DCE9
    // and U+DCFF, and encoding has to give back exactly the byte each unit came from.
    TempTree tree{"caf\xe9", "Fold\xff/"};
    LinuxFileSystem fs;
    const QStringList names = Listing(fs, tree.Root());
    ASSERT_EQ(names, (QStringList{u"caf\xdce9"_s, u"Fold\xdcff"_s}));

    // The new name holds a real "é", so two bytes, C3 A9, replace the single E9. Going back with
    // the listed name must restore E9, or an undo would leave a different file name.
    fs.Rename(tree.Root() + names[0], tree.Root() + u"café"_s);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"Fold\xff", "caf\xc3\xa9"}));
    fs.Rename(tree.Root() + u"café"_s, tree.Root() + names[0]);
    // A folder this time, with one more raw byte added: U+DCFE has to arrive on disk as FE right
    // after the FF that was there.
    fs.Rename(tree.Root() + names[1], tree.Root() + names[1] + u"\xdcfe"_s);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"Fold\xff\xfe", "caf\xe9"}));
    EXPECT_EQ(tree.Read("caf\xe9"), QByteArray("caf\xe9"));
}

// While a run is on, a rename within one folder encodes both names into room it keeps from one
// rename to the next: a long name after a short one and the other way round, names of several
// bytes a unit, and a refused name in between all leave the names on disk and in the listing
// exactly as given.
TEST(LinuxRenameTest, RenamesWithinAFolderWhileARunIsOnKeepEveryNameExact) {
    TempTree tree{"a", "keep"};
    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    ASSERT_EQ(Listing(fs, tree.Root()), (QStringList{u"a"_s, u"keep"_s}));
    const QString longName = QString(40, u'x');
    // Both names stay one byte below the 255-byte limit but are 252 and 127 units long as QString.
    // Room measured in units instead of bytes would be too small for either.
    const QString wide = u"\U0001F600"_s + QString(250, u'y'); // 254 bytes
    const QString accented = QString(127, QChar(u'\u00e9'));   // 254 bytes
    const QString withNul = u"n"_s + QChar(u'\0') + u"ul"_s;
    const QString halfPair = u"h"_s + QChar(char16_t(0xD83D));
    struct Step {
        QString from;
        QString to;
        int failure; // 0 when the rename is made
    };
    // The steps form a chain in which each rename starts from the name the last successful one
    // left. The three refused steps sit between good ones, and the last of them has its bad name
    // as the source, so both sides of a rename are checked.
    const Step steps[] = {
        {u"a"_s, longName, 0},        {longName, u"b"_s, 0},      {u"b"_s, withNul, 52},
        {u"b"_s, u"日本語.txt"_s, 0}, {u"日本語.txt"_s, wide, 0}, {wide, halfPair, 52},
        {wide, accented, 0},          {accented, u"c"_s, 0},      {withNul, u"d"_s, 52},
    };
    // The name the entry has on disk at this point. It moves on only when a step is meant to
    // succeed: after the refused third step it is still "b", which the fourth step starts from.
    QString now = u"a"_s;
    for (const Step& step : steps) {
        EXPECT_EQ(
            FailureNumberOf([&] { fs.Rename(tree.Root() + step.from, tree.Root() + step.to); }),
            step.failure)
            << step.to.toStdString();
        if (step.failure == 0)
            now = step.to;
        // Sorted as bytes after encoding, because that is how the names read from the tree are
        // compared here; the order of the listing follows upper-cased text and can differ.
        QList<QByteArray> onDisk{now.toUtf8(), "keep"};
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(tree.Names(), onDisk) << now.toStdString();
        LinuxFileSystem fresh;
        // The first listing comes from what the run kept, the second from the disk, so a name
        // garbled in the kept listing alone would show here.
        EXPECT_EQ(Listing(fs, tree.Root()), Listing(fresh, tree.Root())) << now.toStdString();
    }
}

TEST(LinuxCacheTest, ARenameShowsInTheNextListingAndInAttributes) {
    TempTree tree{"a", "b", "c", "Sub/", "Sub/x"};
    LinuxFileSystem fs;
    ASSERT_EQ(Listing(fs, tree.Root()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"Sub"_s}));
    // One rename stays in the folder and one leaves it. "z" moves behind "Sub" in the order, "c"
    // goes from the root's listing, and "Sub/", not listed until the end, must show both its old
    // entry and the new one.
    fs.Rename(tree.Path("b"), tree.Path("z"));
    fs.Rename(tree.Path("c"), tree.Path("Sub/c"));
    EXPECT_EQ(Listing(fs, tree.Root()), (QStringList{u"a"_s, u"Sub"_s, u"z"_s}));
    EXPECT_EQ(fs.Attributes(tree.Path("z")), 0);
    EXPECT_EQ(FailureNumberOf([&] { fs.Attributes(tree.Path("b")); }), 53);
    EXPECT_EQ(Listing(fs, tree.Path("Sub/")), (QStringList{u"c"_s, u"x"_s}));
}

TEST(LinuxCacheTest, AFolderRenameLeavesNoListingUnderItsOldPath) {
    TempTree tree{"F/", "F/x", "F/G/", "F/G/y"};
    LinuxFileSystem fs;
    // The inner folder is listed before the outer one, so listings are kept at two depths below
    // the folder about to be renamed.
    ASSERT_EQ(Listing(fs, tree.Path("F/G/")), QStringList{u"y"_s});
    ASSERT_EQ(Listing(fs, tree.Path("F/")), (QStringList{u"G"_s, u"x"_s}));
    ASSERT_EQ(fs.Attributes(tree.Path("F/x")), 0);

    fs.Rename(tree.Path("F"), tree.Path("H"));
    // The old paths lead nowhere now. A listing still kept under one of them would give names here
    // instead of 76, for the folder itself and for the one inside it.
    EXPECT_EQ(FailureNumberOf([&] { fs.StartListing(tree.Path("F/")); }), 76);
    EXPECT_EQ(FailureNumberOf([&] { fs.StartListing(tree.Path("F/G/")); }), 76);
    EXPECT_EQ(FailureNumberOf([&] { fs.Attributes(tree.Path("F/x")); }), 76);
    EXPECT_EQ(Listing(fs, tree.Path("H/")), (QStringList{u"G"_s, u"x"_s}));
    EXPECT_EQ(Listing(fs, tree.Path("H/G/")), QStringList{u"y"_s});

    // A new folder under the old name is a folder of its own.
    tree.MakeFolder("F");
    // The new "F" shares its path with the old one and nothing else. Its file must show, and the
    // rename in "H/" that follows must change the listing of "H/" and leave that of "F/" alone.
    tree.MakeFile("F/new");
    EXPECT_EQ(Listing(fs, tree.Path("F/")), QStringList{u"new"_s});
    fs.Rename(tree.Path("H/x"), tree.Path("H/x2"));
    EXPECT_EQ(Listing(fs, tree.Path("H/")), (QStringList{u"G"_s, u"x2"_s}));
    EXPECT_EQ(Listing(fs, tree.Path("F/")), QStringList{u"new"_s});
}

TEST(LinuxCacheTest, TheListingInProgressGoesOnAfterTheRenamedEntry) {
    TempTree tree{"a", "b", "c"};
    LinuxFileSystem fs;
    ASSERT_EQ(fs.StartListing(tree.Root()), u"a"_s);
    // The walk goes on by sort position. "a" renamed to "zz" lies ahead again and is given a
    // second time at the end; "b" renamed to "a1" falls behind the cursor and is not. The names
    // after "a" are therefore b, c, zz.
    fs.Rename(tree.Path("a"), tree.Path("zz"));
    EXPECT_EQ(fs.NextName(), u"b"_s);
    fs.Rename(tree.Path("b"), tree.Path("a1"));
    EXPECT_EQ(fs.NextName(), u"c"_s);
    EXPECT_EQ(fs.NextName(), u"zz"_s);
    EXPECT_EQ(fs.NextName(), QString());
}

// The run keeps the new names it found settled as the listing's own copies: no second copy
// of each name for as long as the listing is kept.
TEST(LinuxCacheTest, KeptNameSharesTheTextOfTheListingsEntry) {
    TempTree tree{"a", "b", "Sub/", "Sub/s"};
    LinuxFileSystem fs;
    ASSERT_EQ(fs.StartListing(tree.Root()), u"a"_s);
    fs.Rename(tree.Path("a"), tree.Path("zz"));
    // Built at run time so that it has a text buffer of its own. Sharing found below can then come
    // only from the listing handing out the same string twice.
    const QString newName = QString::fromLatin1("zz");
    const QString kept = fs.KeptName(tree.Root(), newName);
    EXPECT_EQ(kept, newName);
    // Equal to the name asked with but not the same buffer: what comes back is the listing's
    // string. The walk then reaches "zz", and NextName must hand out that very buffer.
    EXPECT_FALSE(kept.isSharedWith(newName));
    EXPECT_EQ(fs.NextName(), u"b"_s);
    EXPECT_EQ(fs.NextName(), u"Sub"_s);
    const QString given = fs.NextName();
    ASSERT_EQ(given, newName);
    EXPECT_TRUE(given.isSharedWith(kept));
    // A name not in the listing, or asked of a folder not being listed, comes back as it is.
    const QString missing = QString::fromLatin1("gone");
    EXPECT_TRUE(fs.KeptName(tree.Root(), missing).isSharedWith(missing));
    // The root's listing does hold "zz", but the question is about "Sub/", so the argument itself
    // must come back.
    EXPECT_TRUE(fs.KeptName(tree.Path("Sub/"), newName).isSharedWith(newName));
}

TEST(LinuxCacheTest, ChangesMadeByOthersAreSeen) {
    TempTree tree{"a", "F/"};
    LinuxFileSystem fs;
    ASSERT_EQ(Listing(fs, tree.Root()), (QStringList{u"a"_s, u"F"_s}));
    // Kernels before 6.13 keep folder times in ticks of a few milliseconds; a change within
    // the tick of the listing would not show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Made and deleted directly on disk, past the object. The listing can learn of it only from
    // the folder's changed time, hence the pause before.
    tree.MakeFile("b");
    ::unlink(tree.Bytes("a").constData());
    EXPECT_EQ(Listing(fs, tree.Root()), (QStringList{u"b"_s, u"F"_s}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::rmdir(tree.Bytes("F").constData());
    // The folder gives way to a file of the same name. The list of names stays the same, so it is
    // the attributes that show whether the entry was read again: 0 now, no longer DirectoryBit.
    tree.MakeFile("F");
    EXPECT_EQ(Listing(fs, tree.Root()), (QStringList{u"b"_s, u"F"_s}));
    EXPECT_EQ(fs.Attributes(tree.Path("F")), 0);
    fs.ForgetListings();
    EXPECT_EQ(Listing(fs, tree.Root()), (QStringList{u"b"_s, u"F"_s}));
}

TEST(LinuxCacheTest, DeletingAndWritingFilesShowInTheNextListing) {
    TempTree tree{"a", "b"};
    LinuxFileSystem fs;
    ASSERT_EQ(Listing(fs, tree.Root()), (QStringList{u"a"_s, u"b"_s}));
    fs.DeleteFile(tree.Path("a"));
    fs.WriteTextLines(tree.Path("restore.ini"), {u"x"_s});
    // A written file whose name starts with a dot must stay out of the kept listing, as it would
    // if the folder were read from disk.
    fs.WriteTextLines(tree.Path(".hidden"), {u"x"_s});
    EXPECT_EQ(Listing(fs, tree.Root()), (QStringList{u"b"_s, u"restore.ini"_s}));
}

// Random renames, deletes and writes through one object; after each, every folder must list,
// seek and answer attributes as a fresh object reading the disk does.
TEST(LinuxCacheTest, NeverServesAStaleListingUnderRandomChanges) {
    TempTree tree{"A/", "A/a1", "A/a2", "A/Sub/", "A/Sub/s1", "B/", "B/b1", "B/B2/", "c", "d"};
    LinuxFileSystem fs;
    // A fixed seed, so that a failing step number can be reached again.
    std::mt19937 rng(3);
    // The folders that are changed and compared. They have to stay at these paths, so the rename
    // branch leaves them alone; "A/Sub" and "B/B2" may move.
    const QStringList folders{tree.Root(), tree.Path("A/"), tree.Path("B/")};
    auto pick = [&](const QStringList& from) {
        return from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(rng));
    };
    const QStringList newNames{u"n"_s, u"N"_s, u"m"_s, u"0"_s, u"zz"_s, u"Mid"_s, u"x"_s};
    for (int step = 0; step < 400; ++step) {
        const QString folder = pick(folders);
        const QStringList names = Listing(fs, folder);
        const int op = std::uniform_int_distribution<int>(0, 5)(rng);
        try {
            if (names.isEmpty() || op == 0) {
                fs.WriteTextLines(folder + pick(newNames), {u"line"_s});
            } else if (op == 1) {
                const QString name = pick(names);
                // DeleteFile refuses a folder with 75, and the handler below accepts no failure
                // but FileExists, so folders are passed over.
                if (!(fs.Attributes(folder + name) & FileSystem::DirectoryBit))
                    fs.DeleteFile(folder + name);
            } else {
                // Within the folder, or into another top-level folder; folders move as well.
                const QString target = op == 2 ? pick(folders) : folder;
                const QString name = pick(names);
                // Leaves out a move of a folder into itself and a move of one of the three
                // compared folders. The continue also skips the comparison, as nothing has changed
                // in this step.
                if (target.startsWith(folder + name + u'/') ||
                    folders.contains(folder + name + u'/'))
                    continue;
                // Renames end in a digit from 0 to 2, so names such as "n0" come up again and some
                // renames meet a taken name. The writes use the bare names, which no folder in
                // this tree ever gets, so a write cannot run into a folder.
                fs.Rename(folder + name, target + pick(newNames) + QString::number(step % 3));
            }
        } catch (const Failure& failure) {
            ASSERT_EQ(failure.Number, FailureNumber::FileExists) << failure.what();
        }

        for (const QString& check : folders) {
            LinuxFileSystem fresh;
            const QStringList expected = Listing(fresh, check);
            ASSERT_EQ(Listing(fs, check), expected) << "step " << step;
            for (const QString& name : expected)
                ASSERT_EQ(fs.Attributes(check + name), fresh.Attributes(check + name));
            for (int count = 1; count <= 3; ++count) {
                // The qualified call runs the version of the base class even though
                // LinuxFileSystem may have its own, which makes it the reference for the object
                // under test. Asking for the next name shows that both cursors stopped at the same
                // place, also when too few folders exist and the seek finds nothing.
                const bool found = fresh.FileSystem::SeekPastFolder(check, count);
                const QString next = fresh.NextName();
                ASSERT_EQ(fs.SeekPastFolder(check, count), found) << "step " << step;
                ASSERT_EQ(fs.NextName(), next) << "step " << step << ", count " << count;
            }
        }
    }
}

// Every folder of the tree, the root first, as a fresh object lists them.
QStringList FoldersBelow(const QString& root) {
    // The list is its own work queue: the loop reads it by index while new folders are added at
    // the end, so a reference or iterator into it would not survive. Links answer no DirectoryBit
    // and are not entered, which keeps the walk from going round in circles. The root must end in
    // a slash, as the paths are made by appending.
    QStringList folders{root};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        LinuxFileSystem fresh;
        for (const QString& name : Listing(fresh, folders[i])) {
            if (fresh.Attributes(folders[i] + name) & FileSystem::DirectoryBit)
                folders.append(folders[i] + name + u'/');
        }
    }
    return folders;
}

// While a run is on, kept listings are served without a look at the disk, so every change
// made through the object must keep them right: renames in a folder and across folders,
// folders renamed and moved with their kept subfolders, deletes and writes.
TEST(LinuxCacheTest, TrustedListingsFollowEveryChangeMadeThroughTheObject) {
    TempTree tree{"A/", "A/a1", "A/Sub/", "A/Sub/s1", "A/Sub/Deep/", "B/", "B/b1", "B/B2/", "c"};
    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    std::mt19937 rng(8);
    auto pick = [&](const QStringList& from) {
        return from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(rng));
    };
    const QStringList newNames{u"n"_s, u"N"_s, u"m"_s, u"A"_s, u"zz"_s, u"Deep"_s, u"Sub"_s};
    for (int step = 0; step < 300; ++step) {
        // Read from disk at every step, because in this test any folder below the root may have
        // been renamed or moved in the step before.
        const QStringList folders = FoldersBelow(tree.Root());
        const QString folder = pick(folders);
        const QStringList names = Listing(fs, folder);
        const int op = std::uniform_int_distribution<int>(0, 5)(rng);
        // Names come back, so that a folder moved away leaves its old path to a new entry.
        const QString newName =
            step % 3 == 0 ? pick(newNames) : pick(newNames) + QString::number(step % 4);
        try {
            if (names.isEmpty() || op == 0) {
                // The bare names include "A", "Sub" and "Deep", which may be folders by now. A
                // write then fails with PathFileAccess, which is why the handler accepts two
                // numbers.
                fs.WriteTextLines(folder + newName, {u"line"_s});
            } else if (op == 1) {
                const QString name = pick(names);
                if (!(fs.Attributes(folder + name) & FileSystem::DirectoryBit))
                    fs.DeleteFile(folder + name);
            } else {
                const QString name = pick(names);
                // Now and then under another spelling of the folder, which the listing kept
                // under the usual one cannot follow by name.
                const QString spelled =
                    step % 5 == 0 ? tree.Root() + u"./"_s + folder.mid(tree.Root().size()) : folder;
                const QString target = op == 2 ? pick(folders) : spelled;
                // Skips a move of a folder into itself. The test compares usual spellings: a
                // target picked for op 2 is in that form, and the "./" form is used only for the
                // folder that holds the entry, which is not below it.
                if (target.startsWith(folder + name + u'/'))
                    continue;
                // With step 5, for example, an entry of "A/" is renamed as "./A/name" while its
                // listing is kept under "A/". The kept listing has to come out right all the same,
                // or be given up.
                fs.Rename(spelled + name, target + newName);
            }
        } catch (const Failure& failure) {
            // A name taken already, or (writing) one of a folder.
            ASSERT_TRUE(failure.Number == FailureNumber::FileExists ||
                        failure.Number == FailureNumber::PathFileAccess)
                << failure.what();
        }

        for (const QString& check : FoldersBelow(tree.Root())) {
            LinuxFileSystem fresh;
            const QStringList expected = Listing(fresh, check);
            // Every folder is compared, not just the two involved, since moving a folder changes
            // the paths of all that lie below it.
            ASSERT_EQ(Listing(fs, check), expected)
                << "step " << step << ", " << check.toStdString();
            for (const QString& name : expected)
                ASSERT_EQ(fs.Attributes(check + name), fresh.Attributes(check + name));
            for (int count = 1; count <= 2; ++count) {
                const bool found = fresh.FileSystem::SeekPastFolder(check, count);
                const QString next = fresh.NextName();
                ASSERT_EQ(fs.SeekPastFolder(check, count), found) << "step " << step;
                ASSERT_EQ(fs.NextName(), next) << "step " << step << ", count " << count;
            }
        }
    }
}

// A folder moved away leaves its path to whatever takes it next; while a run is on, that path
// must list the newcomer, not what was kept under it before.
TEST(LinuxCacheTest, TrustedListingOfAPathTakenOverIsTheNewFolders) {
    TempTree tree{"F/", "F/a", "G/", "G/b"};
    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    ASSERT_EQ(Listing(fs, tree.Path("F/")), QStringList{u"a"_s});
    ASSERT_EQ(Listing(fs, tree.Path("G/")), QStringList{u"b"_s});
    // After these two renames the path "F/" belongs to the folder that was "G/". The listing kept
    // under "F/" held "a" and must have gone along to "H/", so that "F/" lists "b".
    fs.Rename(tree.Path("F"), tree.Path("H"));
    fs.Rename(tree.Path("G"), tree.Path("F"));
    EXPECT_EQ(Listing(fs, tree.Path("F/")), QStringList{u"b"_s});
    EXPECT_EQ(Listing(fs, tree.Path("H/")), QStringList{u"a"_s});
    // One more rename in each folder. If both paths still shared a listing, or one had been left
    // behind, the change would show in the wrong one.
    fs.Rename(tree.Path("F/b"), tree.Path("F/c"));
    fs.Rename(tree.Path("H/a"), tree.Path("H/d"));
    EXPECT_EQ(Listing(fs, tree.Path("F/")), QStringList{u"c"_s});
    EXPECT_EQ(Listing(fs, tree.Path("H/")), QStringList{u"d"_s});
    EXPECT_EQ(tree.Entries(), (QStringList{u"F/"_s, u"F/c"_s, u"H/"_s, u"H/d"_s}));
}

// A folder renamed while listings below it are kept (some of its subfolders listed, the folder
// itself or not, under more than one spelling) leaves nothing of them under its old path: a new
// folder of the old name, with subfolders of the old names, is listed as it is, and the moved
// subfolders are listed under their new paths, again after the old names were taken and freed
// more than once.
struct TakenOverCase {
    // Names the case when googletest prints it.
    const char* what;
    // Listed before the renames, relative to the tree.
    std::vector<const char*> listed;
    // Each step renames the first path to the second, or (second null) makes the folder or
    // file the first names by hand, in a folder not listed (a run sees only its own changes).
    std::vector<std::pair<const char*, const char*>> steps;
};

// Found by googletest through the argument's type when it prints a parameter; without it the
// report would show the raw bytes of the struct.
void PrintTo(const TakenOverCase& c, std::ostream* os) {
    *os << c.what;
}

class LinuxTakenOverTest : public testing::TestWithParam<TakenOverCase> {};

TEST_P(LinuxTakenOverTest, ListingsBelowARenamedFolderFollowIt) {
    TempTree tree{"A/", "A/S/", "A/S/s", "A/S/T/", "A/S/T/t", "B/", "B/b"};
    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    // The names are thrown away: the call is made so that the object keeps a listing under exactly
    // this spelling of the path.
    for (const char* folder : GetParam().listed)
        Listing(fs, tree.Path(folder));
    for (const auto& [from, to] : GetParam().steps) {
        if (!to) {
            const QByteArray path(from);
            // A trailing slash in the step means a folder, and MakeFolder is given the path
            // without it. Other paths become files.
            path.endsWith('/') ? tree.MakeFolder(path.chopped(1)) : tree.MakeFile(path);
        } else {
            fs.Rename(tree.Path(from), tree.Path(to));
        }
    }
    // The folders that exist now, and then the paths listed at the start. Some of those may be
    // gone, and the object must then fail with the same number as a new one instead of serving
    // what it kept.
    QStringList checked = FoldersBelow(tree.Root());
    for (const char* folder : GetParam().listed)
        checked.append(tree.Path(folder));
    for (const QString& check : checked) {
        LinuxFileSystem fresh;
        QStringList expected;
        // When the listing fails, expected stays empty and the number carries the answer, so the
        // two checks below hold for folders that exist and for those that do not.
        const int number = FailureNumberOf([&] { expected = Listing(fresh, check); });
        QStringList listed;
        EXPECT_EQ(FailureNumberOf([&] { listed = Listing(fs, check); }), number)
            << check.toStdString();
        EXPECT_EQ(listed, expected) << check.toStdString();
    }
}

// In the third case the old "A/S" ends as "C/S2" with s and T in it, and the old "B" ends as "C/S"
// with b. The new "A/R" is empty, although the same path held s and T a few steps earlier; a
// listing left behind at that time would show there.
INSTANTIATE_TEST_SUITE_P(
    Renames, LinuxTakenOverTest,
    testing::Values(
        TakenOverCase{"subfolders listed, their parent not",
                      {"A/S/", "A/S/T/"},
                      {{"A", "C"},
                       {"A/", nullptr},
                       {"A/S/", nullptr},
                       {"A/S/T/", nullptr},
                       {"A/S/T/n", nullptr}}},
        TakenOverCase{
            "every level listed, then the old name taken by another moved folder",
            {"", "A/", "A/S/", "A/S/T/"},
            {{"B/S/", nullptr}, {"B/S/T/", nullptr}, {"B/S/T/n", nullptr}, {"A", "C"}, {"B", "A"}}},
        TakenOverCase{"a subfolder renamed, then its parent, back and forth",
                      {"A/", "A/S/", "A/S/T/", "B/"},
                      {{"A/S", "A/R"},
                       {"B", "A/S"},
                       {"A", "C"},
                       {"C", "A"},
                       {"A/R", "A/S2"},
                       {"A", "C"},
                       {"A/", nullptr},
                       {"A/R/", nullptr}}},
        TakenOverCase{"listed under spellings with doubled and dotted separators",
                      {"A//S/", "A/./S/T/", "A/S//T/"},
                      {{"A", "C"}, {"A/", nullptr}, {"A/S/", nullptr}, {"A/S/T/", nullptr}}}));

// While a run is on, renames within one folder go through a descriptor of that folder kept
// from the rename before. Whatever moves the folder away from its path, the next rename by
// that path must reach what the path names then, as a rename by full paths does. (A change
// by another program is seen only by a listing outside a run.)
struct NearFolderCase {
    // Beside the steps, a case says whether they run inside a run, the number the last rename must
    // give, and all entries of the tree at the end. The entries show which folder a rename
    // reached, which a bare success does not tell.
    const char* what;
    bool runOn;
    // Warms the descriptor up, moves things, and answers the failure number of the last
    // rename (0 when it worked).
    std::function<int(FileSystem&, TempTree&)> steps;
    int number;
    QStringList entries;
};

void PrintTo(const NearFolderCase& c, std::ostream* os) {
    *os << c.what;
}

class LinuxNearFolderTest : public testing::TestWithParam<NearFolderCase> {};

// The tree holds a nested folder, a flat one and a link "L" to the flat one, so a folder can be
// reached through its parent, by its own name and through a link.
TEST_P(LinuxNearFolderTest, ARenameByPathReachesWhatThePathNamesNow) {
    TempTree tree{"A/", "A/B/", "A/B/y", "F/", "F/a", "F/b"};
    tree.MakeLink("L", "F");
    LinuxFileSystem fs;
    fs.TrustKeptListings(GetParam().runOn);
    ASSERT_EQ(Listing(fs, tree.Root()), (QStringList{u"A"_s, u"F"_s, u"L"_s}));
    EXPECT_EQ(GetParam().steps(fs, tree), GetParam().number) << GetParam().what;
    EXPECT_EQ(tree.Entries(), GetParam().entries) << GetParam().what;
}

// Gives the failure number instead of throwing. The warming-up moves ignore it; had one of them
// failed, the entries compared at the end would be wrong.
int Move(FileSystem& fs, const TempTree& t, const char* from, const char* to) {
    return FailureNumberOf([&] { fs.Rename(t.Path(from), t.Path(to)); });
}

// Moves a folder by hand and puts a new one of the same name in its place.
void ReplaceFolder(TempTree& t, const char* folder, const char* movedTo, const char* newFile) {
    // Done with rename(2) directly, so the object is not told. A descriptor of the old folder
    // stays valid after this and leads to the folder under its new name.
    ASSERT_EQ(::rename(t.Bytes(folder).constData(), t.Bytes(movedTo).constData()), 0);
    t.MakeFolder(folder);
    t.MakeFile(newFile);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LinuxNearFolderTest,
    testing::Values(
        NearFolderCase{"the folder renamed in its parent",
                       true,
                       [](FileSystem& fs, TempTree& t) {
                           // This first rename is what leaves a descriptor of "F" behind. When "F"
                           // becomes "G" that descriptor still reaches the same folder, so a
                           // rename of "F/b" through it would work although the path is gone; 76
                           // is the right answer. By the new path the rename goes through.
                           Move(fs, t, "F/a", "F/a1");
                           Move(fs, t, "F", "G");
                           EXPECT_EQ(Move(fs, t, "F/b", "F/b1"), 76);
                           return Move(fs, t, "G/b", "G/b1");
                       },
                       0,
                       {u"A/"_s, u"A/B/"_s, u"A/B/y"_s, u"G/"_s, u"G/a1"_s, u"G/b1"_s, u"L"_s}},
        NearFolderCase{
            "a folder on the path moved into another folder",
            true,
            [](FileSystem& fs, TempTree& t) {
                // The folder whose descriptor is kept is "A/B", but the one that moves is its
                // parent. The kept descriptor would still find y1 inside "F/A/B", so the move of
                // "A" has to end its use; y1 keeps its name.
                Move(fs, t, "A/B/y", "A/B/y1");
                Move(fs, t, "A", "F/A");
                return Move(fs, t, "A/B/y1", "A/B/y2");
            },
            76,
            {u"F/"_s, u"F/A/"_s, u"F/A/B/"_s, u"F/A/B/y1"_s, u"F/a"_s, u"F/b"_s, u"L"_s}},
        NearFolderCase{"the link on the path moved into another folder",
                       true,
                       [](FileSystem& fs, TempTree& t) {
                           // "L/a" is "F/a" seen through the link. Once the link has moved, "L/a1"
                           // names nothing, while the folder behind it has not moved at all.
                           // Checking only whether the folder is still in place would not be
                           // enough.
                           Move(fs, t, "L/a", "L/a1");
                           Move(fs, t, "L", "A/L");
                           return Move(fs, t, "L/a1", "L/a2");
                       },
                       76,
                       {u"A/"_s, u"A/B/"_s, u"A/B/y"_s, u"A/L"_s, u"F/"_s, u"F/a1"_s, u"F/b"_s}},
        NearFolderCase{"the folder replaced by another program, then listed",
                       false,
                       [](FileSystem& fs, TempTree& t) {
                           // By the end both folders hold a file "b": the old one, now "G", and
                           // the new "F". The listing of "F/" is what notices the exchange, and
                           // the rename must then change "F/b" and leave "G/b" as it is.
                           Move(fs, t, "F/a", "F/a1");
                           ReplaceFolder(t, "F", "G", "F/b");
                           EXPECT_EQ(Listing(fs, t.Path("F/")), QStringList{u"b"_s});
                           return Move(fs, t, "F/b", "F/b1");
                       },
                       0,
                       {u"A/"_s, u"A/B/"_s, u"A/B/y"_s, u"F/"_s, u"F/b1"_s, u"G/"_s, u"G/a1"_s,
                        u"G/b"_s, u"L"_s}},
        NearFolderCase{"the folder replaced by another program before a new run",
                       true,
                       [](FileSystem& fs, TempTree& t) {
                           Move(fs, t, "F/a", "F/a1");
                           ReplaceFolder(t, "F", "G", "F/b");
                           // No listing is made here. Forgetting alone must drop the descriptor of
                           // the old folder, or the next rename would change "G/b".
                           fs.CacheControl()->ForgetListings();
                           return Move(fs, t, "F/b", "F/b1");
                       },
                       0,
                       {u"A/"_s, u"A/B/"_s, u"A/B/y"_s, u"F/"_s, u"F/b1"_s, u"G/"_s, u"G/a1"_s,
                        u"G/b"_s, u"L"_s}}));

// The descriptors of folders (a drive whose folders are held open cannot be unmounted)
// are kept while a run is on and none after it, nor by listings outside a run.
TEST(LinuxCacheTest, NoFolderStaysOpenOutsideARun) {
    TempTree tree{"A/", "A/a_1", "A/a_2", "B/", "B/b_1", "C/", "C/c"};
    // Counts the open descriptors of this process. Reading the folder takes a descriptor too, but
    // it does so in each count and cancels out in comparisons. QDir::System is needed so that
    // descriptors of pipes, sockets and the like are counted as well.
    auto openDescriptors = [] {
        return QDir(u"/proc/self/fd"_s)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype before = openDescriptors();
    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    for (const char* folder : {"A/", "B/"}) {
        // The folder is listed to its end before the first rename, so the names that change here
        // do not alter the list being gone through.
        for (const QString& name : Listing(fs, tree.Path(folder)))
            fs.Rename(tree.Path(folder) + name, tree.Path(folder) + name.toUpper());
    }
    // Proves that the run does keep descriptors; without this, the checks for none afterwards
    // would also pass if nothing had ever been kept.
    EXPECT_GT(openDescriptors(), before);
    fs.TrustKeptListings(false);
    EXPECT_EQ(openDescriptors(), before);
    // From here on no run is on. Listing, looking a file up and renaming may each open a folder,
    // but the count must be back where it was after them.
    EXPECT_EQ(Listing(fs, tree.Path("A/")), (QStringList{u"A_1"_s, u"A_2"_s}));
    EXPECT_EQ(fs.FindPlainFile(tree.Path("B/b_1")), u"B_1"_s);
    EXPECT_EQ(Listing(fs, tree.Path("C/")), QStringList{u"c"_s});
    EXPECT_EQ(openDescriptors(), before);
    fs.Rename(tree.Path("B/B_1"), tree.Path("B/b_1"));
    fs.Rename(tree.Path("C/c"), tree.Path("C/d"));
    EXPECT_EQ(openDescriptors(), before);
}

// Folders in folders below the tree, with a path of some 3,900 bytes: a name or two more and
// the kernel takes the path no longer. Answers the path relative to the tree, ending in '/'.
QByteArray MakeDeepFolder(TempTree& tree) {
    QByteArray folder;
    while (tree.Bytes(folder).size() < 3900) {
        folder += QByteArray(200, 'd') + '/';
        tree.MakeFolder(folder.chopped(1));
    }
    return folder;
}

// Calls call(descriptor) with the folder (relative to the tree) open: for entries whose full
// path the kernel would not take, made and removed relative to their folder.
template <typename Call> void AtFolder(TempTree& tree, const QByteArray& folder, Call call) {
    const int dir = ::open(tree.Bytes(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    call(dir);
    ::close(dir);
}

// A full path the kernel cannot take is refused as it always was, even though the names alone
// would fit relative to the folder.
TEST(LinuxRenameTest, APathTooLongForTheKernelIsRefusedWithinItsFolderToo) {
    TempTree tree;
    const QByteArray folder = MakeDeepFolder(tree);
    const QByteArray name(150, 'n');
    ASSERT_NO_FATAL_FAILURE(AtFolder(tree, folder, [&](int dir) {
        const int file = ::openat(dir, name.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }));
    ASSERT_GE(tree.Bytes(folder + name).size(), PATH_MAX);

    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    const QString path = tree.Path(folder + name);
    // A short rename in the same folder first, so that a kept descriptor would be at hand.
    tree.MakeFile(folder + "s");
    fs.Rename(tree.Path(folder + "s"), tree.Path(folder + "t"));
    EXPECT_EQ(FailureNumberOf([&] { fs.Rename(path, tree.Path(folder + "x")); }),
              FailureNumber::BadFileName);
    EXPECT_EQ(FailureNumberOf([&] { fs.Rename(tree.Path(folder + "t"), path + u"2"_s); }),
              FailureNumber::BadFileName);
    EXPECT_EQ(tree.Names(folder), (QList<QByteArray>{name, "t"}));

    // The temporary folder is removed by full paths, which this one name would stop.
    AtFolder(tree, folder, [&](int dir) { EXPECT_EQ(::unlinkat(dir, name.constData(), 0), 0); });
}

// While a run is on, a subfolder is opened relative to the folder it is in when that folder
// was used just before. One whose full path the kernel cannot take is refused all the same,
// as it is outside a run; the folders beside it are listed as ever.
TEST(LinuxListingTest, ASubfolderWhosePathIsTooLongForTheKernelIsRefusedInARunToo) {
    TempTree tree;
    const QByteArray folder = MakeDeepFolder(tree);
    const QByteArray longName(250, 'l');
    ASSERT_NO_FATAL_FAILURE(AtFolder(
        tree, folder, [&](int dir) { ASSERT_EQ(::mkdirat(dir, longName.constData(), 0755), 0); }));
    tree.MakeFolder(folder + "s");
    tree.MakeFile(folder + "s/inside");
    const QString longPath = tree.Path(folder + longName + '/');
    ASSERT_GE(tree.Bytes(folder + longName + '/').size(), PATH_MAX);

    LinuxFileSystem outside;
    const int refused = FailureNumberOf([&] { outside.StartListing(longPath); });
    ASSERT_NE(refused, 0);

    LinuxFileSystem fs;
    fs.TrustKeptListings(true);
    EXPECT_EQ(Listing(fs, tree.Path(folder)), (QStringList{QString::fromLatin1(longName), u"s"_s}));
    EXPECT_EQ(FailureNumberOf([&] { fs.StartListing(longPath); }), refused);
    EXPECT_EQ(Listing(fs, tree.Path(folder)), (QStringList{QString::fromLatin1(longName), u"s"_s}));
    EXPECT_EQ(Listing(fs, tree.Path(folder + "s/")), QStringList{u"inside"_s});
    // Renamed, the subfolder is listed under its new name from the folder it is in.
    fs.Rename(tree.Path(folder + "s"), tree.Path(folder + "t"));
    EXPECT_EQ(Listing(fs, tree.Path(folder + "t/")), QStringList{u"inside"_s});
    fs.Rename(tree.Path(folder + "t/inside"), tree.Path(folder + "t/out"));
    EXPECT_EQ(tree.Names(folder + "t"), QList<QByteArray>{"out"});

    AtFolder(tree, folder,
             [&](int dir) { EXPECT_EQ(::unlinkat(dir, longName.constData(), AT_REMOVEDIR), 0); });
}

// A folder, a link and a hidden file are not plain files for this lookup and answer an empty name,
// as does a file in a missing folder: not finding something is no failure here.
TEST(LinuxFindPlainFileTest, MatchesWithoutRegardToCaseAndAnswersTheStoredName) {
    TempTree tree{"RESTORE.INI", "error.txt/", ".hidden.ini"};
    tree.MakeLink("link.ini", "RESTORE.INI");
    LinuxFileSystem fs;
    EXPECT_EQ(fs.FindPlainFile(tree.Path("restore.ini")), u"RESTORE.INI"_s);
    EXPECT_EQ(fs.FindPlainFile(tree.Path("error.txt")), QString());
    EXPECT_EQ(fs.FindPlainFile(tree.Path("LINK.INI")), QString());
    EXPECT_EQ(fs.FindPlainFile(tree.Path(".hidden.ini")), QString());
    EXPECT_EQ(fs.FindPlainFile(tree.Path("none/restore.ini")), QString());
    // Now two spellings exist. The exact one is preferred over "RESTORE.INI", although that one
    // sorts first.
    tree.MakeFile("restore.ini");
    EXPECT_EQ(fs.FindPlainFile(tree.Path("restore.ini")), u"restore.ini"_s);
}

TEST(LinuxRealPathTest, ResolvesLinksAndDots) {
    TempTree tree{"F/", "F/G/", "b"};
    tree.MakeLink("link", "F/G");
    LinuxFileSystem fs;
    // The temporary folder may itself be reached through a link, so the expected paths are built
    // on its resolved form.
    const QString root = fs.RealPath(tree.Root());
    EXPECT_FALSE(root.endsWith(u'/'));
    EXPECT_EQ(fs.RealPath(tree.Path("link")), root + u"/F/G"_s);
    // The link leads to "F/G", and the two ".." go up from there to the root of the tree. Crossing
    // out "link/.." as text would end one level above the tree instead.
    EXPECT_EQ(fs.RealPath(tree.Path("link/../../b")), root + u"/b"_s);
    EXPECT_EQ(fs.RealPath(tree.Path("F/./G/..")), root + u"/F"_s);
    EXPECT_EQ(fs.RealPath(u"/"_s), u"/"_s);
    EXPECT_EQ(FailureNumberOf([&] { fs.RealPath(tree.Path("none")); }), 53);
}

TEST(LinuxTextFileTest, WritesUtf8WithCrLfAndReadsBackExactly) {
    TempTree tree;
    LinuxFileSystem fs;
    // The lines cover a tab, a two-byte letter, a backslash that must stay single, a unit that
    // stands for the raw byte FF, and an empty line in the middle, which becomes a bare CR LF.
    const QStringList lines{u"first\tsecond"_s, u"caf\u00e9 \\ \xdcff"_s, QString(), u"last"_s};
    fs.WriteTextLines(tree.Path("restore.ini"), lines);
    EXPECT_EQ(tree.Read("restore.ini"),
              QByteArray("first\tsecond\r\ncaf\xc3\xa9 \\ \xff\r\n\r\nlast\r\n"));
    EXPECT_EQ(fs.ReadTextLines(tree.Path("restore.ini")), lines);

    // No lines give a file of no bytes, which must read back as an empty list and not as one empty
    // line; one empty line would be the two bytes CR LF.
    fs.WriteTextLines(tree.Path("restore.ini"), {});
    EXPECT_EQ(tree.Read("restore.ini"), QByteArray());
    EXPECT_EQ(fs.ReadTextLines(tree.Path("restore.ini")), QStringList());
    // The temporary file is gone once the file is in place.
    EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
}

TEST(LinuxTextFileTest, ReplacingKeepsTheFilePermissions) {
    TempTree tree{"restore.ini"};
    // The text goes into a temporary file that takes the place of the old one, so the mode has to
    // be carried over. 0640 is not what a newly made file would usually get, so losing it would
    // show.
    ASSERT_EQ(::chmod(tree.Bytes("restore.ini").constData(), 0640), 0);
    LinuxFileSystem fs;
    fs.WriteTextLines(tree.Path("restore.ini"), {u"new"_s});
    struct stat st;
    ASSERT_EQ(::stat(tree.Bytes("restore.ini").constData(), &st), 0);
    // st_mode also holds the kind of file; the mask leaves the permission bits and the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(tree.Read("restore.ini"), QByteArray("new\r\n"));
}

// The size is given because some of the texts hold a NUL, at which a length taken from the string
// would stop. Lines count from 1.
struct DamageCase {
    const char* bytes;
    int size;
    int line;
    const char* problem;
};

class LinuxDamagedTextTest : public testing::TestWithParam<DamageCase> {};

TEST_P(LinuxDamagedTextTest, IsRefusedNamingFileLineAndProblem) {
    TempTree tree;
    tree.WriteFile("restore.ini", QByteArray(GetParam().bytes, GetParam().size));
    LinuxFileSystem fs;
    // The file is read twice, once for the text and once for the number, as each helper gives back
    // one of them.
    const QString text = FailureTextOf([&] { fs.ReadTextLines(tree.Path("restore.ini")); });
    EXPECT_EQ(FailureNumberOf([&] { fs.ReadTextLines(tree.Path("restore.ini")); }), 75);
    EXPECT_TRUE(text.contains(tree.Path("restore.ini"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"line "_s + QString::number(GetParam().line) + u':'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1StringView(GetParam().problem))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, LinuxDamagedTextTest,
                         testing::Values(DamageCase{"a\nb\r\n", 5, 1, "line feed"},
                                         DamageCase{"a\r\nb\rc\r\n", 8, 2, "carriage return"},
                                         DamageCase{"a\r\nb\0c\r\n", 8, 2, "NUL"},
                                         DamageCase{"a\r\nb\r\nhalf", 10, 3, "no line end"},
                                         DamageCase{"a\r\n\r", 4, 2, "carriage return"},
                                         // Two faults in one line: the first one is told.
                                         DamageCase{"a\0b\nc\r\n", 8, 1, "NUL"},
                                         DamageCase{"a\nb\0\r\n", 7, 1, "line feed"},
                                         DamageCase{"a\r\nb\0c", 6, 2, "NUL"},
                                         DamageCase{"a\r\nb\nc", 6, 2, "line feed"}));

TEST(LinuxTextFileTest, AFailedWriteLeavesTheEarlierFileWhole) {
    TempTree tree{"F/"};
    const QByteArray earlier("earlier\tline\r\n");
    tree.WriteFile("F/restore.ini", earlier);
    // An immutable folder takes no new entries, so the write fails before anything can stand
    // beside the old file. Declared after the tree, this object is destroyed first, before the
    // tree is removed.
    Immutable frozen(tree.Bytes("F"));
    if (!frozen.IsSet())
        GTEST_SKIP() << "chattr +i does not work here (needs root on ext4 or similar)";
    LinuxFileSystem fs;
    EXPECT_EQ(FailureNumberOf([&] { fs.WriteTextLines(tree.Path("F/restore.ini"), {u"new"_s}); }),
              FailureNumber::PermissionDenied);
    EXPECT_EQ(tree.Read("F/restore.ini"), earlier);
    EXPECT_EQ(tree.Names("F/"), QList<QByteArray>{"restore.ini"});
}

TEST(LinuxTextFileTest, AFileThatCannotBeReplacedStaysWhole) {
    TempTree tree;
    const QByteArray earlier("earlier\r\n");
    tree.WriteFile("restore.ini", earlier);
    // Here the folder is open to new files and only the old file is frozen. The new text can be
    // written, but it cannot take the old file's place; the list of names then shows that the
    // temporary file was cleared away.
    Immutable frozen(tree.Bytes("restore.ini"));
    if (!frozen.IsSet())
        GTEST_SKIP() << "chattr +i does not work here (needs root on ext4 or similar)";
    LinuxFileSystem fs;
    EXPECT_EQ(FailureNumberOf([&] { fs.WriteTextLines(tree.Path("restore.ini"), {u"new"_s}); }),
              FailureNumber::PermissionDenied);
    EXPECT_EQ(tree.Read("restore.ini"), earlier);
    EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
}

// A tmpfs of a few pages, as full a disk as a test can make. Mounting needs root.
class SmallTmpfs {
public:
    SmallTmpfs() {
        if (!m_dir.isValid())
            return;
        // The path is quoted for the shell and the mount's own message is dropped, since a failure
        // just means the test is skipped. An exit status other than 0 leaves the object unmounted.
        m_mounted = std::system(("mount -t tmpfs -o size=16k tmpfs '" +
                                 QFile::encodeName(m_dir.path()) + "' 2>/dev/null")
                                    .constData()) == 0;
    }
    // The body runs before the members are destroyed, so the tmpfs is unmounted before
    // QTemporaryDir removes the folder it was mounted on. Anything that still holds a file open
    // there has to be gone by then, which is why the tests declare the disk first.
    ~SmallTmpfs() {
        if (m_mounted)
            std::system(("umount '" + QFile::encodeName(m_dir.path()) + "'").constData());
    }
    bool IsMounted() const { return m_mounted; }
    QString Root() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST(LinuxTextFileTest, AWriteOnAFullDiskFailsWithDiskFullAndLeavesTheEarlierFileWhole) {
    SmallTmpfs disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    LinuxFileSystem fs;
    const QString file = disk.Root() + u"restore.ini"_s;
    fs.WriteTextLines(file, {u"earlier\tline"_s});
    // 2000 lines of at least 35 bytes each, line end included, make 70000 bytes or more for a disk
    // of 16 KB, so the write cannot fit.
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(u"/a/long/path/to/an/entry/number/"_s + QString::number(i));
    EXPECT_EQ(FailureNumberOf([&] { fs.WriteTextLines(file, lines); }), FailureNumber::DiskFull);
    EXPECT_EQ(fs.ReadTextLines(file), QStringList{u"earlier\tline"_s});
    // Checked with the object that failed and with a new one: the first would show a temporary
    // file left in its kept listing, the second one left on disk.
    EXPECT_EQ(Listing(fs, disk.Root()), QStringList{u"restore.ini"_s});
    LinuxFileSystem fresh;
    EXPECT_EQ(Listing(fresh, disk.Root()), QStringList{u"restore.ini"_s});
}

struct StreamFailureCase {
    // Acts as the source for one call: it fills the line and answers true, or it throws.
    const char* what;
    // The line after the first few megabytes: it cannot be written, or the source fails.
    std::function<bool(QString&)> badLine;
    int number;
};

void PrintTo(const StreamFailureCase& c, std::ostream* os) {
    *os << c.what;
}

class LinuxStreamedWriteTest : public testing::TestWithParam<StreamFailureCase> {};

TEST_P(LinuxStreamedWriteTest, FailingHalfwayLeavesTheEarlierFileWhole) {
    TempTree tree;
    const QByteArray earlier("earlier\tline\r\n");
    tree.WriteFile("restore.ini", earlier);
    LinuxFileSystem fs;
    int given = 0;
    // A line source appends one line and answers whether it gave one; false ends the file. The
    // first 39999 lines have at least 76 bytes each with their line end, so about 3 MB have been
    // handed over when the bad one comes.
    const FileSystem::LineSource source = [&](QString& line) {
        if (++given == 40000)
            return GetParam().badLine(line);
        line += u"/a/long/path/to/an/entry/number/"_s + QString::number(given) + u'\t' +
                QString(40, u'x');
        return given < 50000;
    };
    EXPECT_EQ(FailureNumberOf([&] { fs.WriteTextLinesFrom(tree.Path("restore.ini"), source); }),
              GetParam().number)
        << GetParam().what;
    EXPECT_GE(given, 40000) << "the failure comes after several blocks are out";
    EXPECT_EQ(tree.Read("restore.ini"), earlier);
    EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
    EXPECT_EQ(Listing(fs, tree.Root()), QStringList{u"restore.ini"_s});
}

INSTANTIATE_TEST_SUITE_P(Lines, LinuxStreamedWriteTest,
                         testing::Values(StreamFailureCase{"a line with a NUL",
                                                           [](QString& line) {
                                                               line = u"a"_s + QChar(u'\0');
                                                               return true;
                                                           },
                                                           FailureNumber::InvalidCall},
                                         StreamFailureCase{"a line with a line feed",
                                                           [](QString& line) {
                                                               line = u"a\nb"_s;
                                                               return true;
                                                           },
                                                           FailureNumber::InvalidCall},
                                         StreamFailureCase{"a line with half a surrogate pair",
                                                           [](QString& line) {
                                                               // The second half of a pair without the first. It is
                                                               // outside the units that stand for raw bytes, so it
                                                               // cannot be encoded.
                                                               line =
                                                                   u"a"_s + QChar(char16_t(0xDE00));
                                                               return true;
                                                           },
                                                           FailureNumber::InvalidCall},
                                         StreamFailureCase{"a source that fails",
                                                           [](QString&) -> bool {
                                                               // A failure thrown by the source has to reach the
                                                               // caller with its own number, after the unfinished
                                                               // temporary file has been removed. The return type
                                                               // is spelled out because a body that only throws
                                                               // would give void.
                                                               throw Failure(
                                                                   FailureNumber::DeviceIo,
                                                                   u"source failed"_s);
                                                           },
                                                           FailureNumber::DeviceIo}));

TEST(LinuxTextFileTest, LinesWrittenOneByOneGiveTheBytesOfTheWholeList) {
    TempTree tree;
    LinuxFileSystem fs;
    QStringList lines;
    // The lines vary in length with i % 40 and hold characters of one, two and four bytes, so the
    // ends of the blocks written fall at many different places, also inside a character.
    for (int i = 0; i < 60000; ++i)
        lines.append(u"caf\u00e9 \xdcff \U0001F600 "_s + QString::number(i) +
                     QString(i % 40, u'y'));
    lines.append(QString());
    fs.WriteTextLines(tree.Path("whole"), lines);
    qsizetype next = 0;
    fs.WriteTextLinesFrom(tree.Path("streamed"), [&](QString& line) {
        // The source is handed an empty line each time, which is what lets it append without
        // clearing first.
        EXPECT_TRUE(line.isEmpty());
        if (next == lines.size())
            return false;
        line += lines.at(next++);
        return true;
    });
    const QByteArray whole = tree.Read("whole");
    EXPECT_GT(whole.size(), 2 << 20);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts, of more than 2 MB
    // each, on a mismatch.
    EXPECT_TRUE(tree.Read("streamed") == whole);
    EXPECT_EQ(fs.ReadTextLines(tree.Path("streamed")), lines);
}

TEST(LinuxTextFileTest, AStreamedWriteOnAFullDiskFailsWithDiskFullAndLeavesTheEarlierFileWhole) {
    SmallTmpfs disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    LinuxFileSystem fs;
    const QString file = disk.Root() + u"restore.ini"_s;
    fs.WriteTextLines(file, {u"earlier\tline"_s});
    int given = 0;
    EXPECT_EQ(FailureNumberOf([&] {
                  fs.WriteTextLinesFrom(file, [&](QString& line) {
                      line += u"/a/long/path/to/an/entry/number/"_s + QString::number(given);
                      // Stops after 100000 lines, over 3 MB, in case the full disk is not
                      // reported; the 16 KB are used up long before.
                      return ++given < 100000;
                  });
              }),
              FailureNumber::DiskFull);
    EXPECT_EQ(fs.ReadTextLines(file), QStringList{u"earlier\tline"_s});
    LinuxFileSystem fresh;
    EXPECT_EQ(Listing(fresh, disk.Root()), QStringList{u"restore.ini"_s});
}

// Lines handed over as bytes go to the disk as they are, whatever bytes they hold, exactly as
// the same lines as text (read as DecodeName reads a name) do; a file system that takes text
// only says so and takes nothing.
TEST(LinuxTextFileTest, LinesWrittenAsBytesGiveTheBytesOfTheSameLinesAsText) {
    TempTree tree;
    LinuxFileSystem fs;
    QList<QByteArray> lines;
    // The bytes mix valid UTF-8 of two and four bytes with FF 80, which is not UTF-8, and a tab
    // and a backslash that must go out unchanged.
    for (int i = 0; i < 60000; ++i)
        lines.append("caf\xc3\xa9 \xff\x80 \xf0\x9f\x98\x80\t\\" + QByteArray::number(i) +
                     QByteArray(i % 40, 'y'));
    lines.append(QByteArray());
    qsizetype next = 0;
    ASSERT_TRUE(fs.WriteTextLineBytesFrom(tree.Path("bytes"), [&](QByteArray& bytes) {
        if (next == lines.size())
            return false;
        bytes += lines.at(next++);
        return true;
    }));
    // Both sources share this index, so it goes back to the first line for the second pass.
    next = 0;
    fs.WriteTextLinesFrom(tree.Path("text"), [&](QString& line) {
        if (next == lines.size())
            return false;
        line = DecodeName(lines.at(next++));
        return true;
    });
    const QByteArray written = tree.Read("bytes");
    EXPECT_GT(written.size(), 2 << 20) << "several blocks";
    // join puts a line end between the lines, and one more follows the last. As the last line is
    // empty, the file ends in two line ends.
    EXPECT_TRUE(written == lines.join("\r\n") + "\r\n");
    EXPECT_TRUE(written == tree.Read("text"));
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"bytes", "text"}));

    // Leaves WriteTextLineBytesFrom as the base class has it. That version must answer false
    // without asking the source for a line and without falling back on WriteTextLines; both would
    // be reported as failures here.
    class TextOnly : public FileSystem {
    public:
        QString StartListing(const QString&) override { return {}; }
        QString NextName() override { return {}; }
        int Attributes(const QString&) override { return 0; }
        QString FindPlainFile(const QString&) override { return {}; }
        void Rename(const QString&, const QString&) override {}
        void DeleteFile(const QString&) override {}
        QStringList ReadTextLines(const QString&) override { return {}; }
        void WriteTextLines(const QString&, const QStringList&) override { ADD_FAILURE(); }
        QString RealPath(const QString& path) override { return path; }
    } textOnly;
    EXPECT_FALSE(textOnly.WriteTextLineBytesFrom(tree.Path("bytes"), [](QByteArray&) -> bool {
        ADD_FAILURE() << "no line is taken";
        return false;
    }));
}

struct ByteLineFailureCase {
    const char* what;
    // The bytes put into the line. A null array, as opposed to an empty one, stands for a source
    // that throws instead.
    QByteArray bad;
    int number;
};

void PrintTo(const ByteLineFailureCase& c, std::ostream* os) {
    *os << c.what;
}

class LinuxByteLineWriteTest : public testing::TestWithParam<ByteLineFailureCase> {};

// A line that would break the file's lines, met after several blocks are out or early on (at
// any place in a block of sixteen bytes or in the last few, or in a short line), fails as such a
// line of text fails, and the earlier file stays whole.
TEST_P(LinuxByteLineWriteTest, ABadLineHalfwayLeavesTheEarlierFileWhole) {
    for (int offset = 0; offset < 24; ++offset) {
        TempTree tree;
        const QByteArray earlier("earlier\tline\r\n");
        tree.WriteFile("restore.ini", earlier);
        LinuxFileSystem fs;
        int given = 0;
        const FileSystem::LineBytesSource source = [&](QByteArray& bytes) {
            if (++given == (offset == 0 ? 40000 : 3)) {
                if (GetParam().bad.isNull())
                    throw Failure(FailureNumber::DeviceIo, u"source failed"_s);
                bytes += QByteArray(offset, 'x') + GetParam().bad;
                // Two offsets out of three get seven more bytes, one of them FF. The bad byte is
                // thus met both close to the end of the line and with more bytes behind it, and
                // the FF, which is allowed, must not hide it.
                if (offset % 3 != 0)
                    bytes += "\t\xff tail";
                return true;
            }
            bytes += "/a/long/path/to/an/entry/number/" + QByteArray::number(given) + '\t' +
                     QByteArray(40, 'x');
            return given < 50000;
        };
        EXPECT_EQ(
            FailureNumberOf([&] { fs.WriteTextLineBytesFrom(tree.Path("restore.ini"), source); }),
            GetParam().number)
            << GetParam().what << " at " << offset;
        // Checked at every offset, with a new tree each time, so that a temporary file left by one
        // round cannot be taken for one of another.
        EXPECT_EQ(tree.Read("restore.ini"), earlier);
        EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
    }
}

// The NUL case gives its length, since the array would otherwise end before the NUL. A whole CR LF
// inside a line is refused like a lone CR or LF: it would read back as two lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, LinuxByteLineWriteTest,
    testing::Values(ByteLineFailureCase{"a NUL", QByteArray("a\0b", 3), FailureNumber::InvalidCall},
                    ByteLineFailureCase{"a line feed", "a\nb", FailureNumber::InvalidCall},
                    ByteLineFailureCase{"a carriage return", "a\rb", FailureNumber::InvalidCall},
                    ByteLineFailureCase{"a line end", "a\r\nb", FailureNumber::InvalidCall},
                    ByteLineFailureCase{"a source that fails", QByteArray(),
                                        FailureNumber::DeviceIo}));

// The identity of an entry is its device and inode: while a run is on it comes from the kept
// listing (the inode the folder's listing gave, carried across the run's own renames, one
// folder or two), and otherwise from the disk; a file that replaced an entry has another.
TEST(LinuxIdentityTest, AnEntryKeepsItsIdentityThroughItsRenames) {
    TempTree tree{"a", "F/", "G/", "F/x"};
    LinuxFileSystem fs;
    const auto onDisk = [&](const char* relative) {
        struct stat st;
        EXPECT_EQ(::lstat(tree.Bytes(relative).constData(), &st), 0) << relative;
        return EntryIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    };
    const auto same = [](const EntryIdentity& a, const EntryIdentity& b) {
        return a.Device == b.Device && a.Inode == b.Inode;
    };
    const EntryIdentity a = onDisk("a");
    const EntryIdentity x = onDisk("F/x");
    EXPECT_TRUE(same(fs.IdentityOf(tree.Path("a")), a));
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "a run on" : "no run");
        fs.TrustKeptListings(trusted);
        fs.StartListing(tree.Root());
        fs.StartListing(tree.Path("F/"));
        fs.StartListing(tree.Path("G/"));
        fs.Rename(tree.Path("a"), tree.Path("b"));
        EXPECT_TRUE(same(fs.IdentityOf(tree.Path("b")), a));
        fs.Rename(tree.Path("F/x"), tree.Path("G/y"));
        EXPECT_TRUE(same(fs.IdentityOf(tree.Path("G/y")), x));
        fs.Rename(tree.Path("b"), tree.Path("a"));
        fs.Rename(tree.Path("G/y"), tree.Path("F/x"));
        fs.TrustKeptListings(false);
    }
    // Another file put at the name.
    tree.WriteFile("other", "other");
    ASSERT_EQ(::rename(tree.Bytes("other").constData(), tree.Bytes("a").constData()), 0);
    EXPECT_FALSE(same(fs.IdentityOf(tree.Path("a")), a));
    EXPECT_FALSE(a.Matches(fs.IdentityOf(tree.Path("a"))));
    EXPECT_TRUE((EntryIdentity{0, onDisk("a").Inode}).Matches(fs.IdentityOf(tree.Path("a"))));
    EXPECT_FALSE(fs.IdentityOf(tree.Path("missing")).Known());
}

} // namespace
