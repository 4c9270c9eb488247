// SPDX-License-Identifier: GPL-3.0-or-later
// Whole rename runs on small fixture trees: the pipeline's steps as they meet on disk, the
// walk's visits, the records kept, and what must never be touched.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "logs/FileCollection.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "run/FolderWalk.h"
#include "run/ProcessFile.h"
#include "run/RenameRun.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "support/TempTree.h"
#include "support/QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the place of the window during a run. It keeps the last state the run asked for the
// restore box, starting from false, so a test can tell a run that switched the box on from one
// that left it alone or switched it off.
class PlainHost : public FolderHost {
public:
    using FolderHost::FolderHost;
    void SetRestoreBoxEnabled(bool enabled) override { RestoreBoxEnabled = enabled; }
    bool RestoreBoxEnabled = false;
};

// The chosen folder as the folder list gives it: no closing separator.
QString Folder(const TempTree& tree) {
    // Root() ends in a separator, and the expected records are built as this folder plus "/name".
    // With the separator left on, those paths would hold two slashes in a row and match nothing.
    return tree.Root().chopped(1);
}

RenameSettings Defaults(const QString& folder) {
    RenameSettings s;
    SetDefaultConfig(s);
    s.Path = folder;
    return s;
}

// Maximum 42, no case change, every other rule off, rules for all entries.
RenameSettings RulesOff(const QString& folder) {
    RenameSettings s = Defaults(folder);
    s.ChangeBracket = s.EndParentheses = s.EndNumbers = s.ChangeUnderscore = 0;
    s.RemoveDoubleSpace = s.RemoveFunnyChars = 0;
    s.ChangeCase = 5;
    return s;
}

// Holds together what a run works on and what it leaves behind. The driver works on the settings
// kept here, so after Start() a test reads from them what the run wrote back, such as
// RestoreIniFileName. They come in by value: the run's changes do not reach the caller's copy, and
// a later run that should know of them has to be given this object's settings.
struct WholeRun {
    explicit WholeRun(TempTree& tree, RenameSettings s)
        : settings(std::move(s)), host(Folder(tree)) {}

    // The driver lives only as long as this call, so its records are copied into plain strings
    // before it goes. A second call replaces records but adds to renames, which is not cleared.
    RunOutcome Start() {
        RunDriver driver(settings, files, snapshot, host);
        driver.Renamed = [this](const QString& from, const QString& to) {
            renames << from + QStringLiteral(" -> ") + to;
        };
        RunOutcome outcome = driver.Button1_Click();
        records.clear();
        // The collection counts from 1, so the last valid index is Count() itself.
        for (qsizetype i = 1; i <= driver.RenamedFiles.Count(); ++i) {
            const OriginalFile& r = *driver.RenamedFiles.Item(i);
            records << r.OriginalFileName + QStringLiteral(" -> ") + r.CurrentFileName;
        }
        return outcome;
    }

    RenameSettings settings;
    PlainHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
    QStringList renames;
    QStringList records;
};

// The plain case from end to end: the underscore becomes a space, the words get capitals, the
// bracket at the end keeps its small letters and the extension is lowered.
TEST(RenameRunTest, TypicalEntryWithDefaults) {
    TempTree tree{"my_song (live).MP3"};
    WholeRun run(tree, Defaults(Folder(tree)));
    const RunOutcome outcome = run.Start();

    // The message after the macro is evaluated only when the assertion fails, so Error is
    // dereferenced only when it is set.
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("My Song (live).mp3"), QStringLiteral("restore.ini")}));
    // Fixes the format of the restore file byte for byte: full old path, tab, full new path, CR
    // LF, in UTF-8.
    EXPECT_EQ(tree.Read("restore.ini"), (tree.Path("my_song (live).MP3") + u'\t' +
                                         tree.Path("My Song (live).mp3") + QStringLiteral("\r\n"))
                                            .toUtf8());
    EXPECT_EQ(outcome.RenameCount, 1) << "passes 2 and 3 find nothing more to change";
    EXPECT_TRUE(run.host.RestoreBoxEnabled);
    EXPECT_EQ(run.settings.RestoreIniFileName, tree.Path("restore.ini"));
}

// "a_b.txt" becomes "a b.txt", which is taken. One character comes off the body "a b", leaving "a
// " and so "a .txt". The space at the end of the body stays, as the rules that could tidy it are
// off.
TEST(RenameRunTest, CollisionCutsTheBodyAndKeepsTheExtension) {
    TempTree tree{"a_b.txt", "a b.txt"};
    RenameSettings s = RulesOff(Folder(tree));
    s.ChangeUnderscore = 1;
    WholeRun run(tree, s);
    run.Start();
    EXPECT_EQ(tree.Entries(), (QStringList{QStringLiteral("a .txt"), QStringLiteral("a b.txt"),
                                           QStringLiteral("restore.ini")}));
    // A fixture file holds its own first name as its contents, so reading it tells which file now
    // bears a name. A listing alone could not show that one file had replaced another.
    EXPECT_EQ(tree.Read("a .txt"), QByteArray("a_b.txt")) << "contents moved";
    EXPECT_EQ(tree.Read("a b.txt"), QByteArray("a b.txt")) << "never replaced";
}

// «index.html» beside «Index.html», «2621a» beside «2621A»: cut one character further, or
// numbered.
TEST(RenameRunTest, NumberedCollisionsKeepTheWholeBody) {
    // With the defaults "index.html" wants "Index.html", "2621a" wants "2621A" and "a_b.txt" wants
    // "A B.txt", all taken. Cutting gives "Inde.html", "2621" and "A .txt"; numbering gives "Index
    // (2).html", "2621A (2)" and "A B (2).txt". The later passes meet these names again and must
    // leave them as they are.
    for (const bool numbered : {false, true}) {
        TempTree tree{"index.html", "Index.html", "2621a", "2621A", "a_b.txt", "A B.txt"};
        RenameSettings s = Defaults(Folder(tree));
        s.NumberCollisions = numbered ? 1 : 0;
        WholeRun run(tree, s);
        ASSERT_FALSE(run.Start().Error);
        // The expected names are in code unit order: capitals come before small letters, and a
        // space before a dot, which puts "A B (2).txt" ahead of "A B.txt".
        const QStringList expected =
            numbered ? QStringList{QStringLiteral("2621A"),          QStringLiteral("2621A (2)"),
                                   QStringLiteral("A B (2).txt"),    QStringLiteral("A B.txt"),
                                   QStringLiteral("Index (2).html"), QStringLiteral("Index.html"),
                                   QStringLiteral("restore.ini")}
                     : QStringList{QStringLiteral("2621"),       QStringLiteral("2621A"),
                                   QStringLiteral("A .txt"),     QStringLiteral("A B.txt"),
                                   QStringLiteral("Inde.html"),  QStringLiteral("Index.html"),
                                   QStringLiteral("restore.ini")};
        EXPECT_EQ(tree.Entries(), expected) << "numbered " << numbered;
        EXPECT_EQ(tree.Read(numbered ? "Index (2).html" : "Inde.html"), QByteArray("index.html"));
    }
}

// The first number tried is 2. "A B (2).txt" and "A B (3).txt" are taken, so the third attempt, "A
// B (4).txt", is the one that succeeds.
TEST(RenameRunTest, NumbersGoOnUntilOneIsFree) {
    TempTree tree{"a_b.txt", "A B.txt", "A B (2).txt", "A B (3).txt"};
    RenameSettings s = Defaults(Folder(tree));
    s.NumberCollisions = 1;
    WholeRun run(tree, s);
    ASSERT_FALSE(run.Start().Error);
    EXPECT_TRUE(tree.Exists("A B (4).txt")) << tree.Entries().join(u", ").toStdString();
    EXPECT_EQ(tree.Read("A B (4).txt"), QByteArray("a_b.txt"));
}

// Folders have no extension with RealExtensions, files only a real one; both as the walk
// meets them, in every pass.
TEST(RenameRunTest, RealExtensionsKeepTheDotsOfFoldersAndOfTitles) {
    // Without real extensions the split is at the last dot, so "2014.06.12 - PLACE" has the
    // extension ".12 - PLACE", which is lowered, and "vol. 2 live" keeps a small "live". With them
    // the folder is all body and " 2 live" is no extension, so both get capitals. "man.1.GZ" comes
    // out the same either way.
    for (const bool real : {false, true}) {
        TempTree tree{"2014.06.12 - PLACE/", "2014.06.12 - PLACE/IMG_0001.JPG", "Dr. Dre/",
                      "Dr. Dre/vol. 2 live", "man.1.GZ"};
        RenameSettings s = Defaults(Folder(tree));
        s.RealExtensions = real ? 1 : 0;
        WholeRun run(tree, s);
        ASSERT_FALSE(run.Start().Error);
        const QStringList expected =
            real ? QStringList{QStringLiteral("2014.06.12 - Place/"),
                               QStringLiteral("2014.06.12 - Place/Img 0001.jpg"),
                               QStringLiteral("Dr. Dre/"),
                               QStringLiteral("Dr. Dre/Vol. 2 Live"),
                               QStringLiteral("Man.1.gz"),
                               QStringLiteral("restore.ini")}
                 : QStringList{QStringLiteral("2014.06.12 - place/"),
                               QStringLiteral("2014.06.12 - place/Img 0001.jpg"),
                               QStringLiteral("Dr. dre/"),
                               QStringLiteral("Dr. dre/Vol. 2 live"),
                               QStringLiteral("Man.1.gz"),
                               QStringLiteral("restore.ini")};
        EXPECT_EQ(tree.Entries(), expected) << "real " << real;
    }
}

// A folder has to be renamed before the walk enters it, and the walk has to go on with the new
// path; the old one no longer exists on disk.
TEST(RenameRunTest, FoldersAreRenamedThenWalkedUnderTheirNewNames) {
    TempTree tree{"Best_Of/", "Best_Of/one_a/", "Best_Of/one_a/deep_x/",
                  "Best_Of/one_a/deep_x/track_1.txt", "Best_Of/one_a/b_c.txt"};
    RenameSettings s = RulesOff(Folder(tree));
    s.ChangeUnderscore = 1;
    WholeRun run(tree, s);
    run.Start();

    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Best Of/"), QStringLiteral("Best Of/one a/"),
                           QStringLiteral("Best Of/one a/b c.txt"),
                           QStringLiteral("Best Of/one a/deep x/"),
                           QStringLiteral("Best Of/one a/deep x/track 1.txt"),
                           QStringLiteral("restore.ini")}));
    // Each record holds the paths as they were when the entry was renamed: the walk had
    // already renamed the folders above it.
    const QString r = Folder(tree);
    // The order counts too: a folder stands before what lies in it, and "b_c.txt" before "deep_x"
    // and its contents.
    EXPECT_EQ(run.records,
              (QStringList{r + QStringLiteral("/Best_Of -> ") + r + QStringLiteral("/Best Of"),
                           r + QStringLiteral("/Best Of/one_a -> ") + r +
                               QStringLiteral("/Best Of/one a"),
                           r + QStringLiteral("/Best Of/one a/b_c.txt -> ") + r +
                               QStringLiteral("/Best Of/one a/b c.txt"),
                           r + QStringLiteral("/Best Of/one a/deep_x -> ") + r +
                               QStringLiteral("/Best Of/one a/deep x"),
                           r + QStringLiteral("/Best Of/one a/deep x/track_1.txt -> ") + r +
                               QStringLiteral("/Best Of/one a/deep x/track 1.txt")}));
}

// One row of the table. nameLength counts the extension, and rulesApply says whether the
// underscores should become spaces. As the rows show, affectedFiles 1 applies the rules whatever
// the length, 0 does not apply them, and 2 applies them only to names longer than the maximum.
struct AffectedCase {
    qint16 affectedFiles;
    int nameLength;
    bool rulesApply;
};

class AffectedFilesTest : public testing::TestWithParam<AffectedCase> {};

TEST_P(AffectedFilesTest, DecidesWhetherTheRulesApplyAndAlwaysFits) {
    const AffectedCase c = GetParam();
    // "a_a_a_...x.txt": the rules would turn the underscores into spaces.
    QString name;
    // The character added depends on the length so far: "a" at even places, an underscore at odd
    // ones. Four places are left for ".txt", so a nameLength of 20 gives 16 characters of body.
    while (name.size() < c.nameLength - 4)
        name += name.size() % 2 ? u'_' : u'a';
    name += u".txt";
    TempTree tree;
    // The temporary byte array lives until the end of the full statement, so the pointer stays
    // valid throughout the call to Make.
    tree.Make({name.toUtf8().constData()});
    RenameSettings s = RulesOff(Folder(tree));
    s.ChangeUnderscore = 1;
    s.AffectedFiles = c.affectedFiles;
    WholeRun run(tree, s);
    run.Start();

    QString expected = name;
    if (c.rulesApply)
        expected.replace(u'_', u' ');
    // The fit to 42 comes after the rules and does not depend on them. A name of 50 with
    // affectedFiles 0 keeps its underscores but is still cut to 38 characters plus ".txt"; one of
    // 43 gets its spaces first and then loses one character.
    if (expected.size() > 42)
        expected = expected.left(38) + QStringLiteral(".txt");
    // Asks for one name instead of comparing the whole listing, because restore.ini appears only
    // in the cases where something was renamed.
    EXPECT_TRUE(tree.Entries().contains(expected)) << tree.Entries().join(u", ").toStdString();
}

// 42 and 43 stand on either side of the maximum: a name that just fits is not too long.
INSTANTIATE_TEST_SUITE_P(Table, AffectedFilesTest,
                         testing::Values(AffectedCase{1, 20, true}, AffectedCase{0, 50, false},
                                         AffectedCase{0, 20, false}, AffectedCase{2, 42, false},
                                         AffectedCase{2, 43, true}));

// A maximum of 0 means no limit, so no name counts as too long. This one has 49 characters and
// would be over the usual 42, yet it is neither changed by the rules nor cut.
TEST(RenameRunTest, TooLongWithoutMaximumAffectsNothing) {
    TempTree tree{"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w.txt"};
    RenameSettings s = RulesOff(Folder(tree));
    s.ChangeUnderscore = 1;
    s.AffectedFiles = 2;
    s.MaxLengthOfFileName = 0;
    WholeRun run(tree, s);
    const RunOutcome outcome = run.Start();
    EXPECT_EQ(outcome.RenameCount, 0);
    EXPECT_FALSE(QFile::exists(tree.Path("restore.ini")))
        << "a run that renames nothing writes no restore file";
    EXPECT_FALSE(run.host.RestoreBoxEnabled);
}

// The old and new names differ in case alone. A comparison that ignored case would see nothing to
// do, or would take the entry for a collision with itself.
TEST(RenameRunTest, CaseOnlyRenameIsMadeAndRecorded) {
    TempTree tree{"SONG.MP3"};
    WholeRun run(tree, Defaults(Folder(tree)));
    run.Start();
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Song.mp3"), QStringLiteral("restore.ini")}));
    EXPECT_EQ(run.records,
              QStringList{tree.Path("SONG.MP3") + QStringLiteral(" -> ") + tree.Path("Song.mp3")});
}

// The names in the hidden folder and behind the link contain underscores, which the defaults would
// change. Had the walk gone into either place, the listings would show it.
TEST(RenameRunTest, HiddenEntriesAndSymbolicLinksLeadNowhere) {
    TempTree outside{"out_side.txt", "sub_dir/", "sub_dir/in_side.txt"};
    TempTree tree{".hidden_file", ".hidden_dir/", ".hidden_dir/keep_me.txt", "plain_dir/",
                  "plain_dir/x_y.txt"};
    tree.MakeLink("link_out", outside.Bytes("").chopped(1));
    const QStringList outsideBefore = outside.Entries();

    WholeRun run(tree, Defaults(Folder(tree)));
    const RunOutcome outcome = run.Start();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();

    EXPECT_EQ(outside.Entries(), outsideBefore) << "nothing behind the link is touched";
    EXPECT_EQ(
        tree.Entries(),
        (QStringList{QStringLiteral(".hidden_dir/"), QStringLiteral(".hidden_dir/keep_me.txt"),
                     QStringLiteral(".hidden_file"), QStringLiteral("Link Out"),
                     QStringLiteral("Plain Dir/"), QStringLiteral("Plain Dir/X Y.txt"),
                     QStringLiteral("restore.ini")}))
        << "the link itself is an entry like a file and may be renamed";
}

// The character filter drops the plus signs, which leaves an empty name and a bare ".txt".
// "z_z.txt" is there to show that refusing such names does not end the run.
TEST(RenameRunTest, NameTheRulesWouldEmptyKeepsItAndTheRunGoesOn) {
    TempTree tree{"+++", "+++.txt", "z_z.txt"};
    WholeRun run(tree, Defaults(Folder(tree)));
    const RunOutcome outcome = run.Start();
    ASSERT_FALSE(outcome.Error) << outcome.Error->what();
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("+++"), QStringLiteral("+++.txt"),
                           QStringLiteral("Z Z.txt"), QStringLiteral("restore.ini")}))
        << "'' and '.txt' are no names: the first would vanish, the second would hide";
}

TEST(RenameRunTest, ChosenFolderKeepsItsOwnRunFiles) {
    // The two files called "error.txt" show that place decides, not the name alone: the one
    // directly in the chosen folder is left alone, while the one in "sub" is renamed like any
    // other file. The fixture fills "restore.ini" with its own name, which is no record, so it is
    // emptied below.
    TempTree tree{"restore.ini", "error.txt", "sub/", "sub/error.txt"};
    // An earlier run's restore file that records nothing still left in place.
    tree.WriteFile("restore.ini", {});
    WholeRun run(tree, Defaults(Folder(tree)));
    run.Start();
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("Sub/"), QStringLiteral("Sub/Error.txt"),
                           QStringLiteral("error.txt"), QStringLiteral("restore.ini")}));
}

TEST(RenameRunTest, ThreePassesRecordOneLinePerEntry) {
    // Pass 1 gives "A  B" a name with one space; a later pass has nothing more to change, so
    // the entry still has one record from its first name to its last.
    TempTree tree{"x__y/", "x__y/a__b.txt"};
    WholeRun run(tree, Defaults(Folder(tree)));
    run.Start();
    // Two entries, two records. The doubled underscore turns into two spaces and then one, and no
    // step on that way may leave a record of its own.
    EXPECT_EQ(run.records.size(), 2);
    EXPECT_EQ(tree.Entries(), (QStringList{QStringLiteral("X Y/"), QStringLiteral("X Y/A B.txt"),
                                           QStringLiteral("restore.ini")}));
}

TEST(RenameRunTest, SecondRunLoadsTheEarlierRecords) {
    TempTree tree{"first_one.txt"};
    RenameSettings s = RulesOff(Folder(tree));
    s.ChangeUnderscore = 1;
    WholeRun first(tree, s);
    first.Start();
    // Made only after the first run, so that run cannot have renamed or recorded it.
    tree.Make({"second_one.txt"});

    // Starts from the settings the first run left, which hold the name of its restore file. Case
    // choice 3 then puts names in capitals, extension included, so the entry already renamed
    // changes once more.
    RenameSettings again = first.settings;
    again.ChangeCase = 3;
    WholeRun second(tree, again);
    second.Start();
    const QString r = Folder(tree);
    // One line per rename as made, the latest first: the second run's recasing of the first
    // entry stands as a line of its own above the first run's record.
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")),
              r + QStringLiteral("/second_one.txt\t") + r + QStringLiteral("/SECOND ONE.TXT\r\n") +
                  r + QStringLiteral("/first one.txt\t") + r +
                  QStringLiteral("/FIRST ONE.TXT\r\n") + r + QStringLiteral("/first_one.txt\t") +
                  r + QStringLiteral("/first one.txt\r\n"));
}

// Root is not stopped by permission bits; an immutable folder refuses every rename in it.
class ImmutableFolder : public testing::Test {
protected:
    // For an ordinary user mode 0555 is enough: the folder can still be listed and entered, but no
    // name in it can be changed. Root needs the immutable flag, and where the file system does not
    // support it the test is skipped.
    void SetUp() override {
        // "Locked" fits the defaults already, so only what lies inside it must be renamed.
        tree.Make({"a_first.txt", "Locked/", "Locked/a_b.txt"});
        if (geteuid() == 0) {
            lock = std::make_unique<Immutable>(tree.Bytes("Locked"));
            if (!lock->IsSet())
                GTEST_SKIP() << "chattr +i does not work on this file system";
        } else {
            ASSERT_EQ(chmod(tree.Bytes("Locked").constData(), 0555), 0);
        }
    }
    // Runs after a failed or skipped test as well. The lock has to go first, since an immutable
    // folder refuses a change of mode; the write permission is then given back so that the tree
    // can be deleted. For an ordinary user lock is null and the reset does nothing.
    void TearDown() override {
        lock.reset();
        chmod(tree.Bytes("Locked").constData(), 0755);
    }
    TempTree tree;
    // Declared after tree, so it is destroyed before it, should it still be held.
    std::unique_ptr<Immutable> lock;
};

// Linux answers a rename in a write-protected folder with EACCES and one in an immutable folder
// with EPERM. Both have to arrive here as the same number and text, whichever way SetUp locked the
// folder.
TEST_F(ImmutableFolder, RefusedRenameEndsTheRunWithItsNumberAndKeepsTheRecords) {
    WholeRun run(tree, Defaults(Folder(tree)));
    const RunOutcome outcome = run.Start();
    // Has to be an ASSERT, because the lines below dereference Error.
    ASSERT_TRUE(outcome.Error);
    EXPECT_EQ(outcome.Result, RunOutcome::Kind::Failed);
    EXPECT_EQ(outcome.Error->Number, 70) << outcome.Error->what();
    EXPECT_EQ(outcome.Error->Text, QStringLiteral("Permission denied"));
    EXPECT_EQ(outcome.Error->Path, tree.Path("Locked/a_b.txt")) << "the entry that refused";
    EXPECT_TRUE(QFile::exists(tree.Path("Locked/a_b.txt")));
    // The rename made before the failure is recorded all the same.
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")),
              tree.Path("a_first.txt") + u'\t' + tree.Path("A First.txt") + QStringLiteral("\r\n"));
    // A run filters with the set in its literal form. Finding Ascii at 1 again shows that the set
    // is restored on the way out through a failure too, not just after a run that finishes.
    EXPECT_EQ(run.settings.GoodCharSet().Ascii, 1) << "the character set is put back";
}

} // namespace
