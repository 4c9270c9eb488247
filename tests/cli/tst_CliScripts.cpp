// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli for scripts and terminals: what goes to stdout and stderr, the progress line on a
// terminal and never on a pipe, --json read by a JSON parser, --check's exit statuses, the
// failures in words, and the short options doing what the long ones do.

#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

// Starts the built command-line program as a separate process and compares its exit status, its
// two output streams and the folder it leaves with what is expected. RunCli gathers the whole
// output of a run at once. Child leaves the reading to the test, so a full stdout pipe can hold
// the program still while its stderr is watched. With Child the order counts: watch stderr or
// close stdout first, then call Finish, which drains what is left and collects the exit status.
// Mount lays a small file system over a temporary folder for the failures an ordinary folder
// cannot produce.
extern char** environ;

namespace {

struct Result {
    // Stays -1 for a run that ended by a crash, so it never equals an exit status a test expects.
    int Status = -1;
    QString Out;
    QString Err;
    // Stdout before decoding, for the JSON test, which splits it at line feeds and hands each
    // piece to the parser as bytes.
    QByteArray OutBytes;
};

// Both streams are collected by QProcess while it waits, so a long output cannot block the program
// here; a test that needs it blocked uses Child instead.
Result RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(DORVANE_CLI_PATH), args);
    // Gives the program an end of file on stdin, so a read from it would return rather than wait
    // for input.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    Result r;
    r.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.OutBytes = process.readAllStandardOutput();
    r.Out = QString::fromUtf8(r.OutBytes);
    r.Err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QString Folder(const TempTree& tree) {
    // Root() ends in a slash; without it, tests can append "/a_b.txt" and get the path exactly as
    // the program prints it.
    return tree.Root().chopped(1);
}

// Enough entries that the dry run's lines fill a pipe that is not read, which holds the run
// until it is: the progress line has all the time it needs to show, whatever the machine.
void MakeWideTree(TempTree& tree) {
    // Makes 10 folders and 10 * 100 files, the 1010 entries the tests count. Each file's path
    // below the root takes at least 51 bytes and a line holds two such paths, so the 1000 file
    // lines exceed 100,000 bytes, more than the 65,536 a Linux pipe holds by default. Fewer files
    // or shorter names could let the run finish before anyone reads.
    for (int f = 0; f < 10; ++f) {
        const QByteArray folder = "some_folder_" + QByteArray::number(f);
        tree.MakeFolder(folder);
        for (int i = 0; i < 100; ++i)
            tree.MakeFile(folder + "/a_rather_long_file_name_number_" + QByteArray::number(i) +
                          ".TXT");
    }
}

// dorvane-cli started with stdout on a pipe and stderr on a pseudo-terminal (a terminal, as a
// user's) or on a pipe.
class Child {
public:
    // The checks here are EXPECT ones because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    Child(const QStringList& args, bool stderrOnTerminal) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        int errRead = -1;
        int errWrite = -1;
        if (stderrOnTerminal) {
            // A pseudo-terminal's two ends serve as the pipe's do below: the test reads from
            // errRead and the program writes to errWrite, where isatty() is true.
            EXPECT_EQ(::openpty(&errRead, &errWrite, nullptr, nullptr, nullptr), 0);
        } else {
            int err[2];
            EXPECT_EQ(::pipe(err), 0);
            errRead = err[0];
            errWrite = err[1];
        }
        QList<QByteArray> bytes{QByteArray(DORVANE_CLI_PATH)};
        for (const QString& a : args)
            bytes << a.toUtf8();
        // These pointers lead into the buffers that `bytes` owns, so the list must live unchanged
        // until posix_spawn has returned. The array ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
        // The program must not keep a read end of its own: with one still open in it, closing
        // m_out in the test would not break the pipe, and no SIGPIPE would come.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, errRead);
        EXPECT_EQ(::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        // The test's copies of the write ends are closed next. If they stayed open, reading would
        // never reach the end of either stream and Finish would wait on after the program was
        // gone.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(errWrite);
        m_out = out[0];
        m_err = errRead;
    }
    ~Child() {
        // True only while the process has not been waited for, as when an ASSERT leaves the test
        // early. The guard matters: kill() with -1 would signal every process the user may signal.
        // Waiting afterwards leaves no zombie.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        // Already -1 after CloseOutAfterALine, and closing the old number again could hit a
        // descriptor opened since.
        if (m_out >= 0)
            ::close(m_out);
        ::close(m_err);
    }
    // A copy would own the same process and descriptors, and both destructors would kill and close
    // them.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads stderr (leaving stdout unread) until it holds `text` or `ms` have passed.
    bool ErrUntil(const QByteArray& text, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Err keeps all that was read before, so text that came during an earlier call is found at
        // once, without reading. Polling in steps of 50 ms lets the deadline be checked while the
        // program is silent; the end of stderr breaks the loop early, and what has arrived still
        // decides the result.
        while (!Err.contains(text) && std::chrono::steady_clock::now() < end) {
            pollfd p{m_err, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && !ReadInto(m_err, Err))
                break;
        }
        return Err.contains(text);
    }

    // Reads a first line of stdout, then closes it, as `| head -1` does.
    void CloseOutAfterALine() {
        // Reads without polling, so it blocks until the program writes. One read may bring many
        // lines; they all stay in Out.
        while (!Out.contains('\n') && ReadInto(m_out, Out)) {
        }
        ::close(m_out);
        // Tells Finish and the destructor that stdout is gone.
        m_out = -1;
    }

    // Reads both to their end and waits for the program to end: its exit status.
    int Finish() {
        bool outOpen = m_out >= 0;
        bool errOpen = true;
        // Both streams are drained in one loop: reading one to its end first could leave the
        // program blocked on the other, full one, and neither side would move.
        while (outOpen || errOpen) {
            // poll() skips an entry whose descriptor is negative and reports no events for it, so
            // a finished stream drops out while the other goes on.
            pollfd p[2] = {{outOpen ? m_out : -1, POLLIN, 0}, {errOpen ? m_err : -1, POLLIN, 0}};
            if (::poll(p, 2, 60000) <= 0)
                break;
            // A closed pipe with nothing left in it may report POLLHUP without POLLIN; the read is
            // still needed then, as its result of 0 is what ends this stream.
            if (outOpen && (p[0].revents & (POLLIN | POLLHUP | POLLERR)))
                outOpen = ReadInto(m_out, Out);
            if (errOpen && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
                errOpen = ReadInto(m_err, Err);
        }
        return Wait();
    }

    // Everything read so far, added to by each reading method and never cleared, so tests can
    // examine the whole output after Finish.
    QByteArray Out;
    QByteArray Err;

private:
    // Does a single read, which blocks if nothing is there yet; callers that must not block poll
    // first.
    static bool ReadInto(int fd, QByteArray& into) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false; // the end, or EIO once a terminal's other side is closed
        into.append(buffer, n);
        return true;
    }
    int Wait() {
        int status = 0;
        // A signal arriving in the test process can interrupt the wait, which is then simply
        // repeated.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The process number may be reused once it has been waited for, so the destructor must not
        // signal it any more.
        m_pid = -1;
        // Follows the shell's convention for a death by signal: SIGKILL, 9, gives 137. A program
        // that exits with 128 plus the signal's number itself gives the same result.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

TEST(CliProgressTest, ATerminalSeesOneLineUpdatedAndClearedAtTheEnd) {
    TempTree tree;
    MakeWideTree(tree);
    // Taken before the program starts, so the seconds measured cover its whole life and the limit
    // on updates below is not set too low.
    const auto start = std::chrono::steady_clock::now();
    Child child({QStringLiteral("--dry-run"), Folder(tree)}, true);
    // Stdout is left unread here, so the program stays blocked on it and cannot reach its summary
    // before the progress line has been seen.
    ASSERT_TRUE(child.ErrUntil("pass 1 of 3: ", 30000)) << child.Err.toStdString();
    // Held by the full pipe for a while, the line is redrawn in place.
    EXPECT_TRUE(child.ErrUntil("\r", 5000));
    ASSERT_EQ(child.Finish(), 0) << child.Err.toStdString();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const QByteArray& err = child.Err;
    EXPECT_TRUE(err.contains(" entries")) << err.toStdString();
    EXPECT_TRUE(err.contains(" · Some Folder ")) << "the folder it is in: " << err.toStdString();
    // At most ten updates a second (each begins with a carriage return).
    EXPECT_LE(err.count('\r'), 2 * (seconds * 10 + 2)) << seconds << " s";
    // Cleared before the summary, which stands alone on its line (the terminal turns \n
    // into \r\n).
    const qsizetype summary = err.indexOf("1010 entries would be renamed");
    ASSERT_GE(summary, 0) << err.toStdString();
    // A carriage return followed by the terminal sequence that erases to the end of the line, with
    // nothing between it and the summary.
    EXPECT_TRUE(err.left(summary).endsWith("\r\x1b[K")) << err.right(200).toStdString();
    EXPECT_EQ(child.Out.count('\n'), 1010);
    EXPECT_FALSE(child.Out.contains("pass")) << "no progress on stdout";
}

// `args` go before --dry-run and the folder. `terminal` picks what stderr is; `progress` and
// `summary` say what must appear on it.
struct PipeCase {
    std::vector<const char*> args;
    bool terminal;
    bool progress;
    bool summary;
};

class CliProgressPipeTest : public testing::TestWithParam<PipeCase> {};

// Held by the unread pipe, the run has long passed its first tenth of a second when stderr is
// looked at: a line that was to show has shown by then.
TEST_P(CliProgressPipeTest, ProgressOnlyWhereAskedFor) {
    const PipeCase& c = GetParam();
    TempTree tree;
    MakeWideTree(tree);
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromUtf8(a);
    Child child(args + QStringList{QStringLiteral("--dry-run"), Folder(tree)}, c.terminal);
    // Where no progress is expected this takes the full 1.5 seconds, since the blocked program
    // neither writes to stderr nor ends.
    EXPECT_EQ(child.ErrUntil("pass ", 1500), c.progress) << child.Err.toStdString();
    ASSERT_EQ(child.Finish(), 0) << child.Err.toStdString();
    // A terminal turns each line feed into a carriage return and a line feed, so this holds
    // without progress only if nothing else is printed there. A new case with a terminal and a
    // summary but no progress would fail here.
    EXPECT_EQ(child.Err.contains('\r'), c.progress) << child.Err.toStdString();
    EXPECT_EQ(child.Err.contains("1010 entries would be renamed"), c.summary);
    EXPECT_EQ(child.Out.count('\n'), 1010) << "the data lines are there whatever is shown";
}

// A pipe gets the summary alone unless --progress asks for more. Quiet silences both, even on a
// terminal, and --progress given with it brings back the progress line but not the summary.
INSTANTIATE_TEST_SUITE_P(Table, CliProgressPipeTest,
                         testing::Values(PipeCase{{}, false, false, true},
                                         PipeCase{{"--progress"}, false, true, true},
                                         PipeCase{{"--quiet"}, true, false, false},
                                         PipeCase{{"-q"}, true, false, false},
                                         PipeCase{{"-q", "--progress"}, true, true, false}));

// A reader of the renames that goes away stops the run as a signal to stop does: after the
// entry it is at, every rename made recorded, none made unrecorded.
TEST(CliStopTest, AClosedOutputStopsTheRunWithEveryRenameRecorded) {
    TempTree tree;
    MakeWideTree(tree);
    // Compared again after the restore: a rename missing from restore.ini could not be undone and
    // would leave the tree different.
    const QList<QByteArray> before = tree.Snapshot();
    Child child({QStringLiteral("--verbose"), Folder(tree)}, false);
    child.CloseOutAfterALine();
    // 128 + SIGPIPE is 141, see Wait.
    EXPECT_EQ(child.Finish(), 128 + SIGPIPE) << child.Err.toStdString();
    EXPECT_TRUE(child.Err.contains("stopped by SIGPIPE")) << child.Err.toStdString();
    EXPECT_TRUE(child.Err.contains("every one made is recorded in " + tree.Bytes("restore.ini")))
        << child.Err.toStdString();
    EXPECT_FALSE(tree.Exists(".dorvane-journal")) << "the run ended as it should, not killed";
    ASSERT_TRUE(tree.Exists("restore.ini"));
    const Result restore = RunCli({QStringLiteral("--restore"), Folder(tree)});
    EXPECT_EQ(restore.Status, 0) << restore.Err.toStdString();
    EXPECT_EQ(tree.Snapshot(), before);
}

// Every stdout line of a dry run, a check and a verbose run is one JSON object; paths come as
// restore.ini's fields, each byte that is not UTF-8 as \xHH.
TEST(CliJsonTest, EveryStdoutLineIsAJsonObjectAndTheLastHoldsTheCounts) {
    for (const char* mode : {"--dry-run", "--check", "--verbose"}) {
        // x.txt would become X.txt, which exists, so it is kept as invalid; the file with a tab in
        // its name shows how a control character is written.
        TempTree tree{"best_of/", "best_of/a_b.txt", "tab\there.txt", "x.txt", "X.txt", "Fine.txt"};
        tree.MakeFile("caf\xE9_bar.txt");
        const Result r = RunCli({QString::fromUtf8(mode), QStringLiteral("--json"),
                                 QStringLiteral("--siblings-ignore-case"), Folder(tree)});
        // --check reports names that do not fit with 3, while the other two modes succeed with 0.
        EXPECT_EQ(r.Status, QByteArray(mode) == "--check" ? 3 : 0) << mode;
        // The final line feed leaves an empty last piece, so the loop below stops one short of the
        // size. Three pieces are the least: one entry, the counts and the empty one.
        const QList<QByteArray> lines = r.OutBytes.split('\n');
        ASSERT_GE(lines.size(), 3) << r.Out.toStdString();
        EXPECT_TRUE(lines.back().isEmpty()) << "every line ends with a line feed";
        QList<QJsonObject> objects;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(lines[i], &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError)
                << mode << ": " << lines[i].toStdString() << ": "
                << error.errorString().toStdString();
            ASSERT_TRUE(doc.isObject()) << lines[i].toStdString();
            objects << doc.object();
        }
        const QString f = Folder(tree);
        QStringList renames;
        QStringList kept;
        // The last object holds the counts and is left out. Of the others, those with "old" are
        // renames and the rest carry "kept" and "why".
        for (qsizetype i = 0; i + 1 < objects.size(); ++i) {
            if (objects[i].contains(u"old"))
                renames << objects[i][u"old"].toString() + QStringLiteral(" > ") +
                               objects[i][u"new"].toString();
            else
                kept << objects[i][u"why"].toString() + u' ' + objects[i][u"kept"].toString();
        }
        EXPECT_TRUE(renames.contains(f + QStringLiteral("/caf\\xE9_bar.txt > ") + f +
                                     QStringLiteral("/Caf Bar.txt")))
            << mode << ": " << renames.join(u'\n').toStdString();
        EXPECT_TRUE(renames.contains(f + QStringLiteral("/tab\\there.txt > ") + f +
                                     QStringLiteral("/Tabhere.txt")))
            << renames.join(u'\n').toStdString();
        EXPECT_TRUE(
            renames.contains(f + QStringLiteral("/best_of > ") + f + QStringLiteral("/Best Of")));
        EXPECT_TRUE(kept.contains(QStringLiteral("invalid ") + f + QStringLiteral("/x.txt")))
            << kept.join(u'\n').toStdString();
        const QJsonObject counts = objects.back();
        // Entries renamed and renames made agree because each entry here is renamed once;
        // CliSummaryTest has a tree where they differ.
        EXPECT_EQ(counts[u"renamed"].toInt(), renames.size()) << mode;
        EXPECT_EQ(counts[u"renames"].toInt(), renames.size());
        EXPECT_EQ(counts[u"invalid"].toInt(), 1);
        // A check counts as a dry run too; only --verbose alone really renames.
        EXPECT_EQ(counts[u"dry_run"].toBool(), QByteArray(mode) != "--verbose");
    }
}

TEST(CliJsonTest, ARestoreListsItsRestoresAndFailuresAsObjects) {
    TempTree tree{"a_a.txt", "b_b.txt"};
    ASSERT_EQ(RunCli({Folder(tree)}).Status, 0);
    // Takes the old name of B B.txt again, so that one restore has to fail while the other can go
    // on.
    tree.Make({"b_b.txt"});
    const Result r = RunCli({QStringLiteral("--restore"), QStringLiteral("-n"),
                             QStringLiteral("--json"), Folder(tree)});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    const QString f = Folder(tree);
    // Compared as text, so the order of the keys, alphabetical within each object, is part of what
    // is tested. In a restore "new" is the name being brought back. The listed failure leaves the
    // exit status at 0.
    EXPECT_EQ(r.Out,
              QStringLiteral("{\"new\":\"") + f + QStringLiteral("/a_a.txt\",\"old\":\"") + f +
                  QStringLiteral("/A A.txt\"}\n{\"failed\":\"") + f +
                  QStringLiteral("/B B.txt\",\"number\":58,\"original\":\"") + f +
                  QStringLiteral("/b_b.txt\",\"why\":\"File already exists\"}\n"
                                 "{\"dry_run\":true,\"error_log\":\"") +
                  f + QStringLiteral("/error.txt\",\"failed\":1,\"restored\":1,\"restores\":1}\n"));
}

// FOLDER in `args`, `out` and `err` stands for the temporary folder's path. `out` must match
// stdout whole, `err` need only occur somewhere in stderr.
struct CheckCase {
    std::vector<const char*> tree;
    std::vector<const char*> args;
    // 0 when every name fits, 3 when some name does not, 1 when the folder does not exist, 2 for
    // options that are unknown or do not go together.
    int status;
    const char* out;
    const char* err;
};

class CliCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CliCheckTest, ExitStatusTellsWhetherNamesFitAndNothingIsTouched) {
    const CheckCase& c = GetParam();
    TempTree tree;
    for (const char* path : c.tree)
        tree.Make({path});
    const QList<QByteArray> before = tree.Snapshot();
    QStringList args{QStringLiteral("--check")};
    for (const char* a : c.args)
        args << QString::fromUtf8(a).replace(QStringLiteral("FOLDER"), Folder(tree));
    const Result r = RunCli(args);
    EXPECT_EQ(r.Status, c.status) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QString::fromUtf8(c.out).replace(QStringLiteral("FOLDER"), Folder(tree)));
    EXPECT_TRUE(
        r.Err.contains(QString::fromUtf8(c.err).replace(QStringLiteral("FOLDER"), Folder(tree))))
        << r.Err.toStdString();
    EXPECT_EQ(tree.Snapshot(), before) << "a check touches nothing";
}

// In the Song case the extension with its dot is already 12 characters, over the limit of 8, and
// the one file is listed twice, once as kept and once as too long.
INSTANTIATE_TEST_SUITE_P(
    Table, CliCheckTest,
    testing::Values(
        CheckCase{{"Fine.txt", "Sub/", "Sub/Also Fine.mp3"}, {"FOLDER"}, 0, "", "every name fits"},
        CheckCase{{"Fine.txt", "a_b.txt"},
                  {"FOLDER"},
                  3,
                  "FOLDER/a_b.txt\tFOLDER/A B.txt\n",
                  "1 entry would be renamed"},
        // Nothing a run would rename, but a name that does not fit and cannot be made to.
        CheckCase{{"Song.verylongext"},
                  {"--case", "keep", "-l", "8", "FOLDER"},
                  3,
                  "kept\tFOLDER/Song.verylongext\ntoo long\tFOLDER/Song.verylongext\n",
                  "nothing to rename"},
        CheckCase{{"a_b.txt"}, {"-q", "FOLDER"}, 3, "FOLDER/a_b.txt\tFOLDER/A B.txt\n", ""},
        CheckCase{{"a_b.txt"}, {"FOLDER/none"}, 1, "", "no such folder: FOLDER/none"},
        CheckCase{{"a_b.txt"}, {"--restore", "FOLDER"}, 2, "", "--check"},
        CheckCase{{"a_b.txt"}, {"--frobnicate", "FOLDER"}, 2, "", "frobnicate"}));

// A tmpfs of its own, for a read-only or a full file system; only root may mount one.
class Mount {
public:
    // Mounts over the temporary folder itself. Tests must look at Ok() before using the paths, as
    // after a failed mount they lead to the ordinary folder beneath.
    explicit Mount(const QByteArray& options) {
        m_ok = ::mount("tmpfs", m_folder.Root().toUtf8().constData(), "tmpfs", 0,
                       options.constData()) == 0;
    }
    // Runs before m_folder is destroyed, so the mount is off by the time the folder goes.
    // MNT_DETACH takes it off even if something in it is still in use.
    ~Mount() {
        if (m_ok)
            ::umount2(m_folder.Root().toUtf8().constData(), MNT_DETACH);
    }
    bool Ok() const { return m_ok; }
    QString Path() const { return m_folder.Root().chopped(1); }
    QByteArray Bytes(const char* relative) const { return (Path() + u'/').toUtf8() + relative; }
    // Turns the mounted file system read-only in place, keeping its files, so whatever a test
    // needs must be created before this call.
    bool ReadOnly() {
        return ::mount("tmpfs", m_folder.Root().toUtf8().constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    TempTree m_folder;
    bool m_ok = false;
};

// A failed ASSERT here returns from Touch only; the calling test goes on with the failure
// recorded.
void Touch(const QByteArray& path, qsizetype size = 0) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    const QByteArray zeros(64 * 1024, '\0');
    for (qsizetype left = size; left > 0;) {
        // A write may take less than it was given, so the remainder is counted by what was really
        // written.
        const ssize_t n = ::write(fd, zeros.constData(), size_t(std::min(left, zeros.size())));
        if (n <= 0)
            break; // full
        left -= n;
    }
    ::close(fd);
}

TEST(CliErrorTest, AReadOnlyFileSystemIsNamedAndTheDryRunListsItsPlanFirst) {
    Mount mount("size=1m");
    if (!mount.Ok())
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    Touch(mount.Bytes("a_b.txt"));
    ASSERT_TRUE(mount.ReadOnly());
    const QString m = mount.Path();
    const Result real = RunCli({m});
    EXPECT_EQ(real.Status, 1);
    EXPECT_EQ(real.Out, QString());
    EXPECT_EQ(real.Err, QStringLiteral("dorvane-cli: read-only file system: cannot write the "
                                       "restore file in ") +
                            m + QStringLiteral(" (failure 70)\n"));
    // A dry run prints the rename and the summary, and still ends with 1 because the real run
    // would fail.
    const Result dry = RunCli({QStringLiteral("-n"), m});
    EXPECT_EQ(dry.Status, 1);
    EXPECT_EQ(dry.Out, m + QStringLiteral("/a_b.txt\t") + m + QStringLiteral("/A B.txt\n"));
    EXPECT_EQ(dry.Err, QStringLiteral("1 entry would be renamed\ndorvane-cli: read-only file "
                                      "system: a real run could not write the restore file in ") +
                           m + QStringLiteral(" (failure 70)\n"));
    // A check asks only whether names fit: the restore file is a note.
    const Result check = RunCli({QStringLiteral("--check"), m});
    EXPECT_EQ(check.Status, 3);
    EXPECT_TRUE(check.Err.contains(QStringLiteral("note: read-only file system")))
        << check.Err.toStdString();
}

TEST(CliErrorTest, AFullFileSystemIsNamedByWhereItIsMounted) {
    Mount mount("size=256k");
    if (!mount.Ok())
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    Touch(mount.Bytes("a_b.txt"));
    // Asks for 1 MiB where 256 KiB exist: at most four chunks of 64 KiB fit, then the write fails
    // and Touch stops, leaving the file system full.
    Touch(mount.Bytes("filler"), 1024 * 1024);
    const QString m = mount.Path();
    const Result r = RunCli({m});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("dorvane-cli: no space left on ") + m +
                                 QStringLiteral(": ")))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Err.endsWith(QStringLiteral(" (failure 61)\n"))) << r.Err.toStdString();
    EXPECT_TRUE(QFile::exists(m + QStringLiteral("/a_b.txt"))) << "nothing renamed unrecorded";
}

// The short options are the long ones: the same output, byte for byte, and the same status.
TEST(CliShortOptionTest, EachShortOptionDoesWhatItsLongOneDoes) {
    // Each pair contains a dry run, so the second command meets the same tree as the first; a pair
    // that really renamed would spoil the comparison.
    const std::vector<std::pair<QStringList, QStringList>> pairs = {
        {{QStringLiteral("-n")}, {QStringLiteral("--dry-run")}},
        {{QStringLiteral("-n"), QStringLiteral("-v")},
         {QStringLiteral("--dry-run"), QStringLiteral("--verbose")}},
        {{QStringLiteral("-nv")}, {QStringLiteral("--dry-run"), QStringLiteral("--verbose")}},
        {{QStringLiteral("-n"), QStringLiteral("-q")},
         {QStringLiteral("--dry-run"), QStringLiteral("--quiet")}},
        {{QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("fat")},
         {QStringLiteral("--dry-run"), QStringLiteral("--target"), QStringLiteral("fat")}},
        {{QStringLiteral("-n"), QStringLiteral("-l"), QStringLiteral("8")},
         {QStringLiteral("--dry-run"), QStringLiteral("--max-length=8")}},
    };
    TempTree tree{"best_of/", "best_of/a_b.txt", "CON.txt", "Медный всадник.txt",
                  "a long name of a file.txt"};
    const QList<QByteArray> before = tree.Snapshot();
    for (const auto& [shortForm, longForm] : pairs) {
        const Result s = RunCli(shortForm + QStringList{Folder(tree)});
        const Result l = RunCli(longForm + QStringList{Folder(tree)});
        EXPECT_EQ(s.Status, 0) << shortForm.join(u' ').toStdString() << ": " << s.Err.toStdString();
        EXPECT_EQ(s.Status, l.Status);
        EXPECT_EQ(s.Out, l.Out) << shortForm.join(u' ').toStdString();
        EXPECT_EQ(s.Err, l.Err) << shortForm.join(u' ').toStdString();
        // Two empty outputs would be equal as well, so equality alone would prove nothing.
        EXPECT_FALSE(s.Out.isEmpty()) << shortForm.join(u' ').toStdString();
    }
    EXPECT_EQ(tree.Snapshot(), before);
}

// Renames and entries counted apart: the folder is renamed in the first pass and again in
// the second, the file in it once.
TEST(CliSummaryTest, EntriesAreCountedOnceHoweverOftenRenamed) {
    TempTree tree{"abcdefghi (2003)/", "abcdefghi (2003)/a_b.txt"};
    const Result dry =
        RunCli({QStringLiteral("-n"), QStringLiteral("-l"), QStringLiteral("6"), Folder(tree)});
    // Two lines for the folder and one for the file: three renames of two entries.
    EXPECT_EQ(dry.Out.count(u'\n'), 3) << dry.Out.toStdString();
    EXPECT_TRUE(dry.Err.startsWith(QStringLiteral("2 entries would be renamed (3 renames)")))
        << dry.Err.toStdString();
    const Result real = RunCli({QStringLiteral("-l"), QStringLiteral("6"), Folder(tree)});
    EXPECT_EQ(real.Err, QStringLiteral("2 entries renamed (3 renames); restore file written: ") +
                            tree.Path("restore.ini") + u'\n');
    // A run with nothing to rename leaves the restore file as it is: not written again.
    struct stat before {};
    ASSERT_EQ(::stat(tree.Bytes("restore.ini").constData(), &before), 0);
    const Result again =
        RunCli({QStringLiteral("-l"), QStringLiteral("6"), QStringLiteral("--json"), Folder(tree)});
    EXPECT_EQ(again.Status, 0);
    EXPECT_EQ(again.Err, QStringLiteral("nothing to rename\n"));
    EXPECT_FALSE(again.Out.contains(QStringLiteral("restore_file"))) << again.Out.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(tree.Bytes("restore.ini").constData(), &after), 0);
    // A new file put in the old one's place would have another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the restore file was written again";
    const Result restore = RunCli({QStringLiteral("--restore"), Folder(tree)});
    // The folder goes back through both of its renames, which makes three restores for two
    // entries.
    EXPECT_EQ(restore.Err, QStringLiteral("2 entries restored (3 restores), 0 failed\n"));
    EXPECT_EQ(tree.Entries(), (QStringList{QStringLiteral("abcdefghi (2003)/"),
                                           QStringLiteral("abcdefghi (2003)/a_b.txt")}));
}

} // namespace
