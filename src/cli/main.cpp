// dorvane-cli: one rename run or one restore run over a folder, from scripts and terminals.
// The same settings record, defaults, run driver and restore file as the window program.

#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "settings/TargetPresets.h"
#include "logs/FindRestoreIni.h"
#include "logs/Journal.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/PlannedFileSystem.h"
#include "platform/TextEscapes.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <map>

namespace {

// Zero covers help, the version and a finished run, even a restore in which some entries failed.
// One means that the folder was not found, that there was nothing to restore or that the run
// failed. Two means that the command line was refused. A run stopped by a signal returns none of
// these but 128 plus the signal's number.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The text goes out as UTF-8 whatever the locale is. The length is passed explicitly, so a null
// character inside the text does not cut the line short.
void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// The signal that asked the run to stop, 0 while none has. Set by the handler, which does
// nothing else: the run looks at it before every entry and ends there, recording its renames.
volatile std::sig_atomic_t g_stopSignal = 0;

// The C linkage matches what sigaction expects of a handler. A second signal overwrites the first,
// so the latest one decides the message and the exit status.
extern "C" void StopOnSignal(int signal) {
    g_stopSignal = signal;
}

// Both signals share one handler, which stays installed after it has run: pressing Ctrl+C again
// only sets the flag once more and does not kill the process in the middle of a rename.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a blocking system call that the signal interrupts can return early with
    // EINTR instead of being resumed.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The message and exit status of a run that a signal stopped: 128 + the signal.
int Stopped(const RunOutcome& outcome, const RenameSettings& settings) {
    // The flag is read once into a local, so the message and the status speak of the same signal
    // even if another arrives in between.
    const int signal = int(g_stopSignal);
    const bool restore = settings.RestoreFileNames != 0;
    Print(stderr, QStringLiteral("dorvane-cli: stopped by ") +
                      (signal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")) +
                      QStringLiteral(" after ") +
                      QString::number(restore ? outcome.RestoredCount : outcome.RenameCount) +
                      (restore ? QStringLiteral(" restores") : QStringLiteral(" renames")) +
                      QStringLiteral("; every one made is recorded in ") +
                      (settings.RestoreIniFileName.isEmpty() ? QStringLiteral("the restore file")
                                                             : settings.RestoreIniFileName));
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. If the run reports that it stopped
    // while no signal is recorded, SIGTERM stands in, which agrees with the message above because
    // that names SIGTERM for everything but SIGINT.
    return 128 + (signal > 0 ? signal : SIGTERM);
}

// It returns the status so that main can report and leave in one statement. Each call in main
// comes before the run driver is built, so a refused command line renames nothing.
int UsageError(const QString& message) {
    Print(stderr, QStringLiteral("dorvane-cli: ") + message);
    Print(stderr, QStringLiteral("Try 'dorvane-cli --help' for more information."));
    return kExitUsage;
}

// One on/off pair of options and the setting it controls. The member pointer lets a single loop
// store every flag, so a field used here has to be a qint16 that holds 1 or 0. The description
// starts with a lower-case verb because the help text also uses it after "Do not ".
struct FlagOption {
    const char16_t* on;
    const char16_t* off;
    qint16 RenameSettings::*field;
    const char16_t* what;
};

// A row here is all a new flag needs: main registers both spellings, builds both help texts and
// stores the result by walking this table. The rows appear in the help in this order.
const FlagOption kFlags[] = {
    {u"brackets-to-parens", u"no-brackets-to-parens", &RenameSettings::ChangeBracket,
     u"change [] and {} to ()"},
    {u"keep-end-parens", u"no-keep-end-parens", &RenameSettings::EndParentheses,
     u"keep items in () at the end of a name whole"},
    {u"keep-end-square", u"no-keep-end-square", &RenameSettings::EndBracket,
     u"keep items in [] at the end of a name whole"},
    {u"keep-end-curly", u"no-keep-end-curly", &RenameSettings::EndBrace,
     u"keep items in {} at the end of a name whole"},
    {u"keep-numbers", u"no-keep-numbers", &RenameSettings::EndNumbers,
     u"keep lone numbers (track numbers, years) whole"},
    {u"underscores-to-spaces", u"no-underscores-to-spaces", &RenameSettings::ChangeUnderscore,
     u"change _ to a space"},
    {u"collapse-underscores", u"no-collapse-underscores", &RenameSettings::RemoveDoubleUnderscore,
     u"shrink runs of _ to one"},
    {u"collapse-spaces", u"no-collapse-spaces", &RenameSettings::RemoveDoubleSpace,
     u"shrink runs of spaces to one"},
    {u"remove-funny", u"no-remove-funny", &RenameSettings::RemoveFunnyChars,
     u"remove characters outside the allowed set"},
    {u"drop-spaces-if-long", u"no-drop-spaces-if-long", &RenameSettings::IfLongRemoveSpaces,
     u"drop the spaces of a name that is too long before cutting it"},
    {u"transliterate", u"no-transliterate", &RenameSettings::Transliterate,
     u"bring letters to ASCII before filtering (é to e, Cyrillic to Latin)"},
    {u"windows-safe", u"no-windows-safe", &RenameSettings::WindowsSafeNames,
     u"make names Windows-safe: no device names, no trailing dot or space"},
    {u"siblings-ignore-case", u"no-siblings-ignore-case", &RenameSettings::CaseInsensitiveNames,
     u"treat sibling names differing only in case as taken"},
    {u"cut-words", u"no-cut-words", &RenameSettings::CutAtWordBoundary,
     u"cut a name that is too long at a word boundary, if that loses at most a third"},
    {u"tidy-cuts", u"no-tidy-cuts", &RenameSettings::TidyCuts,
     u"drop what dangles at the end of a cut (\" -\", \"&\", \",\", an open bracket, \"feat.\")"},
    {u"number-collisions", u"no-number-collisions", &RenameSettings::NumberCollisions,
     u"settle a taken name with \" (2)\", \" (3)\", ... instead of cutting further"},
    {u"real-extensions", u"no-real-extensions", &RenameSettings::RealExtensions,
     u"take only real extensions (none for folders, at most two short parts: .tar.gz)"},
};

// The words of --target, joined by `separator`.
QString TargetChoices(const QString& separator) {
    // The names are asked of the presets, numbered from 0 to kTargetCount - 1, so the help text
    // and the error message follow the presets without a second list to maintain.
    QStringList names;
    for (int i = 0; i < kTargetCount; ++i)
        names << QString::fromUtf16(PresetOf(static_cast<qint16>(i)).CliName);
    return names.join(separator);
}

// A whole number from 0 to 9999 for the option `name`; -1 when the text is not one.
int ReadCount(const QString& text) {
    // toInt alone would also take a sign or surrounding spaces, hence the separate test for
    // digits. "0064" gives 64, while "+5", "-1", "10000" and a number too big for an int all give
    // -1. The limit of 9999 also lets callers cast the value to qint16 without loss.
    bool ok = false;
    const int value = text.toInt(&ok);
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    return ok && digitsOnly && value <= 9999 ? value : -1;
}

// Each line is the label, a tab and the escaped path, so a script can split it at the tab just as
// it splits the lines for renames.
void PrintEach(const QString& what, const QStringList& paths) {
    for (const QString& path : paths)
        Print(stdout, what + u'\t' + EscapeField(path));
}

// The words of --apply and the numbers stored in AffectedFiles. The numbers are the settings
// record's own values, so a word may be changed here but a number may not be reassigned on its
// own. Lookup is exact, so "All" is refused.
const std::map<QString, qint16> kApply = {
    {QStringLiteral("none"), 0}, {QStringLiteral("all"), 1}, {QStringLiteral("too-long"), 2}};

// The words of --case and the numbers stored in ChangeCase, under the same rule: they have to
// agree with the code that reads that field.
const std::map<QString, qint16> kCase = {
    {QStringLiteral("initcaps"), 0},       {QStringLiteral("initcaps-lower"), 1},
    {QStringLiteral("initcaps-upper"), 2}, {QStringLiteral("upper"), 3},
    {QStringLiteral("lower"), 4},          {QStringLiteral("keep"), 5},
    {QStringLiteral("title"), 6}};

// std::map keeps its keys sorted, so the choices come out in alphabetical order and not in the
// order of their numbers: for --apply that is "all, none, too-long".
QString Choices(const std::map<QString, qint16>& map) {
    QStringList names;
    for (const auto& [name, value] : map)
        names << name;
    return names.join(u", ");
}

// The position of the last occurrence of an option on the command line, so that of two
// contradicting options the later one wins, as users of such tools expect.
int LastIndex(const QStringList& args, const QString& name) {
    // An option that is absent yields -1, which is below every real position. Comparing two
    // results therefore also works when only one of the pair was given.
    int last = -1;
    for (int i = 0; i < args.size(); ++i) {
        // Both "--name value" and "--name=value" count. The equals sign is part of the prefix, so
        // a longer option that merely begins with the same letters is not mistaken for this one.
        if (args[i] == QStringLiteral("--") + name ||
            args[i].startsWith(QStringLiteral("--") + name + u'='))
            last = i;
        // What follows a bare "--" is positional, so a folder whose name looks like an option must
        // not influence the result.
        if (args[i] == u"--")
            break;
    }
    return last;
}

} // namespace

// Whatever is thrown outside the run driver (which turns it into the run's outcome) ends the
// program with one message and the failure status, never with std::terminate.
int main(int argc, char** argv) try {
    // The application object has to exist before arguments() is called further down, as Qt takes
    // the command line from it.
    QCoreApplication app(argc, argv);
    // The window program keeps no command line; this one has no window.
    QCoreApplication::setApplicationName(QStringLiteral("dorvane-cli"));
    // DORVANE_VERSION must be a string literal that the build defines, since QStringLiteral works
    // on literals only.
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renames every file and folder below FOLDER so that each name fits a target file\n"
        "system, recording every rename in FOLDER/restore.ini; --restore gives the recorded\n"
        "names back. Options not given keep the values of \"Default Config\".\n"
        "SIGINT and SIGTERM stop a run after the entry it is at (exit 130 and 143); every\n"
        "rename made is recorded. \"/\" is refused as FOLDER."));
    // A word after a single dash is read as one long option: -max-length means --max-length and
    // not a cluster of the letters m, a, x and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are ordinary options here, so nothing happens by itself when they are set:
    // main has to test for them after parsing and print the answer.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption maxLength(QStringLiteral("max-length"),
                                       QStringLiteral("Maximum name length, 0 to 9999 (0: none)."),
                                       QStringLiteral("N"));
    const QCommandLineOption apply(
        QStringLiteral("apply"), QStringLiteral("Entries the rules apply to: none, all, too-long."),
        QStringLiteral("WHICH"));
    const QCommandLineOption caseOption(
        QStringLiteral("case"),
        QStringLiteral("Capitalisation: initcaps, initcaps-lower, initcaps-upper, upper, lower, "
                       "keep, title (InitCaps that keeps ABBA, McCartney, II, 21st)."),
        QStringLiteral("MODE"));
    const QCommandLineOption include(QStringLiteral("include"),
                                     QStringLiteral("Allow only these characters."),
                                     QStringLiteral("LIST"));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Remove these characters."),
                                     QStringLiteral("LIST"));
    const QCommandLineOption ranges(QStringLiteral("ranges"),
                                    QStringLiteral("LISTs are character codes and ranges, "
                                                   "e.g. \"48-57;65-90;\" (the default)."));
    const QCommandLineOption literal(QStringLiteral("literal"),
                                     QStringLiteral("LISTs are the characters themselves."));
    const QCommandLineOption ignoreCase(QStringLiteral("ignore-case"),
                                        QStringLiteral("Compare letters without regard to case "
                                                       "(the default)."));
    const QCommandLineOption noIgnoreCase(QStringLiteral("no-ignore-case"),
                                          QStringLiteral("Compare letters exactly."));
    const QCommandLineOption restore(QStringLiteral("restore"),
                                     QStringLiteral("Give the names recorded in "
                                                    "FOLDER/restore.ini back."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Touch nothing: print what the run would do."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Print every rename as it is made, and every "
                                                    "name the run could not make fit."));
    // This description is put together at run time from the presets, which keeps the help in step
    // with the names that TargetOfCliName is given to look up.
    const QCommandLineOption target(
        QStringLiteral("target"),
        QStringLiteral("Set the options for a target file system first (other options given "
                       "change them): ") +
            TargetChoices(QStringLiteral("|")) + QStringLiteral("."),
        QStringLiteral("NAME"));
    const QCommandLineOption maxPath(
        QStringLiteral("max-path"),
        QStringLiteral("Longest path below FOLDER, 0 to 9999 (0: none); the deepest names are "
                       "fitted shorter."),
        QStringLiteral("N"));
    // The order of registration is the order in the help, which is why the options are added in
    // three groups with the flags of the table in the middle.
    for (const auto& option : {help, version, target, maxLength, maxPath, apply, caseOption})
        parser.addOption(option);
    for (const FlagOption& flag : kFlags) {
        const QString what = QString::fromUtf16(flag.what);
        QString capitalised = what;
        // Only the copy is capitalised, as the original text is still needed inside the negative
        // sentence. "change _ to a space" becomes "Change _ to a space." and "Do not change _ to a
        // space."
        capitalised[0] = capitalised[0].toUpper();
        parser.addOption(QCommandLineOption(QString::fromUtf16(flag.on), capitalised + u'.'));
        parser.addOption(QCommandLineOption(QString::fromUtf16(flag.off),
                                            QStringLiteral("Do not ") + what + u'.'));
    }
    for (const auto& option :
         {include, exclude, ranges, literal, ignoreCase, noIgnoreCase, restore, dryRun, verbose})
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder to work on."));

    // parse() only reports an error, whereas process() would print it and end the program with a
    // status of its own. The same list is kept for LastIndex, because the parser tells whether an
    // option was set but not which of two came later.
    const QStringList args = QCoreApplication::arguments();
    if (!parser.parse(args))
        return UsageError(parser.errorText());
    // Help and version are answered before any value is checked, so --help works next to a bad
    // --case value or without a FOLDER. An unknown option has already been refused by then.
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return kExitOk;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("dorvane-cli ") + QCoreApplication::applicationVersion());
        return kExitOk;
    }

    // The settings are built up in layers, and the order matters: the defaults, then the target's
    // preset, then single options, then the character set. Each layer overwrites what the one
    // before it left.
    RenameSettings settings;
    SetDefaultConfig(settings);

    // The target's values come first; every option given after that changes one of them.
    if (parser.isSet(target)) {
        // A negative number means that the name is unknown. It has to be caught before the cast,
        // as ApplyTargetPreset expects the number of a preset.
        const int kind = TargetOfCliName(parser.value(target));
        if (kind < 0)
            return UsageError(QStringLiteral("--target: '") + parser.value(target) +
                              QStringLiteral("' is not one of ") +
                              TargetChoices(QStringLiteral(", ")));
        ApplyTargetPreset(settings, static_cast<qint16>(kind));
    }
    if (parser.isSet(maxLength)) {
        // Zero is a valid answer that means no limit, so only a negative value is an error.
        const int value = ReadCount(parser.value(maxLength));
        if (value < 0)
            return UsageError(QStringLiteral("--max-length: '") + parser.value(maxLength) +
                              QStringLiteral("' is not a whole number from 0 to 9999"));
        settings.MaxLengthOfFileName = static_cast<qint16>(value);
    }
    if (parser.isSet(maxPath)) {
        const int value = ReadCount(parser.value(maxPath));
        if (value < 0)
            return UsageError(QStringLiteral("--max-path: '") + parser.value(maxPath) +
                              QStringLiteral("' is not a whole number from 0 to 9999"));
        settings.MaxPathLength = static_cast<qint16>(value);
    }
    if (parser.isSet(apply)) {
        // The iterator must be compared with end() before it is used. Indexing the map with [] is
        // not possible on a const map, and would otherwise add unknown words.
        const auto it = kApply.find(parser.value(apply));
        if (it == kApply.end())
            return UsageError(QStringLiteral("--apply: '") + parser.value(apply) +
                              QStringLiteral("' is not one of ") + Choices(kApply));
        settings.AffectedFiles = it->second;
    }
    if (parser.isSet(caseOption)) {
        const auto it = kCase.find(parser.value(caseOption));
        if (it == kCase.end())
            return UsageError(QStringLiteral("--case: '") + parser.value(caseOption) +
                              QStringLiteral("' is not one of ") + Choices(kCase));
        settings.ChangeCase = it->second;
    }
    // A flag that was not given in either spelling keeps the value of the defaults or the target.
    // With "--no-cut-words --cut-words" the positions are 1 and 2, so the later one wins and the
    // field becomes 1; the other way round it becomes 0.
    for (const FlagOption& flag : kFlags) {
        const QString on = QString::fromUtf16(flag.on);
        const QString off = QString::fromUtf16(flag.off);
        if (parser.isSet(on) || parser.isSet(off))
            settings.*flag.field = LastIndex(args, on) > LastIndex(args, off) ? 1 : 0;
    }
    if (parser.isSet(restore))
        settings.RestoreFileNames = 1;

    // The character set: lists given in the form --ranges/--literal names; the list not given
    // keeps its default, brought into that form.
    CharSet& set = settings.GoodCharSet();
    // Case handling is settled before the lists are read, because takeList passes it to
    // AsciiRangesToChars.
    if (parser.isSet(ignoreCase) || parser.isSet(noIgnoreCase))
        set.IgnoreCase = LastIndex(args, QStringLiteral("ignore-case")) >
                                 LastIndex(args, QStringLiteral("no-ignore-case"))
                             ? 1
                             : 0;
    // Code ranges are the default form, so --literal has to be present and also come after any
    // --ranges. Without --ranges the comparison is with -1 and succeeds.
    const bool literalForm = parser.isSet(literal) && LastIndex(args, QStringLiteral("literal")) >
                                                          LastIndex(args, QStringLiteral("ranges"));
    // This conversion must come before the lists from the command line are stored. Done
    // afterwards, it would take characters that the user typed literally for codes and ranges.
    if (literalForm)
        RangesToChars(set);
    // Returns false only for a list that was given and cannot be used. In range form a list has to
    // yield at least one character; literal text is taken as it is. An empty list passes here and
    // is judged later, when it is known which list is in force. The value is stored before the
    // check so that the error message can quote it.
    auto takeList = [&](const QCommandLineOption& option, QString& list) -> bool {
        if (!parser.isSet(option))
            return true;
        list = parser.value(option);
        return literalForm || AsciiRangesToChars(list, set.IgnoreCase).size() > 0 || list.isEmpty();
    };
    if (!takeList(include, set.OnlyIncludeChars))
        return UsageError(
            QStringLiteral("--include: '") + set.OnlyIncludeChars +
            QStringLiteral("' cannot be read as character codes and ranges (e.g. 48-57;65-90;)"));
    if (!takeList(exclude, set.ExcludeChars))
        return UsageError(
            QStringLiteral("--exclude: '") + set.ExcludeChars +
            QStringLiteral("' cannot be read as character codes and ranges (e.g. 44;)"));
    // Both lists may be given and both are stored, but the later option decides which one filters.
    // With --exclude alone the comparison is -1 against a real position, so the exclude list is in
    // force.
    if (parser.isSet(include) || parser.isSet(exclude))
        set.OnlyInclude =
            LastIndex(args, QStringLiteral("include")) > LastIndex(args, QStringLiteral("exclude"));
    // Only the list in force has to hold something; the other one may be empty without harm.
    const QString& inForce = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    if (inForce.isEmpty())
        return UsageError(set.OnlyInclude ? QStringLiteral("--include: the list is empty")
                                          : QStringLiteral("--exclude: the list is empty"));
    // An option that changed a value of the target leaves a custom setting.
    if (!MatchesTargetPreset(settings, settings.Target))
        settings.Target = Custom;

    // The folder is looked at after all the options, so a mistake in an option is reported first.
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return UsageError(positional.isEmpty() ? QStringLiteral("no FOLDER given")
                                               : QStringLiteral("give exactly one FOLDER"));
    // isDir() follows symbolic links and is false for a missing path as well as for a plain file.
    // Both are reported as a failure with its number, in the style of the run's own errors, and
    // not as a usage error.
    const QFileInfo folderInfo(positional.front());
    if (!folderInfo.isDir()) {
        Print(stderr, QStringLiteral("dorvane-cli: ") +
                          QString::number(FailureNumber::PathNotFound) +
                          QStringLiteral(" Path not found: ") + positional.front());
        return kExitFailure;
    }
    // A relative path is completed from the current directory, and dots, doubled slashes and a
    // trailing slash are removed: "/data/./music/" becomes "/data/music". Symbolic links are kept
    // as written.
    settings.Path = QDir::cleanPath(folderInfo.absoluteFilePath());
    settings.Drive = settings.Path;
    // Both forms are tested, since a symbolic link that leads to "/" looks harmless as written and
    // shows its target only in the canonical path.
    if (IsSystemRoot(settings.Path) || IsSystemRoot(folderInfo.canonicalFilePath()))
        return UsageError(QStringLiteral("FOLDER is the system's root \"/\", which is never "
                                         "renamed or restored: give a folder below it"));

    // The planned file system is laid over the real one, and the driver sees just the interface. A
    // dry run therefore goes through the same driver code as a real one.
    LinuxFileSystem disk;
    PlannedFileSystem planned(disk);
    const bool dry = parser.isSet(dryRun);
    // The cast gives both branches a common type; without it the two classes could not meet in one
    // conditional expression.
    FileSystem& files = dry ? static_cast<FileSystem&>(planned) : disk;
    settings.RestoreIniFileName = FindRestoreIni(files, settings.Path);

    FolderHost host(settings.Path);
    CharSetSnapshot savedCharSet;
    RunDriver driver(settings, files, savedCharSet, host);
    // A dry run renames nothing, so it keeps no journal and leaves one found for a real run.
    driver.Journaled = !dry;
    // The journal is looked for only in a dry run, as && skips the read otherwise. If reading
    // throws, the flag stays false and no notice is printed.
    bool journalLeft = false;
    try {
        journalLeft = dry && AppendOnlyFile::ReadWhole(Journal::PathIn(settings.Path));
    } catch (const Failure&) {
        // Not a journal that could be read: the real run says why.
    }
    if (journalLeft)
        Print(stderr, QStringLiteral("dorvane-cli: ") + Journal::PathIn(settings.Path) +
                          QStringLiteral(" is left from a run that did not end normally; a real "
                                         "run adds its renames to the restore file first"));
    // The handlers are installed only now, so until this point a signal simply ends the program by
    // its default action. From here on it only raises the flag, which the driver has to ask for
    // through StopRequested.
    CatchStopSignals();
    driver.StopRequested = [] { return g_stopSignal != 0; };
    // A dry run lists its renames even without --verbose, because that list is what it is run for.
    const bool listEach = dry || parser.isSet(verbose);
    if (listEach) {
        // Old and new name are separated by one tab, and both are escaped.
        driver.Renamed = [](const QString& from, const QString& to) {
            Print(stdout, EscapeField(from) + u'\t' + EscapeField(to));
        };
        // A restore that failed prints nothing at this moment; it is listed with its error number
        // once the run is over.
        driver.Restored = [](const QString& from, const QString& to, bool ok) {
            if (ok)
                Print(stdout, EscapeField(from) + u'\t' + EscapeField(to));
        };
    }

    // Renaming and restoring both go through this call, which returns when the run has ended. The
    // callbacks must be set before it, as they fire while it works.
    const RunOutcome outcome = driver.Button1_Click();
    // The closing lines are shared by both kinds of run: "3 entries renamed" in a real run, "3
    // entries would be renamed" in a dry one.
    const QString would = dry ? QStringLiteral("would be ") : QString();
    // This is reported before the result is looked at, so recovered renames are mentioned even
    // when the run itself then fails or is stopped.
    if (outcome.RecoveredCount > 0)
        Print(stdout, QString::number(outcome.RecoveredCount) +
                          QStringLiteral(" renames of an earlier run that did not end normally "
                                         "recovered from its journal into the restore file"));
    if (!outcome.RecordsMovedFrom.isEmpty())
        Print(stdout, QStringLiteral("the records were written for ") +
                          EscapeField(outcome.RecordsMovedFrom) +
                          QStringLiteral(" and are restored below ") + EscapeField(settings.Path));
    // A signal that came while the run was ending still ends the program as asked.
    if (g_stopSignal != 0 && outcome.Result != RunOutcome::Kind::Failed)
        return Stopped(outcome, settings);
    // A failed run gets here even if a signal came as well, so its error is shown and the status
    // is 1 instead of being hidden behind the message about the signal.
    switch (outcome.Result) {
    case RunOutcome::Kind::Stopped:
        return Stopped(outcome, settings);
    case RunOutcome::Kind::Renamed:
        // The names the run could not make fit come before the closing line, listed where
        // every rename is.
        if (!outcome.Names.IsEmpty()) {
            const NameSummary& names = outcome.Names;
            if (listEach) {
                PrintEach(QStringLiteral("kept"), names.KeptNoUsableName);
                PrintEach(QStringLiteral("too long"), names.StillTooLong);
                PrintEach(QStringLiteral("invalid"), names.StillInvalid);
            }
            // The counts are printed without --verbose too, so a quiet run still tells that some
            // names did not fit.
            Print(stdout, QString::number(names.KeptNoUsableName.size()) +
                              QStringLiteral(" kept because no usable name was found; ") +
                              QString::number(names.StillTooLong.size()) +
                              QStringLiteral(" still longer than the maximum; ") +
                              QString::number(names.StillInvalid.size()) +
                              QStringLiteral(" still invalid for the target"));
        }
        Print(stdout, QString::number(outcome.RenameCount) + QStringLiteral(" entries ") + would +
                          QStringLiteral("renamed; ") +
                          (outcome.RestoreFileWritten.isEmpty()
                               ? QStringLiteral("no restore file written")
                               : QStringLiteral("restore file ") + would +
                                     QStringLiteral("written: ") + outcome.RestoreFileWritten));
        return kExitOk;
    case RunOutcome::Kind::Restored:
        if (listEach) {
            // The items are numbered from 1 up to and including Count().
            for (qsizetype i = 1; i <= driver.RestoreErrors.Count(); ++i) {
                const OriginalError& e = *driver.RestoreErrors.Item(i);
                Print(stdout, QStringLiteral("failed ") + QString::number(e.ErrorNumber) + u' ' +
                                  e.ErrorDesc + u'\t' + EscapeField(e.CurrentFileName) + u'\t' +
                                  EscapeField(e.OriginalFileName));
            }
        }
        // The error log is named only when something failed, and without its folder.
        Print(stdout, QString::number(outcome.RestoredCount) + QStringLiteral(" entries ") + would +
                          QStringLiteral("restored, ") +
                          QString::number(outcome.FailedRestoreCount) + QStringLiteral(" failed") +
                          (outcome.FailedRestoreCount > 0
                               ? QStringLiteral(" (listed in ") +
                                     QFileInfo(outcome.ErrorLogWritten).fileName() + u')'
                               : QString()));
        if (outcome.FailedRestoreCount > 0)
            Print(stdout, QString::number(outcome.FailedRestoreCount) +
                              QStringLiteral(" records ") + would +
                              QStringLiteral("kept for a later restore in ") +
                              settings.RestoreIniFileName);
        // Failed entries do not change the status, so a script that cares about them has to read
        // the count in the output.
        return kExitOk;
    case RunOutcome::Kind::NoRestoreFile:
        Print(stderr, QStringLiteral("dorvane-cli: ") + settings.Path +
                          QStringLiteral(" holds no restore.ini: nothing to restore"));
        return kExitFailure;
    case RunOutcome::Kind::Failed:
        // Error is used without a test, which relies on an outcome of kind Failed carrying one.
        Print(stderr, QStringLiteral("dorvane-cli: ") + QString::number(outcome.Error->Number) +
                          u' ' + outcome.Error->Text +
                          (outcome.Error->Path.isEmpty()
                               ? QString()
                               : QStringLiteral(": ") + EscapeField(outcome.Error->Path)));
        return kExitFailure;
    }
    // Reached only if the result is none of the kinds above. The switch has no default, so a
    // compiler can warn when a new kind is added and not handled.
    return kExitFailure;
} catch (...) {
    // The variables of the body are already destroyed here, so the message can draw only on the
    // exception. CaughtFailure takes no argument and must be called while the exception is being
    // handled.
    const Failure failure = CaughtFailure();
    Print(stderr, QStringLiteral("dorvane-cli: ") + QString::number(failure.Number) + u' ' +
                      failure.Text +
                      (failure.Path.isEmpty() ? QString()
                                              : QStringLiteral(": ") + EscapeField(failure.Path)));
    return kExitFailure;
}
