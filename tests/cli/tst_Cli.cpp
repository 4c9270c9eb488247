// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli as a user runs it: the built program on fixture trees, its output and its exit
// statuses, and a dry run that must foresee exactly what the real run then does.

#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// What one run of the program left behind. The two streams are kept apart because the tests hold
// the program to a split: lists of names go to stdout, summaries and errors to stderr.
struct Result {
    // RunCli gives -1 for a program that crashed, a status no test here expects, so a crash cannot
    // pass for one of the program's own exit statuses 0, 1 and 2.
    int Status = -1;
    QString Out;
    QString Err;
};

// The arguments go to the program as a list, without a shell in between, so blanks, brackets and
// semicolons in them arrive as written and need no quoting.
Result RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(DORVANE_CLI_PATH), args);
    // Closes the program's standard input, so that a read from it would meet the end of input
    // instead of waiting for text that does not come.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The root of a TempTree ends in a slash. The program's messages are compared whole and name the
// folder without one, so the slash is cut here and the tests add it back before a file name.
QString Folder(const TempTree& tree) {
    return tree.Root().chopped(1);
}

// Every file's bytes with its path, so that a dry run can be shown to change nothing at all.
QStringList Snapshot(const TempTree& tree) {
    // Entries ending in a slash are folders and contribute their path alone. File contents are
    // kept as Base64 because decoding them as UTF-8 would turn different invalid bytes into the
    // same replacement character, and a changed file could then look unchanged.
    QStringList out;
    for (const QString& entry : tree.Entries()) {
        out << entry;
        if (!entry.endsWith(u'/'))
            out << QString::fromUtf8(tree.Read(entry.toUtf8()).toBase64());
    }
    return out;
}

// One name shows several defaults at once: the underscore becomes a space, the words get capitals,
// the group in parentheses at the end stays in lower case, and the extension is lowered.
TEST(CliTest, DefaultsRenameAndRecord) {
    TempTree tree{"my_song (live).MP3"};
    const Result r = RunCli({Folder(tree)});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QString()) << "only data goes to stdout";
    // The whole text is compared, so a warning or an extra line on stderr fails the test too. The
    // singular "entry" belongs to a count of one.
    EXPECT_EQ(r.Err, QStringLiteral("1 entry renamed; restore file written: ") +
                         tree.Path("restore.ini") + u'\n');
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("My Song (live).mp3"), QStringLiteral("restore.ini")}));
}

// One row: the options, the single entry put into an empty tree, and the name it must have after
// the run. A name ending in a slash would make a folder.
struct OptionCase {
    std::vector<const char*> args;
    const char* name;
    const char* expected;
};

class CliOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(CliOptionTest, EachOptionChangesWhatItsSettingChanges) {
    const OptionCase& c = GetParam();
    TempTree tree;
    tree.Make({c.name});
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromUtf8(a);
    // The folder goes last, after the options and their values.
    args << Folder(tree);
    const Result r = RunCli(args);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(tree.Exists(c.expected))
        << "got " << tree.Entries().join(u", ").toStdString() << " for " << c.name;
}

// The maximum length counts the extension: with 10, Abcdef.txt has 6 units and 4 more. What is
// kept at the end is paid for by the body: with 12, " 2024" and ".txt" take 9 units and leave 3
// for Abc. Capitals are set before the filter looks: ab becomes Ab, and with case counting the
// list ABtx has no b, which leaves A.txt. A later option overrides what a target has set, so car
// with --max-length 0 cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CliOptionTest,
    testing::Values(
        OptionCase{{},
                   "abcdefghij abcdefghij abcdefghij abcdefghij abc.txt",
                   "Abcdefghij Abcdefghij Abcdefghij Abcde.txt"},
        OptionCase{{"--max-length", "10"}, "abcdefghijklmnop.txt", "Abcdef.txt"},
        OptionCase{{"--max-length", "0"},
                   "abcdefghij abcdefghij abcdefghij abcdefghij abc.txt",
                   "Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abc.txt"},
        OptionCase{{"--apply", "none"}, "my_song.MP3", "my_song.MP3"},
        OptionCase{{"--apply", "too-long", "--max-length", "12"}, "a_b.txt", "a_b.txt"},
        OptionCase{
            {"--apply", "too-long", "--max-length", "12"}, "long_name_x.txt", "Long Nam.txt"},
        OptionCase{{"--case", "upper"}, "my song.mp3", "MY SONG.MP3"},
        OptionCase{{"--case", "lower"}, "My SONG.MP3", "my song.mp3"},
        OptionCase{{"--case", "initcaps"}, "song (LIVE at home).MP3", "Song (Live At Home).mp3"},
        OptionCase{
            {"--case", "initcaps-upper"}, "my song title (live).MP3", "My Song Title (LIVE).mp3"},
        OptionCase{{"--case", "keep"}, "my_song.MP3", "my song.MP3"},
        OptionCase{{"--no-brackets-to-parens"}, "song [live].mp3", "Song [Live].mp3"},
        OptionCase{{}, "my song title (LIVE).mp3", "My Song Title (live).mp3"},
        OptionCase{
            {"--no-keep-end-parens"}, "my song title (live).mp3", "My Song Title (Live).mp3"},
        OptionCase{{"--no-brackets-to-parens", "--keep-end-square"},
                   "my song title [LIVE].mp3",
                   "My Song Title [live].mp3"},
        OptionCase{{"--no-brackets-to-parens", "--keep-end-curly"},
                   "my song title {LIVE}.mp3",
                   "My Song Title {live}.mp3"},
        OptionCase{{"--max-length", "12"}, "abcdefgh 2024.txt", "Abc 2024.txt"},
        OptionCase{
            {"--max-length", "12", "--no-keep-numbers"}, "abcdefgh 2024.txt", "Abcdefgh.txt"},
        OptionCase{{"--no-underscores-to-spaces"}, "a_b.txt", "A_b.txt"},
        OptionCase{{"--no-underscores-to-spaces", "--collapse-underscores"}, "a__b.txt", "A_b.txt"},
        OptionCase{{"--no-collapse-spaces"}, "a  b.txt", "A  B.txt"},
        OptionCase{{"--no-remove-funny"}, "a+b.txt", "A+b.txt"},
        OptionCase{{}, "a+b.txt", "Ab.txt"},
        OptionCase{{"--max-length", "10", "--drop-spaces-if-long"}, "ab cd ef.txt", "Abcdef.txt"},
        OptionCase{{"--include", "46;65-90;"}, "a1b.txt", "Ab.txt"},
        OptionCase{{"--exclude", "98;"}, "abc+.txt", "Ac+.txt"},
        // The extension goes through the same filter: the lists hold its letters.
        OptionCase{{"--literal", "--include", "ABC.TX"}, "abcd.txt", "Abc.txt"},
        OptionCase{{"--literal", "--no-ignore-case", "--include", "ABtx"}, "ab.txt", "A.txt"},
        OptionCase{{"--literal", "--include", "ABTX"}, "ab.txt", "Ab.txt"},
        // An extension the filter empties goes with its dot.
        OptionCase{{"--literal", "--include", "AB"}, "ab.txt", "Ab"},
        OptionCase{{"--literal", "--include", "ABPX"}, "ab.t+x", "Ab.x"},
        // Targets, and the options of their own.
        OptionCase{{"--target", "fat"}, "Медный всадник: ÿ?.txt", "Медный Всадник Ÿ.txt"},
        OptionCase{{"--target", "fat"}, "CON.txt", "CON_.txt"},
        OptionCase{{"--target", "car"}, "Beyoncé – Déjà Vu.mp3", "Beyonce - Deja Vu.mp3"},
        OptionCase{{"--target", "car"},
                   "abcdefghij abcdefghij abcdefghij abcdefghij.txt",
                   "Abcdefghij Abcdefghij.txt"},
        OptionCase{{"--target", "car", "--max-length", "0"},
                   "abcdefghij abcdefghij abcdefghij abcdefghij.txt",
                   "Abcdefghij Abcdefghij Abcdefghij Abcdefghij.txt"},
        OptionCase{{"--target", "iso9660"}, "Straße (live).mp3", "STRASSE (LIVE).MP3"},
        OptionCase{{"--target", "joliet"}, "a;b*c|d.txt", "Abcd.txt"},
        OptionCase{{"--transliterate"}, "Мумий Тролль.mp3", "Mumij Troll'.mp3"},
        OptionCase{{"--windows-safe"}, "aux", "Aux_"},
        OptionCase{{"--target", "fat", "--no-windows-safe"}, "aux", "Aux"},
        OptionCase{
            {"--case", "title"}, "ABBA - the 21st century.MP3", "ABBA - The 21st Century.mp3"},
        OptionCase{{"--max-length", "21", "--cut-words"},
                   "Paul Revere & The Raiders.flac",
                   "Paul Revere & .flac"},
        OptionCase{{"--max-length", "21", "--cut-words", "--tidy-cuts"},
                   "Paul Revere & The Raiders.flac",
                   "Paul Revere.flac"},
        OptionCase{{"--max-length", "21", "--tidy-cuts", "--no-tidy-cuts"},
                   "Paul Revere & The Raiders.flac",
                   "Paul Revere & Th.flac"},
        OptionCase{
            {"--max-length", "13", "--tidy-cuts"}, "Artist - Title Of The Song.mp3", "Artist.mp3"},
        OptionCase{{"--real-extensions"}, "Dr. Dre", "Dr. Dre"},
        OptionCase{{}, "Dr. Dre", "Dr. dre"}));

TEST(CliTest, HelpListsEveryFittingOption) {
    const Result r = RunCli({QStringLiteral("--help")});
    ASSERT_EQ(r.Status, 0);
    // The last word is not a flag but a value of --case.
    for (const char* flag : {"--[no-]cut-words", "--[no-]tidy-cuts", "--[no-]number-collisions",
                             "--[no-]real-extensions", "title"})
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(flag))) << flag;
}

// The dry run foresees numbered collisions and folders without extensions as the real run
// then makes them.
TEST(CliTest, DryRunForeseesNumbersAndRealExtensions) {
    // Both pairs collide once the rules have run: index.html would become the Index.html already
    // there, and a_b.JPG the existing A B.jpg. The folder's last dot stands before "12 - PLACE";
    // without --real-extensions that part would be taken for an extension and lowered, as "Dr.
    // Dre" becomes "Dr. dre" in the table above.
    TempTree tree{"index.html", "Index.html", "2014.06.12 - PLACE/", "2014.06.12 - PLACE/a_b.JPG",
                  "2014.06.12 - PLACE/A B.jpg"};
    const QStringList options = {QStringLiteral("--number-collisions"),
                                 QStringLiteral("--real-extensions")};
    // The dry run has to come first, as the real one changes the tree both start from. The real
    // run needs --verbose to list its renames on stdout; a dry run lists them unasked.
    const Result dry = RunCli(options + QStringList{QStringLiteral("--dry-run"), Folder(tree)});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    const Result real = RunCli(options + QStringList{QStringLiteral("--verbose"), Folder(tree)});
    ASSERT_EQ(real.Status, 0) << real.Err.toStdString();
    EXPECT_EQ(dry.Out.section(u'\n', 0, -3), real.Out.section(u'\n', 0, -3));
    EXPECT_EQ(
        tree.Entries(),
        (QStringList{QStringLiteral("2014.06.12 - Place/"),
                     QStringLiteral("2014.06.12 - Place/A B (2).jpg"),
                     QStringLiteral("2014.06.12 - Place/A B.jpg"), QStringLiteral("Index (2).html"),
                     QStringLiteral("Index.html"), QStringLiteral("restore.ini")}));
}

TEST(CliTest, TheSummaryCountsAndListsWhatTheRunCouldNotDo) {
    // Each name fails for its own reason. The extension of Song.verylongext takes 12 units with
    // its dot, more than the 8 allowed. x.txt and X.txt are one name when case is ignored.
    // deep/abcdefgh.txt is 17 units long where --max-path allows 6.
    TempTree tree{"x.txt", "X.txt", "Song.verylongext", "deep/", "deep/abcdefgh.txt"};
    const Result r = RunCli({QStringLiteral("--verbose"), QStringLiteral("--case"),
                             QStringLiteral("keep"), QStringLiteral("--max-length"),
                             QStringLiteral("8"), QStringLiteral("--siblings-ignore-case"),
                             QStringLiteral("--max-path"), QStringLiteral("6"), Folder(tree)});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // Even "d/" would leave 4 units of the 6, less than the extension takes with one letter:
    // the folder keeps its name, the file is counted.
    const QString root = tree.Root();
    // The lines are grouped by outcome, not by file, and a file can stand in two groups: three
    // files give six lines here. These are 3 kept, 2 too long and 1 invalid, the same numbers the
    // summary on stderr must show.
    EXPECT_EQ(r.Out, QStringLiteral("kept\t") + root + QStringLiteral("deep/abcdefgh.txt\n") +
                         QStringLiteral("kept\t") + root + QStringLiteral("Song.verylongext\n") +
                         QStringLiteral("kept\t") + root + QStringLiteral("x.txt\n") +
                         QStringLiteral("too long\t") + root +
                         QStringLiteral("deep/abcdefgh.txt\n") + QStringLiteral("too long\t") +
                         root + QStringLiteral("Song.verylongext\n") + QStringLiteral("invalid\t") +
                         root + QStringLiteral("x.txt\n"));
    EXPECT_EQ(r.Err, QStringLiteral("3 kept because no usable name was found; 2 still longer "
                                    "than the maximum; 1 still invalid for the target\n"
                                    "nothing to rename\n"));
    EXPECT_FALSE(tree.Exists("restore.ini")) << "a run that renamed nothing writes no restore file";
    // The first run renamed nothing, so the tree is as it was. Under the default limits only deep
    // and the file in it are renamed, for their capitals, while x.txt still cannot become X.txt.
    // Without --verbose the counts are still reported, but the list is not.
    const Result quiet = RunCli({QStringLiteral("--siblings-ignore-case"), Folder(tree)});
    EXPECT_EQ(quiet.Out, QString());
    EXPECT_EQ(quiet.Err, QStringLiteral("1 kept because no usable name was found; 0 still longer "
                                        "than the maximum; 1 still invalid for the target\n2 "
                                        "entries renamed; restore file written: ") +
                             tree.Path("restore.ini") + u'\n');
}

TEST(CliTest, AnUnknownTargetOrPathLimitIsAUsageError) {
    TempTree tree{"a.txt"};
    // Each pair is an option and a value it must refuse. The message is expected to quote both, as
    // in --target: 'vfat', which is why the check below is put together from the first and last
    // argument.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--target"), QStringLiteral("vfat")},
          QStringList{QStringLiteral("--max-path"), QStringLiteral("-1")}}) {
        const Result r = RunCli(args + QStringList{Folder(tree)});
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Err.contains(args.front() + QStringLiteral(": '") + args.back()))
            << r.Err.toStdString();
    }
    const Result help = RunCli({QStringLiteral("--help")});
    for (const char* option :
         {"--target", "custom|fat|ntfs|joliet|iso9660|car", "--[no-]transliterate",
          "--[no-]windows-safe", "--[no-]siblings-ignore-case", "--max-path"})
        EXPECT_TRUE(help.Out.contains(QString::fromUtf8(option))) << option;
    EXPECT_EQ(tree.Entries(), QStringList{QStringLiteral("a.txt")});
}

TEST(CliTest, RestoreGivesTheFirstNamesBack) {
    TempTree tree{"best_of/", "best_of/a_b.txt", "c_d.txt"};
    ASSERT_EQ(RunCli({Folder(tree)}).Status, 0);
    // Makes sure there is something to undo; a run that renamed nothing would leave the first
    // names in place and the comparison at the end would hold without any restore.
    ASSERT_TRUE(tree.Exists("Best Of/A B.txt"));

    const Result r = RunCli({QStringLiteral("--restore"), Folder(tree)});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, QStringLiteral("3 entries restored, 0 failed\n"));
    // The list has no restore.ini: once all its records have been carried out, the file is gone.
    EXPECT_EQ(tree.Entries(),
              (QStringList{QStringLiteral("best_of/"), QStringLiteral("best_of/a_b.txt"),
                           QStringLiteral("c_d.txt")}));
}

TEST(CliTest, FailedRestoresAreCountedAndStillExitZero) {
    // The first run renames both files. A A.txt is then deleted, so its record has nothing left to
    // rename back, while B B.txt can still return to b_b.txt.
    TempTree tree{"a_a.txt", "b_b.txt"};
    ASSERT_EQ(RunCli({Folder(tree)}).Status, 0);
    ::unlink(tree.Bytes("A A.txt").constData());
    const Result r = RunCli({QStringLiteral("--restore"), Folder(tree)});
    // A restore that could not undo everything is still a completed run: the failure shows in the
    // counts and in error.txt, not in the exit status.
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, QStringLiteral("1 entry restored, 1 failed (listed in error.txt)\n"
                                    "1 record kept for a later restore in ") +
                         Folder(tree) + QStringLiteral("/restore.ini\n"));
    EXPECT_TRUE(tree.Exists("error.txt"));
    // Exactly the failed record stays, so a later restore can try it again.
    EXPECT_EQ(QString::fromUtf8(tree.Read("restore.ini")),
              Folder(tree) + QStringLiteral("/a_a.txt\t") + Folder(tree) +
                  QStringLiteral("/A A.txt\r\n"));
}

// One row: the command line, the exit status and a piece of the message. The word FOLDER inside an
// argument stands for the tree's path, which is not known until the test runs.
struct UsageCase {
    std::vector<const char*> args;
    int status;
    const char* message;
};

class CliUsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageTest, ExitStatusAndMessage) {
    const UsageCase& c = GetParam();
    TempTree tree{"a_b.txt"};
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromUtf8(a).replace(QStringLiteral("FOLDER"), Folder(tree));
    const Result r = RunCli(args);
    EXPECT_EQ(r.Status, c.status) << r.Err.toStdString();
    // The prefix tells an error of the program's own from a run's summary, which starts with a
    // count.
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("dorvane-cli: "))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.message))) << r.Err.toStdString();
    EXPECT_TRUE(tree.Exists("a_b.txt")) << "nothing was renamed";
}

// Status 1 means the command line was understood but the folder cannot serve; status 2 means the
// command line itself is refused. Numbers must be read to their end, so 12a is not taken for 12,
// and a list with an empty field is refused rather than read as an empty list. /tmp/.. is refused
// as the root because the check looks at where the path leads, not at how it is spelled.
INSTANTIATE_TEST_SUITE_P(
    Table, CliUsageTest,
    testing::Values(UsageCase{{"/no/such/folder"}, 1, "no such folder: /no/such/folder"},
                    UsageCase{{"FOLDER/a_b.txt"}, 1, "not a folder: "},
                    UsageCase{{"FOLDER/a_b.txt/x"}, 1, "not a folder: "},
                    UsageCase{{"--check", "--restore", "FOLDER"}, 2, "--check"},
                    UsageCase{{"--frobnicate", "FOLDER"}, 2, "frobnicate"},
                    UsageCase{{"--max-length", "12a", "FOLDER"}, 2, "--max-length"},
                    UsageCase{{"--max-length", "10000", "FOLDER"}, 2, "--max-length"},
                    UsageCase{{"--max-length", "-1", "FOLDER"}, 2, "--max-length"},
                    UsageCase{{"--include", "65;;66;", "FOLDER"}, 2, "--include"},
                    UsageCase{{"--exclude", "x", "FOLDER"}, 2, "--exclude"},
                    UsageCase{{"--apply", "some", "FOLDER"}, 2, "--apply"},
                    UsageCase{{"--case", "sentence", "FOLDER"}, 2, "--case"},
                    UsageCase{{}, 2, "no FOLDER"},
                    UsageCase{{"--restore", "FOLDER"}, 1, "no restore.ini"},
                    UsageCase{{"/"}, 2, "system's root"},
                    UsageCase{{"--restore", "/tmp/.."}, 2, "system's root"}));

TEST(CliTest, DryRunForeseesTheRealRunAndTouchesNothing) {
    // Collisions («a_b.txt» meets «a b.txt»), renamed folders at two levels, an entry renamed
    // in an earlier run, and a name the rules would empty.
    TempTree tree{"best_of/",
                  "best_of/a_b.txt",
                  "best_of/a b.txt",
                  "best_of/deep_one/",
                  "best_of/deep_one/x__y.MP3",
                  "+++",
                  "track_07 (live) [2003].flac"};
    // This run leaves a restore.ini and names the default rules will change once more, because
    // --case keep changes underscores but not capitals.
    ASSERT_EQ(RunCli({QStringLiteral("--case"), QStringLiteral("keep"), Folder(tree)}).Status, 0);
    // Makes best_of a second time beside the renamed "best of". Both now want the name Best Of, so
    // the coming run meets a collision between folders as well as one between files.
    tree.Make({"later_one.txt", "best_of/", "best_of/a_b.txt"});
    const QStringList before = Snapshot(tree);

    const Result dry = RunCli({QStringLiteral("--dry-run"), Folder(tree)});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    EXPECT_EQ(Snapshot(tree), before) << "a dry run changes nothing on disk";

    const Result real = RunCli({QStringLiteral("--verbose"), Folder(tree)});
    ASSERT_EQ(real.Status, 0) << real.Err.toStdString();
    // Guards the comparison below, which two empty outputs would pass as well.
    ASSERT_GE(dry.Out.count(u'\n'), 4) << dry.Out.toStdString();
    EXPECT_EQ(dry.Out, real.Out);
    // The summaries differ only in "would be "; with those words taken out, the counts and the
    // path of the restore file must agree to the letter.
    EXPECT_EQ(QString(dry.Err).replace(QStringLiteral("would be "), QString()), real.Err);
}

// No rename before its journal line: a journal that cannot be created stops the real run before
// the first rename, and the dry run says it would.
TEST(CliTest, AJournalThatCannotBeCreatedStopsTheRunAndTheDryRunSaysSo) {
    // A folder sits where the journal file has to be created, so creating it fails even for root,
    // whom permission bits would not stop.
    TempTree tree{"a_b.txt", ".dorvane-journal/"};
    const Result dry = RunCli({QStringLiteral("--dry-run"), Folder(tree)});
    const Result real = RunCli({Folder(tree)});
    EXPECT_EQ(real.Status, 1);
    EXPECT_TRUE(real.Err.contains(QStringLiteral(".dorvane-journal"))) << real.Err.toStdString();
    EXPECT_EQ(dry.Status, real.Status);
    EXPECT_TRUE(dry.Err.contains(QStringLiteral(".dorvane-journal"))) << dry.Err.toStdString();
    EXPECT_TRUE(tree.Exists("a_b.txt"));
    EXPECT_FALSE(tree.Exists("restore.ini"));
}

TEST(CliTest, DryRestoreListsWhatWouldBeRestoredAndWhatWouldFail) {
    TempTree tree{"a_a.txt", "b_b.txt"};
    ASSERT_EQ(RunCli({Folder(tree)}).Status, 0);
    // Takes the first name of B B.txt again, so that this one record cannot be undone while the
    // other still can.
    tree.Make({"b_b.txt"});
    const QStringList before = Snapshot(tree);

    const Result r =
        RunCli({QStringLiteral("--restore"), QStringLiteral("--dry-run"), Folder(tree)});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // The snapshot holds restore.ini with its bytes, so the records must be untouched. It also
    // shows that no error.txt was written, although the summary names that file.
    EXPECT_EQ(Snapshot(tree), before);
    const QString f = Folder(tree);
    // A record that can be undone is printed as present name, tab, first name. One that cannot has
    // the reason in front, as a column of its own.
    EXPECT_EQ(r.Out, f + QStringLiteral("/A A.txt\t") + f + QStringLiteral("/a_a.txt\n") +
                         QStringLiteral("failed 58 File already exists\t") + f +
                         QStringLiteral("/B B.txt\t") + f + QStringLiteral("/b_b.txt\n"));
    EXPECT_EQ(r.Err, QStringLiteral("1 entry would be restored, 1 failed (listed in error.txt)\n"
                                    "1 record would be kept for a later restore in ") +
                         f + QStringLiteral("/restore.ini\n"));
}

// Names that once ended a run or kept a forbidden character: the run goes on, every other
// entry is renamed, and the dry run says so beforehand, line for line.
struct OddNameCase {
    std::vector<const char*> args;
    std::vector<std::string> names;
    std::vector<std::string> expected;
};

class CliOddNameTest : public testing::TestWithParam<OddNameCase> {};

TEST_P(CliOddNameTest, RunGoesOnAndTheDryRunSaysTheSame) {
    const OddNameCase& c = GetParam();
    TempTree tree;
    for (const std::string& name : c.names)
        tree.Make({name.c_str()});
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromUtf8(a);
    const QStringList before = Snapshot(tree);

    const Result dry =
        RunCli(QStringList{QStringLiteral("--dry-run")} + args + QStringList{Folder(tree)});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    EXPECT_EQ(Snapshot(tree), before) << "a dry run changes nothing on disk";
    const Result real =
        RunCli(QStringList{QStringLiteral("--verbose")} + args + QStringList{Folder(tree)});
    ASSERT_EQ(real.Status, 0) << real.Err.toStdString();
    // Without these words the list of the dry run must equal the real one's, including its lines
    // about entries that were not renamed.
    EXPECT_EQ(QString(dry.Out).replace(QStringLiteral("would be "), QString()), real.Out);

    QStringList expected;
    for (const std::string& name : c.expected)
        expected << QString::fromStdString(name);
    expected << QStringLiteral("restore.ini");
    // Both lists are sorted the same way, so the rows of the table may name their entries in any
    // order.
    expected.sort();
    QStringList entries = tree.Entries();
    entries.sort();
    EXPECT_EQ(entries, expected);
}

// U+0250 takes 2 bytes in UTF-8, so 120 of them and .txt make 244 bytes, which still fits in a
// file name of at most 255. The upper-case form U+2C6F takes 3 bytes, and the same name then needs
// 364.
const std::string kTurned = [] {
    std::string s;
    for (int i = 0; i < 120; ++i)
        s += "\u0250";
    return s;
}();
// The longest upper-case name that fits: 83 letters of 3 bytes and .TXT make 253 bytes, while 84
// letters would make 256.
const std::string kTurnedUpper83 = [] {
    std::string s;
    for (int i = 0; i < 83; ++i)
        s += "\u2C6F";
    return s;
}();

// In the last row the folder's last dot is the one after Vol, so ". 2 too cozy (deluxe edition)"
// counts as its extension, 29 units once the colon is gone. The default maximum of 42 leaves 13
// for the body, which is why Vol is cut to Vo.
INSTANTIATE_TEST_SUITE_P(
    Table, CliOddNameTest,
    testing::Values(
        // The candidate cut after the collision takes the emoji whole.
        OddNameCase{{"--no-remove-funny"},
                    {"X\U0001F600.txt", "x\U0001F600.TXT", "a_b.txt"},
                    {"A B.txt", "X.txt", "X\U0001F600.txt"}},
        // Upper-cased it is 364 bytes; shorter candidates are tried until one fits in 255.
        OddNameCase{{"--case", "upper", "--max-length", "0", "--no-remove-funny"},
                    {kTurned + ".txt", "a_b.txt"},
                    {"A B.TXT", kTurnedUpper83 + ".TXT"}},
        // A folder's "extension" and a file's are filtered as the body is.
        OddNameCase{{},
                    {"Cozy Tapes Vol. 2: Too Cozy (Deluxe Edition)/", "report.a:b", "c_d.txt"},
                    {"C D.txt", "Cozy Tapes Vo. 2 too cozy (deluxe edition)/", "Report.ab"}}));

// Two runs with different rules, then a restore: the dry restore answers from the plan
// (folders renamed back before what lies in them), so it foresees every restore the real one
// makes and every one it cannot make, with the same numbers.
TEST(CliTest, DryRestoreAfterTwoRunsForeseesTheRealRestore) {
    TempTree tree{"best_of/", "best_of/a_b.txt", "best_of/deep_one/", "best_of/deep_one/x__y.MP3",
                  "c_d.txt"};
    ASSERT_EQ(RunCli({Folder(tree)}).Status, 0);
    // The second run renames what the first has already renamed, Best Of to BEST OF, so
    // restore.ini now has two records for the same folder, which only work when undone in the
    // right order.
    const Result second = RunCli({QStringLiteral("--case"), QStringLiteral("upper"), Folder(tree)});
    ASSERT_EQ(second.Status, 0) << second.Err.toStdString();
    const QStringList before = Snapshot(tree);

    const Result dry =
        RunCli({QStringLiteral("--restore"), QStringLiteral("--dry-run"), Folder(tree)});
    ASSERT_EQ(dry.Status, 0) << dry.Err.toStdString();
    EXPECT_EQ(Snapshot(tree), before) << "a dry run changes nothing on disk";

    const Result real =
        RunCli({QStringLiteral("--restore"), QStringLiteral("--verbose"), Folder(tree)});
    ASSERT_EQ(real.Status, 0) << real.Err.toStdString();
    EXPECT_EQ(QString(dry.Out).replace(QStringLiteral("would be "), QString()), real.Out);
    // One line per rename as made: the folder renamed in both runs is undone twice, the later
    // rename first, and has its first name back.
    const qsizetype later = real.Out.indexOf(QStringLiteral("/BEST OF\t") + Folder(tree) +
                                             QStringLiteral("/Best Of\n"));
    const qsizetype earlier = real.Out.indexOf(QStringLiteral("/Best Of\t") + Folder(tree) +
                                               QStringLiteral("/best_of\n"));
    // indexOf gives -1 for a line that is missing. The first check rules that out for the later
    // rename, and as the earlier one must stand behind it, the second check proves both its
    // presence and the order.
    EXPECT_GE(later, 0) << real.Out.toStdString();
    EXPECT_GT(earlier, later) << real.Out.toStdString();
}

// A chosen folder the run cannot write its restore file into is refused before the first
// rename; the dry run lists what the run would do and then fails as the real one would.
TEST(CliTest, RestoreFileThatCannotBeWrittenStopsTheRunAndTheDryRunSaysSoAfterItsList) {
    TempTree tree{"a_b.txt", "sub/", "sub/c_d.txt"};
    // Declared after the tree and so destroyed before it, also when the test is skipped halfway:
    // the lock is given up before the tree is cleaned away.
    std::unique_ptr<Immutable> lock;
    // Root is not held back by permission bits, so a run as root needs the immutable attribute.
    // For other users, taking the write permission off the folder is enough.
    if (geteuid() == 0) {
        lock = std::make_unique<Immutable>(tree.Root().chopped(1).toUtf8());
        if (!lock->IsSet())
            GTEST_SKIP() << "chattr +i does not work on this file system";
    } else {
        ASSERT_EQ(chmod(tree.Root().toUtf8().constData(), 0555), 0);
    }
    const QStringList before = Snapshot(tree);
    const Result dry = RunCli({QStringLiteral("--dry-run"), Folder(tree)});
    const Result real = RunCli({QStringLiteral("--verbose"), Folder(tree)});
    // Makes the folder writable again whichever way it was locked; the reset does nothing on the
    // empty pointer of a run that is not root. It has to wait until both runs are over, as each
    // must meet the locked folder.
    lock.reset();
    chmod(tree.Root().toUtf8().constData(), 0755);

    const QString f = Folder(tree);
    EXPECT_EQ(real.Status, 1);
    EXPECT_EQ(real.Out, QString()) << "nothing was renamed";
    EXPECT_EQ(real.Err, QStringLiteral("dorvane-cli: permission denied: cannot write the restore "
                                       "file in ") +
                            f + QStringLiteral(" (failure 70)\n"));
    EXPECT_EQ(dry.Status, 1);
    // A folder is renamed before what lies in it, so the file's line already starts from
    // /Sub/c_d.txt, the path it would have at that moment, and not from /sub.
    EXPECT_EQ(dry.Out, f + QStringLiteral("/a_b.txt\t") + f + QStringLiteral("/A B.txt\n") + f +
                           QStringLiteral("/sub\t") + f + QStringLiteral("/Sub\n") + f +
                           QStringLiteral("/Sub/c_d.txt\t") + f + QStringLiteral("/Sub/C D.txt\n"));
    // The summary comes first and the failure after it: the list was worked out in full before the
    // dry run reported what would stop the real one.
    EXPECT_EQ(dry.Err, QStringLiteral("3 entries would be renamed\ndorvane-cli: permission denied: "
                                      "a real run could not write the restore file in ") +
                           f + QStringLiteral(" (failure 70)\n"));
    EXPECT_EQ(Snapshot(tree), before);
}

} // namespace
