// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's parts called in the test's own process: the reading of options into the
// settings record, --help's layout, the counting of entries apart from renames, the form of
// paths in JSON and the progress line's text.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <wchar.h>

namespace {

// Puts the program's name in front, as argv has it, so that the tests list only the arguments.
// What the options change is read afterwards from settings, which the caller passes in fresh.
CliRequest Parse(const QStringList& args, RenameSettings& settings) {
    return ParseCommandLine(QStringList{QStringLiteral("dorvane-cli")} + args, settings);
}

TEST(CliOptionsTest, ShortOptionsSetWhatTheLongOnesSet) {
    RenameSettings viaShort;
    // One dash with three letters gives three switches at once, while -t and -l each take the next
    // argument as their value. The long form below gives one value after "=" and the other as an
    // argument of its own, so both spellings are tried.
    const CliRequest s = Parse({QStringLiteral("-nvq"), QStringLiteral("-t"), QStringLiteral("fat"),
                                QStringLiteral("-l"), QStringLiteral("20"), QStringLiteral("/x")},
                               viaShort);
    RenameSettings viaLong;
    const CliRequest l =
        Parse({QStringLiteral("--dry-run"), QStringLiteral("--verbose"), QStringLiteral("--quiet"),
               QStringLiteral("--target=fat"), QStringLiteral("--max-length"), QStringLiteral("20"),
               QStringLiteral("/x")},
              viaLong);
    // Both parses must succeed before anything is compared: two failed ones could agree on every
    // field below.
    ASSERT_EQ(s.What, CliRequest::Action::Run) << s.Error.toStdString();
    ASSERT_EQ(l.What, CliRequest::Action::Run) << l.Error.toStdString();
    // Checked as true, not only as equal to the long form: two parses that both missed the
    // switches would be equal too. The literal 20 below is there for the same reason.
    EXPECT_TRUE(s.DryRun && s.Verbose && s.Quiet);
    EXPECT_EQ(s.DryRun, l.DryRun);
    EXPECT_EQ(s.Verbose, l.Verbose);
    EXPECT_EQ(s.Quiet, l.Quiet);
    EXPECT_EQ(s.Folder, QStringLiteral("/x"));
    EXPECT_EQ(viaShort.MaxLengthOfFileName, 20);
    EXPECT_EQ(viaShort.MaxLengthOfFileName, viaLong.MaxLengthOfFileName);
    EXPECT_EQ(viaShort.Transliterate, viaLong.Transliterate);
    EXPECT_EQ(viaShort.WindowsSafeNames, 1) << "fat's own option";
    EXPECT_EQ(viaShort.Target, Custom) << "-l changed a value of the target";
}

struct RequestCase {
    // The arguments without the program's name, which Parse adds.
    QStringList args;
    CliRequest::Action what;
    // A piece that the message must contain, not the whole message, so the wording around it may
    // change without breaking the row.
    const char* error;
};

class CliRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(CliRequestTest, WhatTheCommandLineAsksFor) {
    const RequestCase& c = GetParam();
    RenameSettings settings;
    const CliRequest r = Parse(c.args, settings);
    EXPECT_EQ(r.What, c.what) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.error))) << r.Error.toStdString();
}

// Some rows differ by one option to show which pair clashes: --json with --copy-to is a run, and
// the same line with --check added is a usage error. The row for -l expects the message to name
// --max-length, the long form, although the short one was typed.
INSTANTIATE_TEST_SUITE_P(
    Table, CliRequestTest,
    testing::Values(
        RequestCase{{QStringLiteral("-h")}, CliRequest::Action::Help, ""},
        RequestCase{{QStringLiteral("--version")}, CliRequest::Action::Version, ""},
        RequestCase{{QStringLiteral("--check"), QStringLiteral("/x")}, CliRequest::Action::Run, ""},
        RequestCase{{QStringLiteral("--check"), QStringLiteral("--restore"), QStringLiteral("/x")},
                    CliRequest::Action::UsageError,
                    "--restore"},
        RequestCase{
            {QStringLiteral("-x"), QStringLiteral("/x")}, CliRequest::Action::UsageError, "x"},
        RequestCase{{QStringLiteral("-l"), QStringLiteral("ten"), QStringLiteral("/x")},
                    CliRequest::Action::UsageError,
                    "--max-length: 'ten'"},
        RequestCase{{QStringLiteral("-t")}, CliRequest::Action::UsageError, "-t"},
        RequestCase{{QStringLiteral("/x"), QStringLiteral("/y")},
                    CliRequest::Action::UsageError,
                    "exactly one FOLDER"},
        RequestCase{{QStringLiteral("--json"), QStringLiteral("--copy-to"), QStringLiteral("/d"),
                     QStringLiteral("/x")},
                    CliRequest::Action::Run,
                    ""},
        RequestCase{{QStringLiteral("--check"), QStringLiteral("--json"),
                     QStringLiteral("--copy-to"), QStringLiteral("/d"), QStringLiteral("/x")},
                    CliRequest::Action::UsageError,
                    "--copy-to cannot be given with --check"}));

TEST(CliOptionsTest, OptionsNotGivenKeepDefaultConfig) {
    RenameSettings parsed;
    ASSERT_EQ(Parse({QStringLiteral("/x")}, parsed).What, CliRequest::Action::Run);
    RenameSettings defaults;
    // A second record filled by SetDefaultConfig is the measure, so a change of the defaults needs
    // no change here.
    SetDefaultConfig(defaults);
    EXPECT_EQ(parsed.MaxLengthOfFileName, defaults.MaxLengthOfFileName);
    EXPECT_EQ(parsed.ChangeCase, defaults.ChangeCase);
    EXPECT_EQ(parsed.GoodCharSet().OnlyIncludeChars, defaults.GoodCharSet().OnlyIncludeChars);
    EXPECT_TRUE(MatchesTargetPreset(parsed, parsed.Target));
}

TEST(CliHelpTest, GroupedWithinEightyColumnsEachSettingWithItsDefault) {
    const QString help = HelpText();
    const QStringList lines = help.split(u'\n');
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 80) << line.toStdString();
    // The line breaks in the searched text make sure a heading on its own line is found, not the
    // same words inside a description. indexOf answers -1 for a missing heading, so the chain of
    // comparisons below fails for a lost heading as well as for a wrong order.
    const qsizetype change = help.indexOf(QStringLiteral("\nWhat to change:\n"));
    const qsizetype fit = help.indexOf(QStringLiteral("\nHow to fit:\n"));
    const qsizetype run = help.indexOf(QStringLiteral("\nWhat to run:\n"));
    EXPECT_GT(change, 0);
    EXPECT_GT(fit, change);
    EXPECT_GT(run, fit);
    EXPECT_TRUE(help.contains(QStringLiteral("\"Default Config\"")));
    // Every option above "What to run" tells its default, but --literal, the other form of
    // --ranges, the default.
    const QString settings = help.mid(change, run - change);
    // Counts pieces, not options: the split leaves the text before the first option as a piece of
    // its own, hence the one subtracted below. The heading "How to fit" falls inside the piece of
    // the option before it and adds none.
    qsizetype options = 0;
    qsizetype withDefault = 0;
    // The separator takes an option's first dash with it, so --literal begins here as "-literal"
    // and "-l, --max-length" as "l, --max-length".
    for (const QString& entry : settings.split(QStringLiteral("\n  -"))) {
        ++options;
        if (entry.contains(QStringLiteral("(default")) || entry.startsWith(u"-literal"))
            ++withDefault;
    }
    EXPECT_EQ(withDefault, options - 1) << "all but the heading before the first option";
    for (const char* shown :
         {"-l, --max-length <N>", "(default: 42)", "-t, --target <NAME>", "-n, --dry-run",
          "-v, --verbose", "-q, --quiet", "--[no-]keep-numbers", "(default: initcaps-lower)"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(shown))) << shown;
}

// Renames as a run tells them, old and new path: which are the same entry.
struct TallyCase {
    // In the order they happened, which matters: a path means whichever entry has that name at
    // that moment.
    std::vector<std::pair<const char*, const char*>> renames;
    int entries;
};

class EntryTallyTest : public testing::TestWithParam<TallyCase> {};

TEST_P(EntryTallyTest, EachEntryCountsOnce) {
    const TallyCase& c = GetParam();
    EntryTally tally;
    // One tally gets the whole row, since an entry can be recognised only from the renames before
    // it.
    for (const auto& [from, to] : c.renames)
        tally.Renamed(QString::fromUtf8(from), QString::fromUtf8(to));
    EXPECT_EQ(tally.Entries(), c.entries);
    // Every call counts here, also for an entry seen before: the row with a folder and its file,
    // each renamed twice, gives 4 renames but 2 entries.
    EXPECT_EQ(tally.Renames(), int(c.renames.size()));
}

// In the row with the name taken over, a becomes t, b becomes a, and the last rename of a is
// therefore the former b: 3 renames, 2 entries. In the deep row the last rename is of the file c,
// known by then as C under a folder whose parent has been renamed since: 5 renames, 3 entries.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryTallyTest,
    testing::Values(
        TallyCase{{{"/r/a", "/r/b"}, {"/r/c", "/r/d"}}, 2},
        TallyCase{{{"/r/a", "/r/b"}, {"/r/b", "/r/c"}}, 1},
        // The folder renamed, a file in it, then the folder again and the file
        // again under the folder's newest name.
        TallyCase{{{"/r/a", "/r/b"}, {"/r/b/x", "/r/b/y"}, {"/r/b", "/r/c"}, {"/r/c/y", "/r/c/z"}},
                  2},
        // A name given up by one entry and taken by another: two entries.
        TallyCase{{{"/r/a", "/r/t"}, {"/r/b", "/r/a"}, {"/r/a", "/r/c"}}, 2},
        // Deep: a renamed folder two levels up.
        TallyCase{{{"/r/a", "/r/A"},
                   {"/r/A/b", "/r/A/B"},
                   {"/r/A/B/c", "/r/A/B/C"},
                   {"/r/A", "/r/Á"},
                   {"/r/Á/B/C", "/r/Á/B/D"}},
                  3}));

struct PathCase {
    QString path;
    QString text;
};

class PathTextTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathTextTest, RestoreFileEscapesAndBytesThatAreNotUtf8) {
    EXPECT_EQ(PathText(GetParam().path), GetParam().text);
}

// A byte that is not UTF-8 sits in the QString as a lone surrogate, 0xDC00 plus the byte: 0xDCE9
// is written as \xE9. A backslash in a name is doubled, so a name that really contains the four
// characters \xE9 stays distinct from that byte. The emoji is a valid surrogate pair and passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, PathTextTest,
    testing::Values(PathCase{QStringLiteral("/a/b c.txt"), QStringLiteral("/a/b c.txt")},
                    PathCase{QStringLiteral("/a/t\tb"), QStringLiteral("/a/t\\tb")},
                    PathCase{QStringLiteral("/a/x\\xE9"), QStringLiteral("/a/x\\\\xE9")},
                    PathCase{QStringLiteral("/a/caf") + QChar(0xDCE9),
                             QStringLiteral("/a/caf\\xE9")},
                    PathCase{QStringLiteral("/a/\U0001F600é"), QStringLiteral("/a/\U0001F600é")},
                    PathCase{QStringLiteral("/a/") + QChar(0xDC80) + QChar(0xDCFF),
                             QStringLiteral("/a/\\x80\\xFF")}));

TEST(CliProgressLineTest, TellsThePassOrTheShareAndTimeLeftWithinTheWidth) {
    RunProgress progress;
    progress.Pass = 2;
    progress.EntriesDone = 12345;
    progress.SetFolder(QStringLiteral("/m/Music/Album/"));
    // The numbers are the milliseconds run so far and the width: 12,345 entries in 2 s are 6,172.5
    // a second, shown without the fraction. The folder is shown relative to the root, without its
    // last slash.
    EXPECT_EQ(CliProgress::Line(progress, QStringLiteral("/m"), 2000, 79),
              QStringLiteral("pass 2 of 3: 12,345 entries, 6,172/s · Music/Album"));
    // Too early for a rate.
    EXPECT_EQ(CliProgress::Line(progress, QStringLiteral("/m"), 100, 79),
              QStringLiteral("pass 2 of 3: 12,345 entries · Music/Album"));

    // The second pass began after 10,000 entries, a second into the run: its own count and
    // rate.
    progress.PassStart = 10000;
    // The last argument is when the pass began, in milliseconds: 12,345 - 10,000 = 2,345 entries
    // in 2,000 - 1,000 ms.
    EXPECT_EQ(CliProgress::Line(progress, QStringLiteral("/m"), 2000, 79, 1000),
              QStringLiteral("pass 2 of 3: 2,345 entries, 2,345/s · Music/Album"));

    RunProgress restore;
    // A total selects the restore form of the line. 1,000 of 4,000 is 25%, done in 10 s at 100 a
    // second, so the other 3,000 need 30 s.
    restore.EntriesTotal = 4000;
    restore.EntriesDone = 1000;
    restore.SetFolder(QStringLiteral("/m/a/very/long/path/to/a/file/deep/down/in/the/tree.txt"));
    const QString line = CliProgress::Line(restore, QStringLiteral("/m"), 10000, 79);
    // The path cut in its middle to the width.
    EXPECT_EQ(line,
              QStringLiteral("restoring 1,000 of 4,000 (25%), 100/s, 30s left · a/very/long/pa…"
                             "n/the/tree.txt"));
    EXPECT_EQ(line.size(), 79);
    // Here even the text before the path is wider than the line, so cutting the path alone would
    // not be enough.
    EXPECT_LE(CliProgress::Line(restore, QStringLiteral("/m"), 10000, 20).size(), 20);
}

// A terminal gives a wide character two columns: a path of them is cut to the columns the
// line has, or the terminal would wrap it and the next update could not clear it.
TEST(CliProgressLineTest, WideCharactersAreCutByTheColumnsTheyTake) {
    // wcwidth goes by the process's locale. In the plain C locale it does not know these
    // characters, and the sum below would count each as one column and prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    RunProgress progress;
    progress.Pass = 1;
    progress.EntriesDone = 7;
    progress.SetFolder(QStringLiteral("/m/音楽/アルバム名がとても長いフォルダの名前です/"));
    const QString line = CliProgress::Line(progress, QStringLiteral("/m"), 100, 40);
    int columns = 0;
    // By code points, as a character may take two QChars. Anything wcwidth gives as 0 or -1 counts
    // as one column.
    for (const uint c : line.toUcs4())
        columns += std::max(::wcwidth(wchar_t(c)), 1);
    EXPECT_LE(columns, 40) << line.toStdString();
    // The lower bound catches a line cut too early; a little slack is needed because a two-column
    // character may not fit the last free column.
    EXPECT_GE(columns, 38) << line.toStdString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("pass 1 of 3: 7 entries · 音楽/")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("前です"))) << line.toStdString();
}

} // namespace
