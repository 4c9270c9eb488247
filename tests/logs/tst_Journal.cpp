// SPDX-License-Identifier: GPL-3.0-or-later
// The write-ahead journal: what it holds after a run stopped at any point, how a line cut
// short is told from a whole one, and how a journal left behind reaches the restore file.

#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "logs/JournalRecovery.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "run/RecordRename.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <random>

namespace {

using namespace Qt::StringLiterals;

QStringList Pairs(const std::vector<OriginalFile>& records) {
    QStringList all;
    for (const OriginalFile& record : records)
        all.append(record.OriginalFileName + u" > "_s + record.CurrentFileName);
    return all;
}

class JournalTest : public testing::Test {
protected:
    QString P(const char* relative) const { return tree.Path(relative); }
    QString Folder() const { return tree.Root().chopped(1); }
    QByteArray JournalBytes() const { return tree.Read(".dorvane-journal"); }
    void Move(const char* from, const char* to) {
        ASSERT_EQ(::rename(tree.Bytes(from).constData(), tree.Bytes(to).constData()), 0);
    }
    std::vector<OriginalFile> Made() { return MadeRenames(fs, JournalBytes(), Folder()); }

    TempTree tree;
    LinuxFileSystem fs;
};

// The journal as a run leaves it when killed: every rename announced before it was made, the
// last one perhaps not made yet, a refused one marked as such.
TEST_F(JournalTest, TheRenamesMadeAreTheOnesAnnouncedAndNotRefused) {
    tree.Make({"a", "c", "e", "taken"});
    Journal journal(Folder());
    journal.Intend(P("a"), P("b"));
    Move("a", "b");
    journal.Intend(P("c"), P("taken"));
    EXPECT_FALSE(journal.Refused());
    journal.Intend(P("c"), P("d"));
    Move("c", "d");
    // Killed between the announcement and the rename.
    journal.Intend(P("e"), P("f"));
    EXPECT_EQ(Pairs(Made()), (QStringList{P("a") + u" > "_s + P("b"), P("c") + u" > "_s + P("d")}));
    // Killed just after the rename.
    Move("e", "f");
    EXPECT_EQ(Pairs(Made()).size(), 3);
}

// A batch of renames is announced whole, synced, then made in order: a kill can leave any
// prefix of it made (and a refusal, any part). A later line tells that the batch before it was
// made; the last batch's renames are each looked up on the disk, a file inside a folder the
// batch renamed under the folder's new path.
TEST_F(JournalTest, EachRenameOfTheLastBatchIsLookedUpOnTheDisk) {
    struct Step {
        const char* From;
        const char* To;
    };
    const Step steps[] = {{"a", "b"}, {"d", "e"}, {"e/x", "e/y"}, {"c", "f"}};
    const struct {
        const char* Name;
        std::vector<int> Made;
        // What follows the batch in the journal.
        const char* Then;
    } cases[] = {
        {"none made", {}, ""},
        {"the first", {0}, ""},
        {"the folder and what came before", {0, 1}, ""},
        {"all but the last", {0, 1, 2}, ""},
        {"all", {0, 1, 2, 3}, ""},
        {"a part, the folder refused", {0, 3}, ""},
        {"all, a batch after it", {0, 1, 2, 3}, "batch"},
        {"all, a rename on its own after it", {0, 1, 2, 3}, "rename"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree disk;
        disk.Make({"a", "c", "d/", "d/x", "g"});
        const QString folder = disk.Root().chopped(1);
        QStringList expected;
        {
            Journal journal(folder);
            for (const Step& step : steps)
                journal.Hold(disk.Path(step.From), disk.Path(step.To));
            journal.MakeDurable();
            for (const int i : c.Made) {
                ASSERT_EQ(::rename(disk.Bytes(steps[i].From).constData(),
                                   disk.Bytes(steps[i].To).constData()),
                          0);
                expected << disk.Path(steps[i].From) + u" > "_s + disk.Path(steps[i].To);
            }
            if (std::string(c.Then) == "batch") {
                journal.Hold(disk.Path("g"), disk.Path("h"));
            } else if (std::string(c.Then) == "rename") {
                journal.Intend(disk.Path("g"), disk.Path("h"));
                ASSERT_EQ(::rename(disk.Bytes("g").constData(), disk.Bytes("h").constData()), 0);
                expected << disk.Path("g") + u" > "_s + disk.Path("h");
            }
        }
        // A rename not made below a folder's rename not made is found under the folder's
        // old path: it is not taken for an entry lost.
        JournalReading reading;
        EXPECT_EQ(Pairs(MadeRenames(fs, disk.Read(".dorvane-journal"), folder, nullptr, &reading)),
                  expected);
        EXPECT_EQ(Pairs(reading.Vanished), QStringList());
    }
}

// A restore run's batch as a kill can leave it: any part of it made, a refusal marked or not
// yet, a batch after it. A folder given its name back after a file inside it is in the same
// batch: the file is looked for where the folder went. Recovery takes out of the restore file
// exactly the records whose entries bear their earlier names.
TEST_F(JournalTest, EveryPartOfARestoreBatchLeftByAKillIsTakenOutOfTheRestoreFileRight) {
    // The rename run's renames, oldest first; the restore undoes them newest first.
    struct Step {
        const char* Earlier;
        const char* Current;
    };
    const Step renamed[] = {{"b", "b_new"}, {"d", "D"}, {"D/x", "D/x_new"}, {"c", "c_new"}};
    // The restores in the order made: c_new, D/x_new, D, b_new.
    const int records[] = {3, 2, 1, 0};
    const struct {
        const char* Name;
        // What stands at an earlier name before the restore (the user's entry).
        std::vector<const char*> Taken;
        // The restores made (positions in the batch) and those marked refused.
        std::vector<int> Made;
        std::vector<int> Refused;
        bool BatchAfter;
    } cases[] = {
        {"none made", {}, {}, {}, false},
        {"the first", {}, {0}, {}, false},
        {"the file in the folder, not the folder", {}, {0, 1}, {}, false},
        {"the folder after the file in it", {}, {0, 1, 2}, {}, false},
        {"all", {}, {0, 1, 2, 3}, {}, false},
        {"all, a batch after it", {}, {0, 1, 2, 3}, {}, true},
        {"a subset", {}, {0, 3}, {}, false},
        {"the first refused, not marked yet", {"c"}, {1, 2, 3}, {}, false},
        {"the first refused and marked", {"c"}, {1, 2, 3}, {0}, false},
        {"the first refused, marked, a batch after it", {"c"}, {1, 2, 3}, {0}, true},
        {"the folder refused, marked, a batch after it", {"d"}, {0, 1, 3}, {2}, true},
        {"two refused, marked, a batch after it", {"c", "d"}, {1, 3}, {0, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree disk;
        disk.Make({"b_new", "D/", "D/x_new", "c_new", "g_new"});
        for (const char* taken : c.Taken)
            disk.Make({taken});
        const QString folder = disk.Root().chopped(1);
        FileCollection written;
        written.Append(OriginalFile{disk.Path("g"), disk.Path("g_new")});
        for (const Step& step : renamed)
            written.Append(OriginalFile{disk.Path(step.Earlier), disk.Path(step.Current)});
        WriteRestoreFile(fs, written, disk.Path("restore.ini"));
        QByteArray expected;
        {
            Journal journal(folder, Journal::Purpose::Restores);
            for (const int r : records)
                journal.Hold(disk.Path(renamed[r].Current), disk.Path(renamed[r].Earlier));
            journal.MakeDurable();
            for (const int i : c.Made) {
                const Step& step = renamed[records[i]];
                ASSERT_EQ(::rename(disk.Bytes(step.Current).constData(),
                                   disk.Bytes(step.Earlier).constData()),
                          0);
            }
            for (const int i : c.Refused) {
                const Step& step = renamed[records[i]];
                journal.Unmade(disk.Path(step.Current), disk.Path(step.Earlier));
            }
            if (c.BatchAfter) {
                // Announced only: g_new keeps its record.
                journal.Hold(disk.Path("g_new"), disk.Path("g"));
                journal.MakeDurable();
            }
        }
        for (const int r : records) {
            const auto made = std::find_if(std::begin(c.Made), std::end(c.Made),
                                           [&](int i) { return records[i] == r; });
            if (made == c.Made.end())
                expected +=
                    disk.Bytes(renamed[r].Earlier) + '\t' + disk.Bytes(renamed[r].Current) + "\r\n";
        }
        expected += disk.Bytes("g") + '\t' + disk.Bytes("g_new") + "\r\n";
        const JournalRecovery recovery = RecoverJournal(fs, folder);
        EXPECT_EQ(recovery.Purpose, Journal::Purpose::Restores);
        EXPECT_EQ(recovery.Recovered, int(c.Made.size()));
        EXPECT_EQ(disk.Read("restore.ini"), expected);
        EXPECT_FALSE(disk.Exists(".dorvane-journal"));
    }
}

// Any Linux name goes through the journal and back: tab, newline, CR, backslash, bytes that
// are not UTF-8.
TEST_F(JournalTest, OddNamesRoundTrip) {
    const QByteArray odd = "t\tn\nr\rb\\x\xff\xc3.txt";
    tree.MakeFile(odd);
    {
        Journal journal(Folder());
        journal.Intend(tree.Path(odd), tree.Path(odd + "2"));
        Move(odd.constData(), (odd + "2").constData());
    }
    EXPECT_EQ(Pairs(Made()), QStringList{tree.Path(odd) + u" > "_s + tree.Path(odd + "2")});
}

// A line's bytes before its checksum are its fields' bytes on the disk, each tab, CR, LF and
// backslash escaped, joined by tabs: checked over random paths (non-ASCII, pairs, escaped
// bytes, the four escaped characters, lengths across blocks of eight and sixteen). A rename
// within the old path's folder gives the new name alone ("N"), any other both paths ("R").
// Read back, the journal gives every rename it announced. The checksums of a few lines are
// pinned, as a journal left by an earlier run must still be read.
TEST_F(JournalTest, EachLineIsItsFieldsEscapedBytesAndItsChecksum) {
    const auto escaped = [](const QString& path) {
        QByteArray out;
        for (const char c : EncodeName(path)) {
            const char* pair = c == '\t'   ? "\\t"
                               : c == '\r' ? "\\r"
                               : c == '\n' ? "\\n"
                               : c == '\\' ? "\\\\"
                                           : nullptr;
            out += pair ? QByteArray(pair) : QByteArray(1, c);
        }
        return out;
    };
    const char16_t pool[] = {u'\t',  u'\n',  u'\r',  u'\\', 0x7f, 0xe9,
                             0x20ac, 0xDC80, 0xDCFF, 0x01,  u'/'};
    std::mt19937 rng(3);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> odd(0, 9);
    const auto randomPath = [&] {
        QString path = u"/"_s;
        for (int i = std::uniform_int_distribution<int>(0, 40)(rng); i > 0; --i) {
            if (odd(rng) == 0)
                path += QChar(pool[pick(rng)]);
            else if (odd(rng) == 0)
                path += u"\U0001F600"_s;
            else
                path += QChar(u'a' + i % 26);
        }
        // A path a run journals: no empty part.
        path.replace(u"//"_s, u"/x/"_s);
        if (path.endsWith(u'/'))
            path += u'x';
        return path;
    };
    QList<QByteArray> expected;
    // What the journal is read back as: each rename followed by another announcement counts
    // as made, the one refused last does not.
    QStringList made;
    {
        Journal journal(Folder());
        for (int i = 0; i < 2000; ++i) {
            const QString from = randomPath();
            const QString to = randomPath();
            journal.Intend(from, to);
            made.append(from + u" > "_s + to);
            const qsizetype folder = from.lastIndexOf(u'/') + 1;
            if (to.size() > folder && to.first(folder) == from.first(folder) &&
                !to.sliced(folder).contains(u'/'))
                expected.append("N\t" + escaped(from) + '\t' + escaped(to.sliced(folder)));
            else
                expected.append("R\t" + escaped(from) + '\t' + escaped(to));
        }
        journal.Intend(u"/music/a\tb"_s, u"/music/a b"_s);
        journal.Intend(u"/m/\u00e9t\u00e9 \\ 07.mp3"_s, u"/m/ete - 07.mp3"_s);
        journal.Intend(u"/m/x"_s, u"/n/x"_s);
        journal.IntendTemporary(u"/m/A"_s, u"/m/a.tmp"_s, u"/m/a"_s);
        EXPECT_FALSE(journal.Refused());
        made << u"/music/a\tb > /music/a b"_s << u"/m/\u00e9t\u00e9 \\ 07.mp3 > /m/ete - 07.mp3"_s
             << u"/m/x > /n/x"_s;
    }
    // The paths lie below "/", which stands for the chosen folder when they are read back.
    EXPECT_EQ(Pairs(MadeRenames(fs, JournalBytes(), u"/"_s)), made);
    QList<QByteArray> lines = JournalBytes().split('\n');
    ASSERT_EQ(lines.size(), 2000 + 5 + 2);
    EXPECT_EQ(lines.takeLast(), "");
    lines.removeFirst();
    for (int i = 0; i < 2000; ++i) {
        const QByteArray& line = lines.at(i);
        ASSERT_EQ(line.left(line.size() - 9), expected.at(i)) << i;
        ASSERT_EQ(line.at(line.size() - 9), '\t') << i;
    }
    EXPECT_EQ(lines.at(2000), "N\t/music/a\\tb\ta b\t5a6af67e");
    EXPECT_EQ(lines.at(2001), "N\t/m/\xc3\xa9t\xc3\xa9 \\\\ 07.mp3\tete - 07.mp3\tbd30a24e");
    EXPECT_EQ(lines.at(2002), "R\t/m/x\t/n/x\tb889efbe");
    EXPECT_EQ(lines.at(2003), "T\t/m/A\t/m/a.tmp\t/m/a\tb452d8a8");
    EXPECT_EQ(lines.at(2004), "X\t2949672c");
}

// A journal an earlier run left, with both paths on every rename's line, is read as before:
// the pinned lines below are such a run's, behind the header a journal of today writes.
TEST_F(JournalTest, AJournalWithBothPathsOnEveryLineIsStillRead) {
    { Journal journal(Folder()); }
    const QByteArray bytes = JournalBytes() +
                             "R\t/music/a\\tb\t/music/a b\t4f6043fd\n"
                             "R\t/m/\xc3\xa9t\xc3\xa9 \\\\ 07.mp3\t/m/ete - 07.mp3\tee3f40f9\n"
                             "X\t2949672c\n";
    EXPECT_EQ(Pairs(MadeRenames(fs, bytes, u"/"_s)), QStringList{u"/music/a\tb > /music/a b"_s});
}

// A line cut short (a kill within its write, a torn last block after a power cut) or one whose
// checksum fails counts as never written; the lines around it stand.
TEST_F(JournalTest, ALineCutShortOrDamagedIsLeftOut) {
    tree.Make({"a", "c"});
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P("b"));
        Move("a", "b");
        journal.Intend(P("c"), P("d"));
        Move("c", "d");
    }
    const QByteArray whole = JournalBytes();
    const qsizetype lastLine = whole.lastIndexOf('\n', whole.size() - 2) + 1;
    // The last line without its end: the rename it announced is looked up on the disk.
    std::vector<OriginalFile> made = MadeRenames(fs, whole.left(whole.size() - 1), Folder());
    EXPECT_EQ(Pairs(made), QStringList{P("a") + u" > "_s + P("b")});
    // A changed byte in the first rename's line: that line is left out, the next one stands.
    QByteArray damaged = whole;
    damaged[lastLine - 5] = damaged[lastLine - 5] == 'x' ? 'y' : 'x';
    made = MadeRenames(fs, damaged, Folder());
    EXPECT_EQ(Pairs(made), QStringList{P("c") + u" > "_s + P("d")});
}

// Killed between the two steps of a case-only rename: the entry bears the temporary name; it
// gets its new name now and the rename counts as made.
TEST_F(JournalTest, ARenameStoppedAtItsTemporaryNameIsFinished) {
    tree.Make({"song.txt", "next.txt"});
    Journal journal(Folder());
    journal.Intend(P("song.txt"), P("SONG.TXT"));
    journal.IntendTemporary(P("song.txt"), P(".dorvane-1f"), P("SONG.TXT"));
    Move("song.txt", ".dorvane-1f");
    EXPECT_EQ(Pairs(Made()), QStringList{P("song.txt") + u" > "_s + P("SONG.TXT")});
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{".dorvane-journal", "SONG.TXT", "next.txt"}));
}

// A case-only rename refused after its first step, whose undo failed too, leaves the entry at
// its temporary name: that rename is recorded, so a restore finds the entry.
TEST_F(JournalTest, ARefusedRenameThatLeftTheTemporaryNameIsRecordedAsMade) {
    tree.Make({"song.txt"});
    Journal journal(Folder());
    journal.Intend(P("song.txt"), P("SONG.TXT"));
    journal.IntendTemporary(P("song.txt"), P(".dorvane-2e"), P("SONG.TXT"));
    Move("song.txt", ".dorvane-2e");
    const std::optional<OriginalFile> made = journal.Refused();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->CurrentFileName, P(".dorvane-2e"));
    EXPECT_EQ(Pairs(Made()), QStringList{P("song.txt") + u" > "_s + P(".dorvane-2e")});
}

TEST_F(JournalTest, ALeftJournalIsAddedToTheRestoreFileOnceAndRemoved) {
    tree.Make({"x", "a", "c"});
    FileCollection earlier;
    RecordRename(fs, earlier, P("x"), P("y"));
    WriteRestoreFile(fs, earlier, P("restore.ini"));
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P("b"));
        Move("a", "b");
        journal.Intend(P("c"), P("d"));
        Move("c", "d");
    }
    const JournalRecovery recovery = RecoverJournal(fs, Folder());
    EXPECT_TRUE(recovery.Found);
    EXPECT_EQ(recovery.Recovered, 2);
    EXPECT_EQ(recovery.RestoreFile, P("restore.ini"));
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    const QByteArray expected = tree.Bytes("c") + '\t' + tree.Bytes("d") + "\r\n" +
                                tree.Bytes("a") + '\t' + tree.Bytes("b") + "\r\n" +
                                tree.Bytes("x") + '\t' + tree.Bytes("y") + "\r\n";
    EXPECT_EQ(tree.Read("restore.ini"), expected);
    EXPECT_FALSE(RecoverJournal(fs, Folder()).Found);

    // Killed after the restore file took the journal's renames, before the journal went: the
    // same renames are not added twice.
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P("b"));
        journal.Intend(P("c"), P("d"));
    }
    EXPECT_EQ(RecoverJournal(fs, Folder()).Recovered, 0);
    EXPECT_EQ(tree.Read("restore.ini"), expected);
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
}

// A stick killed mid-run and mounted elsewhere afterwards: the journal names the folder it was
// written in, and its paths are mapped onto the folder it lies in now.
TEST_F(JournalTest, AJournalOfAMovedTreeIsMappedOntoItsFolder) {
    tree.Make({"old/", "old/a"});
    const QString old = P("old");
    {
        Journal journal(old);
        journal.Intend(old + u"/a"_s, old + u"/b"_s);
        Move("old/a", "old/b");
    }
    Move("old", "new");
    EXPECT_EQ(RecoverJournal(fs, P("new")).Recovered, 1);
    EXPECT_EQ(tree.Read("new/restore.ini"),
              tree.Bytes("new/a") + '\t' + tree.Bytes("new/b") + "\r\n");
}

// The journal of a run still going on (here: still open) is never recovered under its feet.
TEST_F(JournalTest, TheJournalOfARunStillGoingOnIsLeftAlone) {
    tree.Make({"a"});
    Journal journal(Folder());
    journal.Intend(P("a"), P("b"));
    Move("a", "b");
    try {
        RecoverJournal(fs, Folder());
        FAIL() << "a journal in use was recovered";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number, 70);
        EXPECT_TRUE(failure.Text.contains(P(".dorvane-journal"))) << failure.what();
    }
    EXPECT_TRUE(tree.Exists(".dorvane-journal"));
    EXPECT_FALSE(tree.Exists("restore.ini"));
}

// A journal anyone may have left in a folder (a prepared stick) that leads out of the chosen
// folder, through a link, or to the run's own files: recovery renames nothing for it, leaves
// the restore file alone, and sets the journal aside, naming it and the line. Each journal ends
// in a rename stopped at its temporary name, the one rename recovery makes itself.
TEST_F(JournalTest, ACraftedJournalIsRefusedAndSetAside) {
    struct Case {
        const char* What;
        const char* Old;
        const char* Temp;
        const char* New;
    };
    const Case cases[] = {
        {"old path outside", "outside/x", "chosen/t", "chosen/T"},
        {"temporary name outside", "chosen/a", "outside/victim", "chosen/a2"},
        {"new path outside", "chosen/a", "chosen/t", "outside/moved"},
        {"absolute path elsewhere", "chosen/a", "chosen/t", "/tmp/dorvane-crafted-moved"},
        {"dot-dot", "chosen/a", "chosen/sub/../../outside/victim", "chosen/a2"},
        {"through a symbolic link", "chosen/link/x", "chosen/link/victim", "chosen/link/moved"},
        {"the restore file", "chosen/a", "chosen/restore.ini", "chosen/mine"},
        {"the journal", "chosen/.dorvane-journal", "chosen/t", "chosen/T"},
        {"the error log", "chosen/a", "chosen/t", "chosen/error.txt"},
    };
    tree.Make({"chosen/", "chosen/sub/", "chosen/t", "outside/", "outside/victim"});
    tree.WriteFile("chosen/restore.ini",
                   tree.Bytes("chosen/x") + '\t' + tree.Bytes("chosen/y") + "\r\n");
    tree.MakeLink("chosen/link", "../outside");
    const QString chosen = P("chosen");
    const auto path = [&](const char* relative) {
        return relative[0] == '/' ? QString::fromUtf8(relative) : P(relative);
    };
    int aside = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QList<QByteArray> before = tree.Snapshot();
        const QByteArray restoreFile = tree.Read("chosen/restore.ini");
        {
            Journal journal(chosen);
            journal.IntendTemporary(path(c.Old), path(c.Temp), path(c.New));
        }
        const QByteArray written = tree.Read("chosen/.dorvane-journal");
        try {
            RecoverJournal(fs, chosen);
            ADD_FAILURE() << "recovered";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Number, 75);
            EXPECT_TRUE(failure.Text.contains(P("chosen/.dorvane-journal"))) << failure.what();
            EXPECT_TRUE(failure.Text.contains(u"line 2"_s)) << failure.what();
        }
        // Set aside whole, next to the ones set aside before, never over one.
        const QByteArray keptAs =
            ++aside == 1 ? QByteArray("chosen/.dorvane-journal.damaged")
                         : "chosen/.dorvane-journal.damaged-" + QByteArray::number(aside);
        EXPECT_EQ(tree.Read(keptAs), written);
        QList<QByteArray> after = tree.Snapshot();
        after.removeIf([&](const QByteArray& entry) { return entry.startsWith(keptAs + '='); });
        EXPECT_EQ(after.join('\n'), before.join('\n'));
        EXPECT_EQ(tree.Read("chosen/restore.ini"), restoreFile);
        EXPECT_FALSE(QFileInfo::exists(u"/tmp/dorvane-crafted-moved"_s));
    }
}

// A batch's lines are held to the same: a rename announced in a batch that leads out of the
// chosen folder, or whose folder is a link to outside, is refused, and the batch's fate is
// never read through the link.
TEST_F(JournalTest, ACraftedBatchIsRefusedAndSetAside) {
    tree.Make({"chosen/", "chosen/a", "outside/", "outside/x"});
    tree.MakeLink("chosen/link", "../outside");
    const QString chosen = P("chosen");
    struct Case {
        const char* What;
        const char* Old;
        const char* New;
    };
    for (const Case& c : {Case{"outside", "outside/x", "outside/y"},
                          Case{"through a link", "chosen/link/x", "chosen/link/y"},
                          Case{"the restore file", "chosen/a", "chosen/restore.ini"}}) {
        SCOPED_TRACE(c.What);
        {
            Journal journal(chosen);
            journal.Hold(P(c.Old), P(c.New));
        }
        EXPECT_THROW(RecoverJournal(fs, chosen), Failure);
        EXPECT_FALSE(tree.Exists("chosen/.dorvane-journal"));
        EXPECT_FALSE(tree.Exists("chosen/restore.ini"));
        EXPECT_TRUE(tree.Exists("outside/x"));
        ::unlink(tree.Bytes("chosen/.dorvane-journal.damaged").constData());
    }
}

// A line whose new name is no name of the folder ("..", or holding a separator) is refused too.
TEST_F(JournalTest, ANewNameThatIsNoNameIsRefused) {
    tree.Make({"a", "b"});
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P(".."));
    }
    EXPECT_THROW(RecoverJournal(fs, Folder()), Failure);
    EXPECT_TRUE(tree.Exists(".dorvane-journal.damaged"));
    EXPECT_FALSE(tree.Exists("restore.ini"));
}

// A journal that is a symbolic link is never followed: it is set aside (the link itself) and
// the failure says what it is in words.
TEST_F(JournalTest, AJournalThatIsALinkIsSetAside) {
    tree.Make({"chosen/", "outside/"});
    tree.WriteFile("outside/j", "dorvane-journal\t1\t/\n");
    tree.MakeLink("chosen/.dorvane-journal", "../outside/j");
    try {
        RecoverJournal(fs, P("chosen"));
        FAIL() << "a link was taken for a journal";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Text.contains(u"symbolic link"_s)) << failure.what();
        EXPECT_TRUE(failure.Text.contains(P("chosen/.dorvane-journal.damaged"))) << failure.what();
    }
    EXPECT_FALSE(tree.Exists("chosen/.dorvane-journal"));
    EXPECT_EQ(tree.Read("outside/j"), "dorvane-journal\t1\t/\n");
    EXPECT_TRUE(QFileInfo(P("chosen/.dorvane-journal.damaged")).isSymLink());
}

// Damaged lines are reported by their numbers; the renames of the whole lines are recovered
// and the journal is kept, set aside, as it may tell of renames no record holds. A last line
// cut short is reported too, and such a journal goes as usual.
TEST_F(JournalTest, DamagedAndTornLinesAreReportedByNumber) {
    tree.Make({"a", "c", "e"});
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P("b"));
        Move("a", "b");
        journal.Intend(P("c"), P("d"));
        Move("c", "d");
        journal.Intend(P("e"), P("f"));
        Move("e", "f");
        journal.Intend(P("g"), P("h"));
    }
    const QByteArray whole = JournalBytes();
    QList<QByteArray> lines = whole.split('\n');
    // Line 3 (c > d) damaged; the last (g > h) cut short.
    lines[2][5] = lines[2][5] == 'x' ? 'y' : 'x';
    const QByteArray last = lines.at(4);
    lines[4] = last.left(last.size() / 2);
    lines.removeLast();
    tree.WriteFile(".dorvane-journal", lines.join('\n'));
    const JournalRecovery recovery = RecoverJournal(fs, Folder());
    EXPECT_EQ(recovery.Reading.DamagedLines, std::vector<qsizetype>{3});
    EXPECT_EQ(recovery.Reading.TornLine, 5);
    EXPECT_EQ(recovery.Recovered, 2);
    EXPECT_EQ(recovery.KeptAs, P(".dorvane-journal.damaged"));
    EXPECT_TRUE(tree.Exists(".dorvane-journal.damaged"));
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    const QString text = RecoveryText(recovery);
    EXPECT_TRUE(text.contains(u"Lines 3 "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"from line 5 on"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(P(".dorvane-journal.damaged"))) << text.toStdString();

    // Only the last line cut short: the journal goes, the line is still told of.
    {
        Journal journal(Folder());
        journal.Intend(P("b"), P("b2"));
        Move("b", "b2");
    }
    tree.WriteFile(".dorvane-journal", JournalBytes().chopped(3));
    const JournalRecovery torn = RecoverJournal(fs, Folder());
    EXPECT_TRUE(torn.Reading.DamagedLines.empty());
    EXPECT_EQ(torn.Reading.TornLine, 2);
    EXPECT_TRUE(torn.KeptAs.isEmpty());
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    EXPECT_TRUE(RecoveryText(torn).contains(u"from line 2 on"_s));

    // Several lines of garbage at the end (what a power cut may leave past the last sync):
    // the end cut short, not damage; the journal goes.
    {
        Journal journal(Folder());
        journal.Intend(P("b2"), P("b3"));
        Move("b2", "b3");
    }
    tree.WriteFile(".dorvane-journal", JournalBytes() + "R\tgarbage\t00000000\nR\tx\ny\n");
    const JournalRecovery garbage = RecoverJournal(fs, Folder());
    EXPECT_TRUE(garbage.Reading.DamagedLines.empty());
    EXPECT_EQ(garbage.Reading.TornLine, 3);
    EXPECT_EQ(garbage.Recovered, 1);
    EXPECT_TRUE(garbage.KeptAs.isEmpty());
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
}

// A file system may lose an entry in a cut mid-rename: exFAT through FUSE erases the old
// name's entries before it writes the new ones, and a flush between the two leaves the entry
// under neither name. Such a rename is neither made nor not made: its record is kept (the
// restore then fails it, and reports it, rather than saying every name came back), and the
// message names it.
TEST_F(JournalTest, ARenameWhoseEntryIsUnderNeitherNameKeepsItsRecord) {
    const struct {
        const char* Name;
        bool Batch;
    } cases[] = {{"in the last batch", true}, {"the last rename announced", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree disk;
        disk.Make({"a", "c"});
        const QString folder = disk.Root().chopped(1);
        {
            Journal journal(folder);
            if (c.Batch) {
                journal.Hold(disk.Path("a"), disk.Path("b"));
                journal.Hold(disk.Path("c"), disk.Path("d"));
                journal.MakeDurable();
                ASSERT_EQ(::rename(disk.Bytes("a").constData(), disk.Bytes("b").constData()), 0);
            } else {
                journal.Intend(disk.Path("a"), disk.Path("b"));
                ASSERT_EQ(::rename(disk.Bytes("a").constData(), disk.Bytes("b").constData()), 0);
                journal.Intend(disk.Path("c"), disk.Path("d"));
            }
            // Lost by the file system between its two writes.
            ASSERT_EQ(::unlink(disk.Bytes("c").constData()), 0);
        }
        // A file system of its own: the folder may bear the last case's folder's inode.
        LinuxFileSystem files;
        const JournalRecovery recovery = RecoverJournal(files, folder);
        EXPECT_EQ(recovery.Recovered, 1);
        EXPECT_EQ(Pairs(recovery.Reading.Vanished),
                  QStringList{disk.Path("c") + u" > "_s + disk.Path("d")});
        EXPECT_EQ(disk.Read("restore.ini"), disk.Bytes("c") + '\t' + disk.Bytes("d") + "\r\n" +
                                                disk.Bytes("a") + '\t' + disk.Bytes("b") + "\r\n");
        const QString text = RecoveryText(recovery);
        EXPECT_TRUE(text.contains(disk.Path("c")) && text.contains(disk.Path("d")) &&
                    text.contains(u"neither"_s))
            << text.toStdString();
    }

    // A restore run's journal: the record whose entry is lost stays in the restore file.
    tree.Make({"a", "c"});
    FileCollection records;
    RecordRename(fs, records, P("a"), P("b"));
    RecordRename(fs, records, P("c"), P("d"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    {
        Journal journal(Folder(), Journal::Purpose::Restores);
        journal.Hold(P("d"), P("c"));
        journal.Hold(P("b"), P("a"));
        journal.MakeDurable();
        Move("b", "a");
        ASSERT_EQ(::unlink(tree.Bytes("d").constData()), 0);
    }
    const JournalRecovery restore = RecoverJournal(fs, Folder());
    EXPECT_EQ(restore.Recovered, 1);
    EXPECT_EQ(Pairs(restore.Reading.Vanished), QStringList{P("d") + u" > "_s + P("c")});
    EXPECT_EQ(tree.Read("restore.ini"), tree.Bytes("c") + '\t' + tree.Bytes("d") + "\r\n");
}

// A long journal: the bytes on the disk while the run goes on (what a kill leaves) hold every
// line, and the file kept at the end holds nothing but its lines.
TEST_F(JournalTest, ALongJournalHoldsEveryLine) {
    constexpr int kRenames = 45'000;
    QStringList expected;
    {
        Journal journal(Folder());
        for (int i = 0; i < kRenames; ++i) {
            const QString from = P("from-") + QString::number(i);
            const QString to = P("to-") + QString::number(i);
            journal.Hold(from, to);
            if (i % 2048 == 2047)
                journal.MakeDurable();
            expected.append(from + u" > "_s + to);
        }
        // A batch is told made by a line after it; the last one made durable and the one
        // left open are looked up on the disk, which holds no such entries.
        const QByteArray whileOn = JournalBytes();
        EXPECT_EQ(Pairs(MadeRenames(fs, whileOn, Folder())),
                  expected.first((kRenames / 2048 - 1) * 2048));
        EXPECT_GT(whileOn.size(), 1'000'000);
        EXPECT_TRUE(whileOn.endsWith('\n'));
        EXPECT_EQ(whileOn.count('\0'), 0);
        journal.MakeDurable();
    }
    const QByteArray kept = JournalBytes();
    EXPECT_TRUE(kept.endsWith('\n'));
    EXPECT_EQ(kept.count('\0'), 0);
    EXPECT_EQ(Pairs(MadeRenames(fs, kept, Folder())), expected.first(kRenames / 2048 * 2048));
}

// A journal left by an earlier version, which reserved the file's space ahead, may end in
// zero bytes; a line cut short may come just before them. Both read as they would without
// the zeros, and the recovery adds the renames once.
TEST_F(JournalTest, TheZeroTailOfAKilledRunIsPassedOver) {
    tree.Make({"a", "c"});
    {
        Journal journal(Folder());
        journal.Intend(P("a"), P("b"));
        Move("a", "b");
        journal.Intend(P("c"), P("d"));
        Move("c", "d");
    }
    const QByteArray whole = JournalBytes();
    const QByteArray zeros(70'000, '\0');
    const QStringList both{P("a") + u" > "_s + P("b"), P("c") + u" > "_s + P("d")};
    // The last line whole, or cut short anywhere (its end, its checksum, its paths): that
    // line counts as never written, and the rename before it is looked up on the disk.
    for (const qsizetype cut : {0, 1, 3, 20}) {
        EXPECT_EQ(Pairs(MadeRenames(fs, whole.chopped(cut) + zeros, Folder())),
                  cut == 0 ? both : both.first(1))
            << cut;
    }

    tree.WriteFile(".dorvane-journal", whole + zeros);
    const JournalRecovery recovery = RecoverJournal(fs, Folder());
    EXPECT_EQ(recovery.Recovered, 2);
    EXPECT_EQ(tree.Read("restore.ini"), tree.Bytes("c") + '\t' + tree.Bytes("d") + "\r\n" +
                                            tree.Bytes("a") + '\t' + tree.Bytes("b") + "\r\n");
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
}

TEST_F(JournalTest, AJournalThatCannotBeCreatedIsAClearFailure) {
    tree.Make({".dorvane-journal/"});
    EXPECT_FALSE(Journal::CreationProblem(Folder()).isEmpty());
    try {
        Journal journal(Folder());
        FAIL() << "created over a folder";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Text.contains(P(".dorvane-journal"))) << failure.what();
    }
    EXPECT_FALSE(Journal::CreationProblem(P("missing")).isEmpty());
}

} // namespace
