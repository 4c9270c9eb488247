// SPDX-License-Identifier: GPL-3.0-or-later
// A pass that meets a folder an earlier pass found settled goes through it without working its
// entries out again. Every case here is run twice on copies of one fixture tree, once so and
// once with every entry worked out in every pass, and the two must not differ in anything a
// user or a test sees: the renames and their order, the records, the summary, the progress
// counts, the stop checks and the tree left behind.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "platform/FileSystem.h"
#include "platform/LinuxFileSystem.h"
#include "platform/ListingCache.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "run/ProposalWorker.h"
#include "run/RunProgress.h"
#include "support/ForwardingFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QMap>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// The disk, with the entries read from listings counted by pass: a pass that goes through a
// settled folder starts its listing, and reads no entry of it.
class CountingFileSystem : public ForwardingFileSystem {
public:
    explicit CountingFileSystem(LinuxFileSystem& disk) : ForwardingFileSystem(disk) {}

    QString StartListing(const QString& p) override {
        m_listing = p;
        return ForwardingFileSystem::StartListing(p);
    }
    QString NextName() override {
        ++Reads[Pass][m_listing];
        return ForwardingFileSystem::NextName();
    }
    bool SeekPastFolder(const QString& p, int count) override {
        m_listing = p;
        return ForwardingFileSystem::SeekPastFolder(p, count);
    }
    int EntryAttributes(const QString& folder, const QString& name) override {
        ++Reads[Pass][folder];
        return ForwardingFileSystem::EntryAttributes(folder, name);
    }

    int Pass = 0;
    // By pass and folder path.
    QMap<QString, int> Reads[4];

private:
    QString m_listing;
};

// Tells the test when each pass starts (the run asks for the chosen folder then).
class PassHost : public FolderHost {
public:
    PassHost(QString folder, const RunProgress& progress, CountingFileSystem& files)
        : FolderHost(std::move(folder)), m_progress(progress), m_files(files) {}
    QString FolderListPath() override {
        const int pass = m_progress.Pass;
        if (pass != m_files.Pass) {
            m_files.Pass = pass;
            DoneBefore[pass] = m_progress.EntriesDone;
            if (BeforePass)
                BeforePass(pass);
        }
        return Folder;
    }

    std::function<void(int pass)> BeforePass;
    qint64 DoneBefore[4] = {};

private:
    const RunProgress& m_progress;
    CountingFileSystem& m_files;
};

// Everything a run shows of itself, with paths below the chosen folder.
struct Seen {
    QStringList Renames;
    QString RestoreFile;
    QStringList KeptNoUsableName;
    QStringList StillTooLong;
    QStringList StillInvalid;
    qint64 DoneBefore[4] = {};
    qint64 Done = 0;
    int StopChecks = 0;
    int Pass = 0;
    RunOutcome::Kind Result = RunOutcome::Kind::Failed;
    int RenameCount = 0;
    bool Cancelled = false;
    QStringList Entries;
    // By pass and folder path below the chosen folder ("" for the chosen folder itself).
    QMap<QString, int> Reads[4];
    int ReadsIn(int pass) const {
        int sum = 0;
        for (const int reads : Reads[pass])
            sum += reads;
        return sum;
    }
};

void ExpectSame(const Seen& skipping, const Seen& working) {
    EXPECT_EQ(skipping.Renames, working.Renames);
    EXPECT_EQ(skipping.RestoreFile, working.RestoreFile);
    EXPECT_EQ(skipping.KeptNoUsableName, working.KeptNoUsableName);
    EXPECT_EQ(skipping.StillTooLong, working.StillTooLong);
    EXPECT_EQ(skipping.StillInvalid, working.StillInvalid);
    for (int pass = 1; pass <= 3; ++pass)
        EXPECT_EQ(skipping.DoneBefore[pass], working.DoneBefore[pass]) << "pass " << pass;
    EXPECT_EQ(skipping.Done, working.Done);
    EXPECT_EQ(skipping.StopChecks, working.StopChecks);
    EXPECT_EQ(skipping.Pass, working.Pass);
    EXPECT_EQ(skipping.Result, working.Result);
    EXPECT_EQ(skipping.RenameCount, working.RenameCount);
    EXPECT_EQ(skipping.Cancelled, working.Cancelled);
    EXPECT_EQ(skipping.Entries, working.Entries);
}

struct RunSetUp {
    std::function<void(RenameSettings&)> Settings;
    // Called at the start of each pass with the tree and the run's file system.
    std::function<void(int pass, TempTree&, LinuxFileSystem&)> BeforePass;
    // Called at every stop check with its count (from 1) and the progress: true stops the run.
    std::function<bool(int check, RunProgress&)> Stop;
    // Whether the helper works names out ahead, where the machine has a core to spare for it.
    bool WorkAhead = true;
    // Whether later passes skip any work an earlier one found settled; off, the plain walk
    // works every entry out in every pass and skip has no bearing.
    bool Shortcuts = true;
};

Seen RunOnce(std::initializer_list<const char*> paths, bool skip, const RunSetUp& setUp = {}) {
    TempTree tree(paths);
    const QString root = tree.Root();
    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = root.chopped(1);
    if (setUp.Settings)
        setUp.Settings(settings);
    LinuxFileSystem disk;
    CountingFileSystem files(disk);
    RunProgress progress;
    PassHost host(settings.Path, progress, files);
    if (setUp.BeforePass)
        host.BeforePass = [&](int pass) { setUp.BeforePass(pass, tree, disk); };
    CharSetSnapshot snapshot;
    RunDriver driver(settings, files, snapshot, host);
    driver.SkipSettledFolders = skip;
    driver.SkipSettledWork = setUp.Shortcuts;
    driver.WorkAhead = setUp.WorkAhead;
    driver.Progress = &progress;
    Seen seen;
    const auto relative = [&](const QString& path) { return path.mid(root.size()); };
    const auto relatives = [&](const QStringList& paths) {
        QStringList out;
        for (const QString& path : paths)
            out << relative(path);
        return out;
    };
    driver.Renamed = [&](const QString& from, const QString& to) {
        seen.Renames << QString::number(progress.Pass) + u' ' + relative(from) + u" -> "_s +
                            relative(to);
    };
    driver.StopRequested = [&] {
        ++seen.StopChecks;
        return setUp.Stop && setUp.Stop(seen.StopChecks, progress);
    };

    const RunOutcome outcome = driver.Button1_Click();
    EXPECT_FALSE(outcome.Error) << outcome.Error->what();
    seen.RestoreFile = QString::fromUtf8(tree.Read("restore.ini")).replace(root, u"<root>/"_s);
    seen.KeptNoUsableName = relatives(outcome.Names.KeptNoUsableName);
    seen.StillTooLong = relatives(outcome.Names.StillTooLong);
    seen.StillInvalid = relatives(outcome.Names.StillInvalid);
    for (int pass = 1; pass <= 3; ++pass) {
        seen.DoneBefore[pass] = host.DoneBefore[pass];
        for (auto it = files.Reads[pass].cbegin(); it != files.Reads[pass].cend(); ++it)
            seen.Reads[pass][relative(it.key())] = it.value();
    }
    seen.Done = progress.EntriesDone;
    seen.Pass = progress.Pass;
    seen.Result = outcome.Result;
    seen.RenameCount = outcome.RenameCount;
    seen.Cancelled = outcome.Cancelled;
    seen.Entries = tree.Entries();
    return seen;
}

struct TreeCase {
    const char* Name;
    std::initializer_list<const char*> Paths;
    std::function<void(RenameSettings&)> Settings;
    // Whether the run tells something in its summary.
    bool Told;
};

// Settled folders beside folders of renames, at every depth; a folder whose entry the rules
// change in two passes running; entries the summary tells of; folders with dots under real
// extensions; case twins.
const TreeCase kTrees[] = {
    {"Mixed",
     {"Good One.txt", "Kept/", "Kept/Fine.txt", "Kept/deep_er/", "Kept/deep_er/x_y.txt",
      "Kept/Also Fine/", "Kept/Also Fine/Z.txt", "Kept/Zed.txt", "to_fix/", "to_fix/a_b.txt",
      "to_fix/Settled Inside/", "to_fix/Settled Inside/Plain.txt", "Settled/", "Settled/Plain.txt",
      "Settled/Empty/", "error.txt"},
     {},
     false},
    {"SettledOnlyByTheThirdPass",
     {"Inner/", "Inner/a very long title with xyz (parens inside) and more words", "Inner/Calm.txt",
      "Inner/Calm/", "Inner/Calm/Quiet.txt", "Calm/", "Calm/Quiet.txt"},
     {},
     false},
    {"Summary",
     {"Sub/", "Sub/x.txt", "Sub/X.txt", "Sub/Song.verylongext", "Sub/NUL", "Sub/Deep/",
      "Sub/Deep/Long Song (live).mp3", "Calm/", "Calm/Ok.txt", "Short.mp3"},
     [](RenameSettings& s) {
         s.ChangeCase = 5;
         s.MaxLengthOfFileName = 8;
         s.MaxPathLength = 14;
         s.CaseInsensitiveNames = 1;
     },
     true},
    {"RealExtensions",
     {"Vol.2/", "Vol.2/Fine.txt", "vol_3.x/", "vol_3.x/Fine.txt", "Calm.d/", "Calm.d/a.b/",
      "Calm.d/a.b/Ok.txt"},
     [](RenameSettings& s) { s.RealExtensions = 1; },
     false},
    {"CaseTwins",
     {"Folder/", "Folder/Song Title.mp3", "Folder/song title.mp3", "Folder/Other/",
      "Folder/Other/A.txt", "Folder/Other/B.txt"},
     [](RenameSettings& s) {
         s.ChangeCase = 5;
         s.CaseInsensitiveNames = 1;
     },
     false},
    // Folders of folders renamed in the first pass, at two depths. In "Moved/" the walk goes on
    // past the folder that comes first by count once ",zed" is renamed to a name sorting
    // further on, which passes over "b_c.txt": the second pass renames it. Beside them a
    // folder with a subfolder whose new name the rules change once more in the second pass.
    {"FoldersOfRenamedFolders",
     {"Top/", "Top/a_b/", "Top/a_b/C.txt", "Top/d_e/", "Top/d_e/f_g/", "Top/d_e/f_g/H.txt",
      "Top/i_j.txt", "Moved/", "Moved/,zed/", "Moved/,zed/x_y.txt", "Moved/b_c.txt", "Moved/Delta/",
      "Moved/Delta/One.txt", "Mixed/", "Mixed/a_b/", "Mixed/a_b/C.txt",
      "Mixed/a very long title with xyz (parens inside) and more words/",
      "Mixed/a very long title with xyz (parens inside) and more words/Calm.txt"},
     {},
     false},
    // The chosen folder with folders renamed in it, and an error file the walk passes over.
    {"ChosenFolderOfRenamedFolders",
     {"a_b/", "a_b/c_d.txt", "error.txt", "p_q/", "p_q/Fine.txt", "Calm.txt"},
     {},
     false},
    // Folders of files renamed in the first pass: to settled names, one of them (",zed.txt")
    // to a name sorting further on, which that pass meets twice; a folder of enough names to
    // be worked out ahead; a renamed name the summary tells of; a rename that makes a case
    // twin of a sibling met later.
    {"FoldersOfRenames",
     {"Leaf/", "Leaf/,zed.txt", "Leaf/a_b.txt", "Leaf/Fine.txt", "Many/", "Many/a_1.txt",
      "Many/b_2.txt", "Many/c_3.txt", "Many/d_4.txt", "Many/e_5.txt", "Told/",
      "Told/a_b (2001) (2002) (2003).mp3", "Told/c_d.txt", "Twins/", "Twins/song_title.mp3",
      "Twins/Song Title.mp3", "Twins/x_y.txt"},
     [](RenameSettings& s) {
         s.ChangeCase = 5;
         s.MaxLengthOfFileName = 14;
         s.CaseInsensitiveNames = 1;
     },
     true},
    // The chosen folder alone, its files renamed but for its error file, which the walk passes
    // over.
    {"ChosenFolderOfRenames", {",zed.txt", "a_b.txt", "error.txt", "Fine.txt"}, {}, false},
};

void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.Name;
}

class SettledTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(SettledTreeTest, GoesThroughSettledFoldersWithTheSameOutcome) {
    const TreeCase& c = GetParam();
    const RunSetUp setUp{c.Settings, {}, {}};
    const Seen skipping = RunOnce(c.Paths, true, setUp);
    const Seen working = RunOnce(c.Paths, false, setUp);
    ExpectSame(skipping, working);
    EXPECT_EQ(skipping.Result, RunOutcome::Kind::Renamed);
    EXPECT_EQ(!skipping.KeptNoUsableName.isEmpty() || !skipping.StillTooLong.isEmpty() ||
                  !skipping.StillInvalid.isEmpty(),
              c.Told);
    EXPECT_EQ(skipping.Reads[1], working.Reads[1]) << "the first pass reads every entry";
    EXPECT_LT(skipping.ReadsIn(3), working.ReadsIn(3))
        << "the last pass went through some settled folder";
}

INSTANTIATE_TEST_SUITE_P(Trees, SettledTreeTest, testing::ValuesIn(kTrees),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                             return std::string(info.param.Name);
                         });

// Trees where the names a pass gives are taken, so the collision loop cuts or numbers them,
// in folders of their own and beside settled ones.
const TreeCase kCollisionTrees[] = {
    {"Collisions",
     {"a_b.txt", "A B.txt", "a  b.txt", "Sub/", "Sub/x_y (2001).mp3", "Sub/X Y (2001).mp3",
      "Sub/Calm.txt", "Calm/", "Calm/Ok.txt", "Calm/Deep/", "Calm/Deep/Fine.txt"},
     {},
     false},
    {"NumberedCollisions",
     {"a_b.txt", "A B.txt", "a  b.txt", "Sub/", "Sub/x_y.mp3", "Sub/X Y.mp3", "Sub/x  y.mp3",
      "Calm/", "Calm/Ok.txt"},
     [](RenameSettings& s) { s.NumberCollisions = 1; },
     false},
    {"CollisionsUnderTheWholePathLimit",
     {"Long Folder Name/", "Long Folder Name/a_b_c_d.txt", "Long Folder Name/A B C D.txt",
      "Long Folder Name/Quiet.txt", "x_y/", "x_y/p_q.txt"},
     [](RenameSettings& s) {
         s.MaxLengthOfFileName = 12;
         s.MaxPathLength = 24;
     },
     false},
};

// With the shortcuts switched off every pass works out every entry through the plain walk:
// every tree, with the helper and without, comes out as with them, and the shortcuts did skip
// work in a later pass.
TEST(PassShortcutsTest, SwitchedOffTheRunGivesTheSameNames) {
    std::vector<TreeCase> trees(std::begin(kTrees), std::end(kTrees));
    trees.insert(trees.end(), std::begin(kCollisionTrees), std::end(kCollisionTrees));
    for (const bool workAhead : {true, false}) {
        for (const TreeCase& c : trees) {
            SCOPED_TRACE(testing::Message() << c.Name << (workAhead ? ", helper" : ", no helper"));
            RunSetUp setUp{c.Settings, {}, {}};
            setUp.WorkAhead = workAhead;
            const Seen shortcuts = RunOnce(c.Paths, true, setUp);
            setUp.Shortcuts = false;
            const Seen plain = RunOnce(c.Paths, true, setUp);
            ExpectSame(shortcuts, plain);
            EXPECT_EQ(shortcuts.Result, RunOutcome::Kind::Renamed);
            EXPECT_GT(shortcuts.RenameCount, 0);
            EXPECT_EQ(shortcuts.Reads[1], plain.Reads[1]);
            EXPECT_LT(shortcuts.ReadsIn(3), plain.ReadsIn(3));
        }
    }
}

// The collision trees also come out the same with settled folders gone through or worked
// again.
TEST(SettledFolderTest, CollisionsComeOutTheSameInSettledFolders) {
    for (const TreeCase& c : kCollisionTrees) {
        SCOPED_TRACE(c.Name);
        const RunSetUp setUp{c.Settings, {}, {}};
        const Seen skipping = RunOnce(c.Paths, true, setUp);
        ExpectSame(skipping, RunOnce(c.Paths, false, setUp));
        EXPECT_EQ(!skipping.KeptNoUsableName.isEmpty() || !skipping.StillTooLong.isEmpty() ||
                      !skipping.StillInvalid.isEmpty(),
                  c.Told);
    }
}

// A folder whose entry only the third pass finds settled is worked through in the third pass.
TEST(SettledFolderTest, AFolderRenamedInTheSecondPassIsWorkedAgainInTheThird) {
    const std::initializer_list<const char*> paths = {
        "Inner/", "Inner/a very long title with xyz (parens inside) and more words",
        "Inner/Calm.txt"};
    const Seen skipping = RunOnce(paths, true);
    ExpectSame(skipping, RunOnce(paths, false));
    ASSERT_EQ(skipping.Renames.size(), 2) << skipping.Renames.join(u'\n').toStdString();
    EXPECT_TRUE(skipping.Renames[0].startsWith(u"1 Inner/a very long"_s));
    EXPECT_TRUE(skipping.Renames[1].startsWith(u"2 Inner/A Very Long"_s));
    // The chosen folder is settled from the first pass on, "Inner/" only after the second:
    // the later passes read only the entries of "Inner/", the third as many as the second.
    for (const int pass : {2, 3}) {
        EXPECT_FALSE(skipping.Reads[pass].contains(QString())) << "pass " << pass;
        EXPECT_GE(skipping.Reads[pass].value(u"Inner/"_s), 4) << "pass " << pass;
    }
}

// A folder of files the first pass renamed to names the rules leave as they are is settled
// once the helper has found them so: the second pass reads none of its entries. One with a
// new name the summary tells of (still too long), or one renamed to a collision candidate (a
// case twin's), is worked again.
TEST(SettledFolderTest, AFolderOfSettledNewNamesIsSettledAfterTheFirstPass) {
    if (!ProposalWorker::Worthwhile())
        GTEST_SKIP() << "no core to spare for the helper, which tells the new names settled";
    const TreeCase& c = kTrees[std::size(kTrees) - 2];
    ASSERT_STREQ(c.Name, "FoldersOfRenames");
    const RunSetUp setUp{c.Settings, {}, {}};
    const Seen skipping = RunOnce(c.Paths, true, setUp);
    ExpectSame(skipping, RunOnce(c.Paths, false, setUp));
    const auto renamedIn = [&](const QString& folder) {
        return std::count_if(skipping.Renames.cbegin(), skipping.Renames.cend(),
                             [&](const QString& r) { return r.startsWith(u"1 "_s + folder); });
    };
    for (const QString& folder : {u"Leaf/"_s, u"Many/"_s}) {
        EXPECT_GE(renamedIn(folder), 2) << folder.toStdString();
        EXPECT_FALSE(skipping.Reads[2].contains(folder)) << folder.toStdString();
    }
    EXPECT_TRUE(skipping.StillTooLong.contains(u"Told/ (2001) (2002) (2003).mp3"_s))
        << skipping.StillTooLong.join(u' ').toStdString();
    for (const QString& folder : {u"Told/"_s, u"Twins/"_s}) {
        EXPECT_GE(renamedIn(folder), 1) << folder.toStdString();
        EXPECT_GT(skipping.Reads[2].value(folder), 0) << folder.toStdString();
    }
}

// With no helper the walk works out the new names of such a folder itself, once it is through
// it: every tree comes out as it does with every entry worked out in every pass, and the
// folders of settled new names are settled after the first pass just the same.
TEST(SettledFolderTest, WithoutTheHelperTheWalkSettlesFoldersOfRenamesItself) {
    for (const TreeCase& c : kTrees) {
        SCOPED_TRACE(c.Name);
        RunSetUp setUp{c.Settings, {}, {}};
        setUp.WorkAhead = false;
        const Seen skipping = RunOnce(c.Paths, true, setUp);
        ExpectSame(skipping, RunOnce(c.Paths, false, setUp));
        if (std::string_view(c.Name) != "FoldersOfRenames")
            continue;
        for (const QString& folder : {u"Leaf/"_s, u"Many/"_s})
            EXPECT_FALSE(skipping.Reads[2].contains(folder)) << folder.toStdString();
        for (const QString& folder : {u"Told/"_s, u"Twins/"_s})
            EXPECT_GT(skipping.Reads[2].value(folder), 0) << folder.toStdString();
    }
    // A folder whose new name the rules change once more is worked again in the second pass.
    const std::initializer_list<const char*> paths = {
        "Inner/", "Inner/a very long title with xyz (parens inside) and more words",
        "Inner/Calm.txt"};
    RunSetUp setUp;
    setUp.WorkAhead = false;
    const Seen skipping = RunOnce(paths, true, setUp);
    ExpectSame(skipping, RunOnce(paths, false, setUp));
    EXPECT_EQ(skipping.Renames.size(), 2);
}

// A folder whose subfolders the first pass renamed, to names the rules leave as they are, is
// settled after that pass like a folder of files: the second pass reads none of its entries,
// nor those of the subfolders, with the helper or without. So is the chosen folder. A folder
// with a subfolder whose new name changes once more is worked again.
TEST(SettledFolderTest, AFolderOfRenamedSubfoldersIsSettledAfterTheFirstPass) {
    for (const bool workAhead : {true, false}) {
        if (workAhead && !ProposalWorker::Worthwhile())
            continue;
        for (const char* name : {"FoldersOfRenamedFolders", "ChosenFolderOfRenamedFolders"}) {
            SCOPED_TRACE(testing::Message() << name << (workAhead ? ", helper" : ", no helper"));
            const auto c =
                std::find_if(std::begin(kTrees), std::end(kTrees),
                             [&](const TreeCase& t) { return t.Name == std::string_view(name); });
            ASSERT_NE(c, std::end(kTrees));
            RunSetUp setUp{c->Settings, {}, {}};
            setUp.WorkAhead = workAhead;
            const Seen skipping = RunOnce(c->Paths, true, setUp);
            ExpectSame(skipping, RunOnce(c->Paths, false, setUp));
            const QStringList read = skipping.Reads[2].keys();
            if (std::string_view(name) == "ChosenFolderOfRenamedFolders") {
                EXPECT_GE(skipping.Renames.size(), 3);
                EXPECT_TRUE(read.isEmpty()) << read.join(u", "_s).toStdString();
                continue;
            }
            const auto readBelow = [&](const QString& folder) {
                return std::any_of(read.cbegin(), read.cend(),
                                   [&](const QString& path) { return path.startsWith(folder); });
            };
            EXPECT_FALSE(readBelow(u"Top/"_s)) << read.join(u", "_s).toStdString();
            for (const QString& folder : {u"Moved/"_s, u"Mixed/"_s})
                EXPECT_GT(skipping.Reads[2].value(folder), 0) << read.join(u", "_s).toStdString();
            EXPECT_TRUE(skipping.Renames.contains(u"2 Moved/b_c.txt -> Moved/B C.txt"_s))
                << skipping.Renames.join(u'\n').toStdString();
        }
    }
}

// Between passes the tree changes: through the run's own file system (the kept listing is
// brought up to date, so it is no longer what settled the folder), or by another program,
// told through the listings forgotten (every folder is read afresh) or not told at all. The
// walk must see exactly what it sees when it works every entry out.
struct ChangeCase {
    const char* Name;
    int Pass;
    std::function<void(TempTree&, LinuxFileSystem&)> Change;
    // The start of a rename the change must bring about, "" for none.
    const char* Rename;
};

// The whole-path limit: 18 units for a name below the chosen folder leaves room for every
// entry of the fixture, "Settled/Plain.txt" being the longest.
constexpr int kPathLimit = 18;

const ChangeCase kChanges[] = {
    {"RenamedThroughTheRun", 3,
     [](TempTree& tree, LinuxFileSystem& files) {
         files.Rename(tree.Path("Settled/Plain.txt"), tree.Path("Settled/plain_again.txt"));
     },
     "3 Settled/plain_again.txt -> "},
    {"RenamedThroughTheRunInTheSecondPass", 2,
     [](TempTree& tree, LinuxFileSystem& files) {
         files.Rename(tree.Path("Settled/Empty"), tree.Path("Settled/no_longer"));
     },
     "2 Settled/no_longer -> Settled/No Longer"},
    {"AddedByAnotherProgramAndListingsForgotten", 3,
     [](TempTree& tree, LinuxFileSystem& files) {
         tree.MakeFile("Settled/new_comer.txt");
         files.ForgetListings();
     },
     "3 Settled/new_comer.txt -> "},
    {"FolderAddedByAnotherProgramAndListingsForgotten", 2,
     [](TempTree& tree, LinuxFileSystem& files) {
         tree.MakeFile("Settled/Empty/a_b");
         files.ForgetListings();
     },
     "2 Settled/Empty/a_b -> Settled/Empty/A B"},
    // A settled folder renamed (its own listing unchanged) is gone through again under its
    // new name as long as the whole-path limit holds its entries as it did; a longer path
    // has its entries cut.
    {"SettledFolderRenamedThroughTheRun", 3,
     [](TempTree& tree, LinuxFileSystem& files) {
         files.Rename(tree.Path("Settled"), tree.Path("Settlex"));
     },
     ""},
    {"SettledFolderRenamedToALongerPath", 3,
     [](TempTree& tree, LinuxFileSystem& files) {
         files.Rename(tree.Path("Settled"), tree.Path("Settled Now"));
     },
     "3 Settled Now/Plain.txt -> "},
    {"AddedByAnotherProgramUntold", 3,
     [](TempTree& tree, LinuxFileSystem&) { tree.MakeFile("Settled/unseen_one.txt"); }, ""},
    {"RemovedByAnotherProgramUntold", 2,
     [](TempTree& tree, LinuxFileSystem&) {
         ASSERT_EQ(::unlink(tree.Bytes("Settled/Plain.txt").constData()), 0);
     },
     ""},
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.Name;
}

class ChangedBetweenPassesTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedBetweenPassesTest, TheWalkSeesWhatItSeesWorkingEveryEntry) {
    const ChangeCase& c = GetParam();
    const std::initializer_list<const char*> paths = {
        "Settled/", "Settled/Plain.txt", "Settled/Empty/", "Settled/Zed.txt", "fix_me.txt"};
    RunSetUp setUp;
    setUp.Settings = [](RenameSettings& s) { s.MaxPathLength = kPathLimit; };
    setUp.BeforePass = [&](int pass, TempTree& tree, LinuxFileSystem& files) {
        if (pass == c.Pass)
            c.Change(tree, files);
    };
    const Seen skipping = RunOnce(paths, true, setUp);
    const Seen working = RunOnce(paths, false, setUp);
    ExpectSame(skipping, working);
    if (*c.Rename) {
        const QString rename = QString::fromUtf8(c.Rename);
        EXPECT_TRUE(std::any_of(skipping.Renames.cbegin(), skipping.Renames.cend(),
                                [&](const QString& made) { return made.startsWith(rename); }))
            << skipping.Renames.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBetweenPassesTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.Name);
                         });

// Stops the run of paths at each of its stop checks in turn, then cancels it there, with
// settled folders gone through and with every entry worked again: the two must not differ.
void ExpectTheSameAtEveryStop(std::initializer_list<const char*> paths, int checks) {
    for (const bool cancel : {false, true}) {
        for (int at = 1; at <= checks; ++at) {
            SCOPED_TRACE(testing::Message() << (cancel ? "cancel" : "stop") << " at " << at);
            RunSetUp setUp;
            setUp.Stop = [&](int check, RunProgress& progress) {
                if (check != at)
                    return false;
                if (cancel)
                    progress.CancelRequested = true;
                return !cancel;
            };
            const Seen skipping = RunOnce(paths, true, setUp);
            ExpectSame(skipping, RunOnce(paths, false, setUp));
            EXPECT_EQ(skipping.Result,
                      cancel ? RunOutcome::Kind::Renamed : RunOutcome::Kind::Stopped);
            EXPECT_EQ(skipping.Cancelled, cancel);
        }
    }
}

// A stop, or a cancel from the progress dialog, at every stop check of a run ends it at the
// same entry, with the same counts and records, whether settled folders are gone through or
// worked again.
TEST(SettledFolderTest, StopsAndCancelsEndTheRunAtTheSameEntry) {
    const std::initializer_list<const char*> paths = {
        "a_b.txt",      "Calm/", "Calm/One.txt", "Calm/Two/", "Calm/Two/Three.txt",
        "Calm/Zed.txt", "d_e/",  "d_e/F.txt",    "Z.txt"};
    const int checks = RunOnce(paths, true).StopChecks;
    ASSERT_EQ(checks, RunOnce(paths, false).StopChecks);
    ASSERT_GT(checks, 20);
    ExpectTheSameAtEveryStop(paths, checks);
}

// The same in folders settled after the first pass, which the second goes through by what the
// first learned of them: with a name the first pass met twice among them.
TEST(SettledFolderTest, StopsAndCancelsInFoldersSettledAfterTheFirstPass) {
    const std::initializer_list<const char*> paths = {
        "Leaf/", "Leaf/,zed.txt", "Leaf/a_b.txt", "Leaf/Fine.txt", "x_y/", "x_y/c_d.txt"};
    const int checks = RunOnce(paths, true).StopChecks;
    ASSERT_EQ(checks, RunOnce(paths, false).StopChecks);
    ExpectTheSameAtEveryStop(paths, checks);
}

} // namespace
