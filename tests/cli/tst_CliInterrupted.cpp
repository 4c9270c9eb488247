// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli stopped at any moment: killed outright (SIGKILL) at several points of a run, or
// asked to stop (SIGTERM). One restore run afterwards must give every entry back, byte for
// byte. The moments are chosen by how far the run's journal has grown, never by the clock.

#include "support/QtPrinters.h"
#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 99;

// Some ten thousand entries whose names the defaults change: underscores, lower case, doubled
// spaces, upper-case extensions, and pairs of names that collide after the clean-up.
void BuildTree(TempTree& tree) {
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = "album_" + QByteArray::number(f) + "__live";
        tree.MakeFolder(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QByteArray name;
            switch (i % 4) {
            case 0:
                name = "track_" + QByteArray::number(i) + "_song.MP3";
                break;
            case 1:
                name = "track " + QByteArray::number(i - 1) + " song.mp3";
                break;
            case 2:
                name = "some  title  " + QByteArray::number(i) + ".TXT";
                break;
            default:
                name = "Plain" + QByteArray::number(i) + ".txt";
                break;
            }
            tree.MakeFile(folder + '/' + name);
        }
    }
}

Child Spawn(const QList<QByteArray>& args) {
    return SpawnQuiet(DORVANE_CLI_PATH, args);
}

off_t SizeOf(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? st.st_size : -1;
}

// Starts a run (a restore run with restore set) and sends signal once its journal holds at
// least `bytes` bytes (that many renames along); a run that ends first is left to end.
// Answers the run's status.
int RunUntilJournalHolds(const TempTree& tree, off_t bytes, int signal, bool restore = false) {
    const Child child = restore ? Spawn({"--restore", tree.Bytes("").chopped(1)})
                                : Spawn({tree.Bytes("").chopped(1)});
    EXPECT_GT(child.Pid, 0);
    const QByteArray journal = tree.Bytes(".dorvane-journal");
    bool sent = false;
    while (child.Running()) {
        if (SizeOf(journal) >= bytes) {
            ::kill(child.Pid, signal);
            sent = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const int status = child.Wait();
    if (sent && signal != SIGKILL) {
        EXPECT_EQ(status, 128 + signal);
    }
    return status;
}

int Restore(const TempTree& tree) {
    return Spawn({"--restore", tree.Bytes("").chopped(1)}).Wait();
}

class CliInterruptedTest : public testing::TestWithParam<std::pair<int, off_t>> {};

TEST_P(CliInterruptedTest, OneRestoreGivesEveryEntryBack) {
    const auto [signal, journalBytes] = GetParam();
    TempTree tree;
    BuildTree(tree);
    const QList<QByteArray> before = tree.Snapshot();

    const int status = RunUntilJournalHolds(tree, journalBytes, signal);
    EXPECT_TRUE(status == 0 || status == 128 + signal) << status;
    EXPECT_NE(tree.Snapshot(), before) << "the run renamed something before it was stopped";

    EXPECT_EQ(Restore(tree), 0);
    EXPECT_FALSE(tree.Exists(".dorvane-journal"));
    EXPECT_FALSE(tree.Exists("restore.ini"));
    EXPECT_FALSE(tree.Exists("error.txt"));
    EXPECT_EQ(tree.Snapshot(), before);
}

// The journal's first line is about 70 bytes and each rename about 80 (some 0.6 MB for the
// 7,600 renames of the first pass; the file's size runs up to half ahead of its lines, by the
// space reserved for the next ones). The renames are announced in batches, each made once its
// lines are on the disk; the first batch is made at the first rename that cannot join one (a
// collision, some 30 lines in): killed right after the first renames, early, in the middle
// and near the end of the first pass; stopped by SIGTERM and SIGINT.
INSTANTIATE_TEST_SUITE_P(
    Moments, CliInterruptedTest,
    testing::Values(std::pair{SIGKILL, off_t(3'000)}, std::pair{SIGKILL, off_t(70'000)},
                    std::pair{SIGKILL, off_t(470'000)}, std::pair{SIGKILL, off_t(670'000)},
                    std::pair{SIGTERM, off_t(270'000)}, std::pair{SIGINT, off_t(35'000)}));

// A restore run stopped in the middle: the next restore finishes the job without a failure
// (the entries it restored already are not met as missing).
TEST(CliInterruptedRestoreTest, ARestoreStoppedInTheMiddleIsFinishedByTheNext) {
    for (const auto& [signal, journalBytes] :
         {std::pair{SIGKILL, off_t(70'000)}, std::pair{SIGKILL, off_t(470'000)},
          std::pair{SIGTERM, off_t(270'000)}}) {
        TempTree tree;
        BuildTree(tree);
        const QList<QByteArray> before = tree.Snapshot();
        ASSERT_EQ(Spawn({tree.Bytes("").chopped(1)}).Wait(), 0);

        const int status = RunUntilJournalHolds(tree, journalBytes, signal, true);
        EXPECT_TRUE(status == 0 || status == 128 + signal) << status;
        EXPECT_EQ(Restore(tree), 0);
        EXPECT_FALSE(tree.Exists(".dorvane-journal"));
        EXPECT_FALSE(tree.Exists("restore.ini"));
        EXPECT_FALSE(tree.Exists("error.txt")) << "signal " << signal << ", " << journalBytes;
        EXPECT_EQ(tree.Snapshot(), before);
    }
}

} // namespace
