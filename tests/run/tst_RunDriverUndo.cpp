// SPDX-License-Identifier: GPL-3.0-or-later
// One restore gives every name back: the cases where it once did not, each as a small tree
// put through rename runs and a restore by the run driver.

#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <new>

namespace {

using namespace Qt::StringLiterals;

class UndoTest : public testing::Test {
protected:
    UndoTest() : host(tree.Root().chopped(1)) {}

    RunOutcome Run(qint16 changeCase = 0, bool restore = false,
                   const std::function<void(RunDriver&)>& setUp = {}) {
        RenameSettings settings;
        SetDefaultConfig(settings);
        settings.Path = host.Folder;
        settings.Drive = host.Folder;
        if (changeCase >= 0)
            settings.ChangeCase = changeCase;
        settings.RestoreFileNames = restore ? 1 : 0;
        RunDriver driver(settings, files, snapshot, host);
        if (setUp)
            setUp(driver);
        return driver.Button1_Click();
    }
    RunOutcome Restore(const std::function<void(RunDriver&)>& setUp = {}) {
        return Run(-1, true, setUp);
    }
    QString P(const char* relative) const { return tree.Path(relative); }
    void WriteRestoreFile(const QList<std::pair<QString, QString>>& newestFirst) {
        QByteArray file;
        for (const auto& [original, current] : newestFirst)
            file += (original + u'\t' + current + u"\r\n"_s).toUtf8();
        tree.WriteFile("restore.ini", file);
    }

    TempTree tree;
    FolderHost host;
    LinuxFileSystem files;
    CharSetSnapshot snapshot;
};

// With the defaults, pass 1 cuts the long folder name and pass 2 recases the group the cut
// moved into its last part: the folder is renamed again after the entry inside it was.
TEST_F(UndoTest, AFolderRenamedAgainAfterItsContentsComesBackWhole) {
    tree.Make({"a very long title with xyz (parens inside) and more words/",
               "a very long title with xyz (parens inside) and more words/track_01.mp3"});
    const auto before = tree.Snapshot();
    const RunOutcome renamed = Run();
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    ASSERT_GE(renamed.RenameCount, 2);
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Snapshot(), before);
}

// Upper case makes «A!.TXT» of «a!.txt» while «A!.TXT» is there; lower case in a second run
// takes a name the first run's record wants back. Three runs' worth of records, one restore.
TEST_F(UndoTest, RunsWithOtherSettingsThenOneRestoreGiveEveryNameBack) {
    tree.Make({"a!.txt", "A!.TXT", "some_dir/", "some_dir/X_y.Txt"});
    const auto before = tree.Snapshot();
    for (const qint16 changeCase : {qint16(3), qint16(4), qint16(0)}) {
        const RunOutcome renamed = Run(changeCase);
        ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    }
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Snapshot(), before);
}

// The restore file cannot be written at the end (a folder of that name came in the way while
// the run was on): the renames stay in the journal, the failure says so, and once the obstacle
// is gone the next start recovers them and a restore gives every name back.
TEST_F(UndoTest, ARestoreFileThatCannotBeWrittenLeavesTheRenamesInTheJournal) {
    tree.Make({"a_b.txt", "c_d/", "c_d/e_f.txt"});
    const auto before = tree.Snapshot();
    const RunOutcome renamed = Run(0, false, [&](RunDriver& driver) {
        driver.Renamed = [&](const QString&, const QString&) { tree.MakeFolder("restore.ini"); };
    });
    ASSERT_TRUE(renamed.Error);
    EXPECT_TRUE(renamed.Error->Text.contains(u".dorvane-journal"_s)) << renamed.Error->what();
    EXPECT_TRUE(tree.Exists("A B.txt"));
    EXPECT_TRUE(tree.Exists(".dorvane-journal"));

    ASSERT_EQ(::rmdir(tree.Bytes("restore.ini").constData()), 0);
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RecoveredCount, renamed.RenameCount);
    EXPECT_EQ(restored.RestoredCount, renamed.RenameCount);
    EXPECT_EQ(tree.Snapshot(), before);
}

// A folder in the restore file's place is found before the first rename, as it is by the dry
// run: nothing moves.
TEST_F(UndoTest, ARestoreFileThatCannotBeWrittenStopsTheRunBeforeAnyRename) {
    tree.Make({"a_b.txt", "restore.ini/"});
    const auto before = tree.Snapshot();
    const RunOutcome renamed = Run();
    ASSERT_TRUE(renamed.Error);
    EXPECT_EQ(renamed.RenameCount, 0);
    EXPECT_EQ(tree.Snapshot(), before);
}

TEST_F(UndoTest, AJournalThatCannotBeCreatedStopsTheRunBeforeAnyRename) {
    tree.Make({"a_b.txt", ".dorvane-journal/"});
    const RunOutcome renamed = Run();
    ASSERT_TRUE(renamed.Error);
    EXPECT_TRUE(renamed.Error->Text.contains(u".dorvane-journal"_s)) << renamed.Error->what();
    EXPECT_EQ(renamed.RenameCount, 0);
    EXPECT_TRUE(tree.Exists("a_b.txt"));
    EXPECT_FALSE(tree.Exists("restore.ini"));
}

// A run ended by something other than a file-system failure (here: out of memory in the
// middle of the first pass) still records every rename it made.
TEST_F(UndoTest, AnyExceptionEndsTheRunWithItsRenamesRecorded) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt", "d_d.txt"});
    const auto before = tree.Snapshot();
    int seen = 0;
    const RunOutcome renamed = Run(0, false, [&](RunDriver& driver) {
        driver.Renamed = [&](const QString&, const QString&) {
            if (++seen == 2)
                throw std::bad_alloc();
        };
    });
    ASSERT_TRUE(renamed.Error);
    EXPECT_EQ(renamed.Error->Text, u"Out of memory"_s);
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")).count(u"\r\n"_s), 2);
    ASSERT_FALSE(Restore().Error);
    EXPECT_EQ(tree.Snapshot(), before);
}

// Renames are held back and made in batches after their journal lines are synced. One that
// the disk refuses when its batch is made (another program took its new name meanwhile) stops
// the run, naming the entry; the renames after it are not made and not recorded, those before
// it are, and one restore gives them back.
TEST_F(UndoTest, AHeldRenameRefusedWhenItsBatchIsMadeStopsTheRunWithTheOthersRecorded) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt", "d_d.txt"});
    const auto before = tree.Snapshot();
    QString taken;
    const RunOutcome renamed = Run(0, false, [&](RunDriver& driver) {
        driver.Renamed = [&](const QString& oldPath, const QString& newPath) {
            if (taken.isEmpty() && oldPath == P("c_c.txt")) {
                taken = newPath;
                QFile intruder(newPath);
                ASSERT_TRUE(intruder.open(QIODevice::WriteOnly));
            }
        };
    });
    ASSERT_FALSE(taken.isEmpty()) << "the rename of c_c.txt was not held back";
    ASSERT_TRUE(renamed.Error);
    EXPECT_EQ(renamed.Error->Number, FailureNumber::FileExists) << renamed.Error->what();
    EXPECT_EQ(renamed.Error->Path, P("c_c.txt"));
    EXPECT_EQ(renamed.RenameCount, 2);
    EXPECT_TRUE(tree.Exists("c_c.txt"));
    EXPECT_TRUE(tree.Exists("d_d.txt"));
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")).count(u"\r\n"_s), 2);
    ASSERT_TRUE(QFile::remove(taken));
    ASSERT_FALSE(Restore().Error);
    EXPECT_EQ(tree.Snapshot(), before);
}

TEST_F(UndoTest, AStopAskedForEndsTheRunAfterTheEntryWithItsRenamesRecorded) {
    tree.Make({"a_a.txt", "b_b.txt", "c_c.txt", "d_d.txt"});
    const auto before = tree.Snapshot();
    int asked = 0;
    const RunOutcome renamed = Run(
        0, false, [&](RunDriver& driver) { driver.StopRequested = [&] { return ++asked > 2; }; });
    EXPECT_EQ(renamed.Result, RunOutcome::Kind::Stopped);
    EXPECT_EQ(renamed.RenameCount, 2);
    EXPECT_EQ(renamed.RestoreFileWritten, P("restore.ini"));
    EXPECT_TRUE(tree.Exists("c_c.txt"));
    ASSERT_FALSE(Restore().Error);
    EXPECT_EQ(tree.Snapshot(), before);
}

// A stick mounted under another path: the records name the old one. They are mapped onto the
// chosen folder, and the restore file goes only once everything is back.
TEST_F(UndoTest, ATreeThatMovedIsRestoredWhereItIsNow) {
    tree.Make({"old/", "old/a_b.txt", "old/sub_dir/", "old/sub_dir/c_d.txt"});
    const auto before = tree.Snapshot("old/");
    host.Folder = P("old");
    ASSERT_FALSE(Run().Error);
    ASSERT_EQ(::rename(tree.Bytes("old").constData(), tree.Bytes("new").constData()), 0);
    host.Folder = P("new");
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RecordsMovedFrom, P("old"));
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(restored.RestoredCount, 3);
    QList<QByteArray> moved;
    for (const QByteArray& entry : before)
        moved.append("new/" + entry.mid(4));
    EXPECT_EQ(tree.Snapshot("new/"), moved);
}

// A rename run on the tree where it lies now adds to records written for its old path: they
// are mapped first, so that one restore undoes both runs.
TEST_F(UndoTest, ARunOnATreeThatMovedJoinsItsEarlierRecords) {
    tree.Make({"old/", "old/a_b.txt", "old/sub_dir/", "old/sub_dir/c_d.txt"});
    const auto before = tree.Snapshot("old/");
    host.Folder = P("old");
    ASSERT_FALSE(Run().Error);
    ASSERT_EQ(::rename(tree.Bytes("old").constData(), tree.Bytes("new").constData()), 0);
    host.Folder = P("new");
    ASSERT_FALSE(Run(3).Error);
    EXPECT_FALSE(QString::fromUtf8(tree.Read("new/restore.ini")).contains(P("old")));
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    QList<QByteArray> moved;
    for (const QByteArray& entry : before)
        moved.append("new/" + entry.mid(4));
    EXPECT_EQ(tree.Snapshot("new/"), moved);
}

// The same when all records lie in one subfolder: the folder they were written for is the one
// whose mapping finds the newest entry.
TEST_F(UndoTest, ATreeThatMovedWithRecordsInOneSubfolderOnly) {
    tree.Make({"old/", "old/Sub/", "old/Sub/a_b.txt", "old/Kept.txt"});
    host.Folder = P("old");
    ASSERT_FALSE(Run().Error);
    ASSERT_EQ(::rename(tree.Bytes("old").constData(), tree.Bytes("new").constData()), 0);
    host.Folder = P("new");
    const RunOutcome restored = Restore();
    EXPECT_EQ(restored.RecordsMovedFrom, P("old"));
    EXPECT_EQ(restored.RestoredCount, 1);
    EXPECT_TRUE(tree.Exists("new/Sub/a_b.txt"));
}

// A record whose earlier name another record's entry holds (a file merged by an earlier
// version) is tried again once the others are done; a record with equal names is no failure.
TEST_F(UndoTest, ANameTakenIsTriedAgainAfterTheOthersAndEqualNamesAreNoFailure) {
    tree.Make({"b", "a", "same"});
    WriteRestoreFile({{P("a"), P("b")}, {P("c"), P("a")}, {P("same"), P("same")}});
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RestoredCount, 3);
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"a", "c", "same"}));
    EXPECT_EQ(tree.Read("a"), QByteArray("b"));
}

// Merged records of an earlier version stay such once a rename run of today adds its own to
// their file: a name taken among them is still tried again after the others.
TEST_F(UndoTest, MergedRecordsStayMergedWhenARunAddsToTheirFile) {
    // Names the run keeps as they are.
    tree.Make({"B", "A", "n_n.txt"});
    WriteRestoreFile({{P("A"), P("B")}, {P("C"), P("A")}});
    ASSERT_FALSE(Run().Error);
    ASSERT_TRUE(tree.Exists("N N.txt"));
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RestoredCount, 3);
    EXPECT_EQ(restored.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"A", "C", "n_n.txt"}));
    EXPECT_EQ(tree.Read("A"), QByteArray("B"));
}

// Some fail: exactly those stay in the restore file, so a later restore can finish the job.
TEST_F(UndoTest, TheFailedRecordsStayForALaterRestore) {
    tree.Make({"x_1.txt", "y_2.txt"});
    ASSERT_FALSE(Run().Error);
    tree.Make({"x_1.txt"});
    const RunOutcome first = Restore();
    EXPECT_EQ(first.RestoredCount, 1);
    EXPECT_EQ(first.FailedRestoreCount, 1);
    EXPECT_EQ(tree.Read("restore.ini"),
              tree.Bytes("x_1.txt") + '\t' + tree.Bytes("X 1.txt") + "\r\n");
    ASSERT_EQ(::unlink(tree.Bytes("x_1.txt").constData()), 0);
    const RunOutcome second = Restore();
    EXPECT_EQ(second.RestoredCount, 1);
    EXPECT_EQ(second.FailedRestoreCount, 0);
    EXPECT_FALSE(tree.Exists("restore.ini"));
    EXPECT_EQ(tree.Read("x_1.txt"), QByteArray("x_1.txt"));
}

// A crafted restore file cannot make a user's file the restore file (deleted at the end), the
// journal or the error log (overwritten), nor move those away.
TEST_F(UndoTest, ARestoreNeverRenamesToOrFromTheRunsOwnFiles) {
    tree.Make({"victim1", "victim2", "victim3", "victim4", "victim5", "error.txt"});
    tree.WriteFile("error.txt", "my own notes\n");
    WriteRestoreFile({{P("restore.ini"), P("victim1")},
                      {P("ERROR.TXT"), P("victim2")},
                      {P(".dorvane-journal"), P("victim3")},
                      {P(".dorvane-identities"), P("victim4")},
                      {P(".dorvane-journal.damaged-12"), P("victim5")},
                      {P("mine"), P("error.txt")}});
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.FailedRestoreCount, 6);
    EXPECT_TRUE(tree.Exists("victim1") && tree.Exists("victim2") && tree.Exists("victim3") &&
                tree.Exists("victim4") && tree.Exists("victim5"));
    // The user's own error.txt stays as it was; the log goes beside it.
    EXPECT_EQ(tree.Read("error.txt"), QByteArray("my own notes\n"));
    EXPECT_EQ(restored.ErrorLogWritten, P("error-1.txt"));
    EXPECT_EQ(QString::fromUtf8(tree.Read("error-1.txt")).count(u"\r\n"_s), 6);
}

// Dorvane's own error log is replaced by the next one, as before.
TEST_F(UndoTest, DorvanesOwnErrorLogIsReplaced) {
    tree.Make({"x_1.txt"});
    ASSERT_FALSE(Run().Error);
    tree.Make({"x_1.txt"});
    EXPECT_EQ(Restore().ErrorLogWritten, P("error.txt"));
    EXPECT_EQ(Restore().ErrorLogWritten, P("error.txt"));
    EXPECT_FALSE(tree.Exists("error-1.txt"));
}

// The restore file is looked for at the start of every run, not only when the folder was
// chosen: one written meanwhile by another program is added to, one deleted meanwhile is
// missed with a clear result instead of a failure.
TEST_F(UndoTest, TheRestoreFileIsLookedForAgainAtTheStart) {
    tree.Make({"a_a.txt"});
    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = host.Folder;
    RunDriver driver(settings, files, snapshot, host);
    ASSERT_FALSE(driver.Button1_Click().Error);
    // Another program's run adds a record; the settings still hold the file's name.
    tree.Make({"b_b.txt"});
    {
        LinuxFileSystem other;
        RenameSettings otherSettings = settings;
        otherSettings.RestoreIniFileName.clear();
        RunDriver otherDriver(otherSettings, other, snapshot, host);
        ASSERT_FALSE(otherDriver.Button1_Click().Error);
    }
    tree.Make({"c_c.txt"});
    settings.RestoreIniFileName.clear();
    ASSERT_FALSE(driver.Button1_Click().Error);
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")).count(u"\r\n"_s), 3);

    ASSERT_EQ(::unlink(tree.Bytes("restore.ini").constData()), 0);
    settings.RestoreFileNames = 1;
    settings.RestoreIniFileName = P("restore.ini");
    EXPECT_EQ(driver.Button1_Click().Result, RunOutcome::Kind::NoRestoreFile);
}

// A journal left by a killed run is recovered at the next start, and the user told how many.
TEST_F(UndoTest, AJournalLeftBehindIsRecoveredAtTheNextStart) {
    tree.Make({"a", "z_z.txt"});
    {
        Journal journal(host.Folder);
        journal.Intend(P("a"), P("b"));
        ASSERT_EQ(::rename(tree.Bytes("a").constData(), tree.Bytes("b").constData()), 0);
    }
    const RunOutcome renamed = Run();
    ASSERT_FALSE(renamed.Error) << renamed.Error->what();
    EXPECT_EQ(renamed.RecoveredCount, 1);
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    ASSERT_FALSE(Restore().Error);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"a", "z_z.txt"}));
}

// A symbolic link swapped in for a folder between the look at the record and the rename: the
// rename goes beneath the chosen folder without following links, so nothing outside moves.
TEST_F(UndoTest, ALinkSwappedInBeforeTheRenameLeadsNowhere) {
    TempTree outside{"D/", "D/y"};
    tree.Make({"D/", "D/y"});
    WriteRestoreFile({{P("D/x"), P("D/y")}});
    const auto outsideBefore = outside.Snapshot();
    const RunOutcome restored = Restore([&](RunDriver& driver) {
        driver.BeforeRestoreRename = [&] {
            ASSERT_EQ(::rename(tree.Bytes("D").constData(), tree.Bytes("D.moved").constData()), 0);
            tree.MakeLink("D", outside.Bytes("D"));
        };
    });
    EXPECT_EQ(restored.FailedRestoreCount, 1);
    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_TRUE(tree.Exists("D.moved/y"));
}

// The restores go to the journal as one batch, all on the disk before the first is made: one
// sync for them all. A file given its name back before its folder's shares the batch.
TEST_F(UndoTest, TheRestoresAreAnnouncedTogetherBeforeTheFirstIsMade) {
    tree.Make({"a_a/", "a_a/b_b.txt", "c_c.txt", "d_d.txt"});
    const auto before = tree.Snapshot();
    ASSERT_FALSE(Run().Error);
    std::vector<qsizetype> announced;
    const RunOutcome restored = Restore([&](RunDriver& driver) {
        driver.BeforeRestoreRename = [&] {
            qsizetype held = 0;
            for (const QByteArray& line : tree.Read(".dorvane-journal").split('\n'))
                held += line.startsWith("H\t") ? 1 : 0;
            announced.push_back(held);
        };
    });
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RestoredCount, 4);
    EXPECT_EQ(announced, (std::vector<qsizetype>{4, 4, 4, 4}));
    EXPECT_EQ(tree.Snapshot(), before);
}

TEST_F(UndoTest, TheSystemsRootIsRefused) {
    host.Folder = u"/"_s;
    const RunOutcome outcome = Run();
    ASSERT_TRUE(outcome.Error);
    EXPECT_TRUE(outcome.Error->Text.contains(u"root"_s));
}

// The user's own file at a name an entry had between two runs: the newer record cannot give
// that name back (it is taken), so the older one, which would move whatever is there now,
// fails too. Both records stay for a later restore, and the error log says why.
TEST_F(UndoTest, AUsersFileAtAnEarlierNameIsNeverGivenAnOriginalName) {
    tree.Make({"my_file.txt"});
    ASSERT_FALSE(Run(4).Error); // lower case: "my file.txt"
    ASSERT_FALSE(Run(3).Error); // upper case: "MY FILE.TXT"
    ASSERT_EQ(tree.Names(), (QList<QByteArray>{"MY FILE.TXT", "restore.ini"}));
    tree.WriteFile("my file.txt", "the user's");
    const QByteArray records = tree.Read("restore.ini");
    const RunOutcome restored = Restore();
    ASSERT_FALSE(restored.Error) << restored.Error->what();
    EXPECT_EQ(restored.RestoredCount, 0);
    EXPECT_EQ(restored.FailedRestoreCount, 2);
    EXPECT_EQ(tree.Read("my file.txt"), "the user's");
    EXPECT_TRUE(tree.Exists("MY FILE.TXT"));
    EXPECT_FALSE(tree.Exists("my_file.txt"));
    EXPECT_EQ(tree.Read("restore.ini"), records);
    EXPECT_TRUE(QString::fromUtf8(tree.Read("error.txt")).contains(u"was not restored"_s));
}

// When a record fails, every older record whose entry waited at its earlier path (or below it,
// for a folder) fails too, down the chain; records of other entries are restored.
TEST_F(UndoTest, ARecordThatFailsHoldsBackTheChainBehindIt) {
    struct Case {
        const char* What;
        std::initializer_list<const char*> Tree;
        // Newest first: { earlier, current } below the chosen folder.
        QList<std::pair<const char*, const char*>> Records;
        QList<QByteArray> After;
        int Failed;
    };
    const Case cases[] = {
        {"the earlier name taken",
         {"z", "y", "p2"},
         {{"y", "z"}, {"x", "y"}, {"p", "p2"}},
         {"error.txt", "p", "restore.ini", "y", "z"},
         2},
        {"the newer record's entry gone",
         {"y", "p2"},
         {{"y", "z"}, {"x", "y"}, {"p", "p2"}},
         {"error.txt", "p", "restore.ini", "y"},
         2},
        {"a folder's entry gone, another folder at its earlier name",
         {"F/", "F/b", "p2"},
         {{"F", "G"}, {"F/a", "F/b"}, {"p", "p2"}},
         {"F/", "F/b", "error.txt", "p", "restore.ini"},
         2},
        {"a chain of three",
         {"w", "z", "p2"},
         {{"z", "w2"}, {"y", "z"}, {"x", "y"}, {"p", "p2"}},
         {"error.txt", "p", "restore.ini", "w", "z"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempTree case_;
        FolderHost caseHost(case_.Root().chopped(1));
        case_.Make(c.Tree);
        // Written as a run writes it, one line per rename as made (merged records of an
        // earlier version are tried again instead, as above).
        FileCollection records;
        for (auto record = c.Records.crbegin(); record != c.Records.crend(); ++record)
            records.Append(case_.Path(record->first), case_.Path(record->second));
        ::WriteRestoreFile(files, records, case_.Path("restore.ini"));
        RenameSettings settings;
        SetDefaultConfig(settings);
        settings.Path = caseHost.Folder;
        settings.Drive = caseHost.Folder;
        settings.RestoreFileNames = 1;
        RunDriver driver(settings, files, snapshot, caseHost);
        const RunOutcome restored = driver.Button1_Click();
        ASSERT_FALSE(restored.Error) << restored.Error->what();
        EXPECT_EQ(restored.FailedRestoreCount, c.Failed);
        EXPECT_EQ(restored.RestoredCount, int(c.Records.size()) - c.Failed);
        QList<QByteArray> after;
        for (const QString& entry : case_.Entries())
            after.append(entry.toUtf8());
        EXPECT_EQ(after, c.After);
    }
}

// Where the file system keeps identities, each record carries its entry's, and a restore
// renames an entry only when it is the one recorded: another program's file put at a recorded
// path (after the run, or while it went on) keeps its name, and its record stays.
TEST_F(UndoTest, AnEntryThatIsNotTheOneRecordedIsLeftAlone) {
    if (!files.KeepsIdentities(host.Folder))
        GTEST_SKIP() << "the file system of " << host.Folder.toStdString()
                     << " keeps no identities";
    const auto replace = [this](const char* name, const char* content) {
        tree.WriteFile("other", content);
        ASSERT_EQ(::rename(tree.Bytes("other").constData(), tree.Bytes(name).constData()), 0);
    };
    const auto swap = [this](const char* a, const char* b) {
        ASSERT_EQ(::rename(tree.Bytes(a).constData(), tree.Bytes("swap").constData()), 0);
        ASSERT_EQ(::rename(tree.Bytes(b).constData(), tree.Bytes(a).constData()), 0);
        ASSERT_EQ(::rename(tree.Bytes("swap").constData(), tree.Bytes(b).constData()), 0);
    };
    struct Case {
        const char* What;
        std::function<void()> AfterRun;
        // Run while the run goes on, once a_a.txt bears its new name on the disk (or just
        // after the run, where it made its renames at its end).
        std::function<void()> DuringRun;
        QList<QByteArray> After;
        int Failed;
    };
    const Case cases[] = {
        {"replaced after the run",
         [&] { replace("A A.txt", "another program's"); },
         {},
         {"A A.txt", "b_b.txt", "error.txt", "restore.ini"},
         1},
        {"replaced while the run went on",
         {},
         [&] { replace("A A.txt", "another program's"); },
         {"A A.txt", "b_b.txt", "error.txt", "restore.ini"},
         1},
        {"two entries trade names after the run",
         [&] { swap("A A.txt", "B B.txt"); },
         {},
         {"A A.txt", "B B.txt", "error.txt", "restore.ini"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        tree.WriteFile("a_a.txt", "a");
        tree.WriteFile("b_b.txt", "b");
        bool replaced = false;
        const RunOutcome renamed = Run(0, false, [&](RunDriver& driver) {
            // Asked before every entry, in every pass.
            driver.StopRequested = [&] {
                if (c.DuringRun && !replaced && tree.Exists("A A.txt")) {
                    replaced = true;
                    c.DuringRun();
                }
                return false;
            };
        });
        if (c.DuringRun && !replaced)
            c.DuringRun();
        ASSERT_FALSE(renamed.Error) << renamed.Error->what();
        ASSERT_TRUE(tree.Exists(".dorvane-identities"));
        if (c.AfterRun)
            c.AfterRun();
        const QList<QByteArray> before = tree.Snapshot();
        const RunOutcome restored = Restore();
        ASSERT_FALSE(restored.Error) << restored.Error->what();
        EXPECT_EQ(restored.FailedRestoreCount, c.Failed);
        EXPECT_EQ(tree.Names(), c.After);
        // The entries that are not the recorded ones kept their names and their contents.
        for (const QByteArray& entry : before) {
            if (entry.startsWith("A A.txt=") || (c.Failed == 2 && entry.startsWith("B B.txt="))) {
                EXPECT_TRUE(tree.Snapshot().contains(entry)) << entry.constData();
            }
        }
        EXPECT_TRUE(QString::fromUtf8(tree.Read("error.txt")).contains(u"changed since the run"_s));
        for (const QByteArray& name : tree.Names())
            ASSERT_EQ(::unlink(tree.Bytes(name).constData()), 0);
        ::unlink(tree.Bytes(".dorvane-identities").constData());
    }
}

// The identities belong to the restore file they were written with: a drive mounted again
// (another device number) still matches by inode; a restore file changed since (by hand, or by
// a program that knows nothing of them) is read without them, as an earlier version's is.
TEST_F(UndoTest, TheIdentitiesHoldOnlyForTheirOwnRestoreFile) {
    if (!files.KeepsIdentities(host.Folder))
        GTEST_SKIP() << "the file system keeps no identities";
    tree.Make({"a_a.txt", "b_b.txt"});
    ASSERT_FALSE(Run().Error);
    // Another device number for the folder and every entry, as after a mount elsewhere.
    QList<QByteArray> lines = tree.Read(".dorvane-identities").split('\n');
    for (QByteArray& line : lines) {
        QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 4)
            fields[3] = "12345\r";
        else if (fields.size() == 2)
            fields[0] = "12345";
        line = fields.join('\t');
    }
    tree.WriteFile(".dorvane-identities", lines.join('\n'));
    const RunOutcome remounted = Restore();
    ASSERT_FALSE(remounted.Error) << remounted.Error->what();
    EXPECT_EQ(remounted.RestoredCount, 2);
    EXPECT_EQ(remounted.FailedRestoreCount, 0);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"a_a.txt", "b_b.txt"}));
    EXPECT_FALSE(tree.Exists(".dorvane-identities"));

    // Edited by hand after the run: the records stand alone, and a replaced entry is
    // restored as a record of an earlier version is.
    ASSERT_FALSE(Run().Error);
    tree.WriteFile("restore.ini",
                   tree.Read("restore.ini") + tree.Bytes("x") + '\t' + tree.Bytes("y") + "\r\n");
    tree.WriteFile("other", "another program's");
    ASSERT_EQ(::rename(tree.Bytes("other").constData(), tree.Bytes("A A.txt").constData()), 0);
    const RunOutcome edited = Restore();
    ASSERT_FALSE(edited.Error) << edited.Error->what();
    EXPECT_EQ(edited.RestoredCount, 2);
    EXPECT_EQ(tree.Read("a_a.txt"), "another program's");
}

} // namespace
