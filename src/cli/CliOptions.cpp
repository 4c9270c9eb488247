// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"
#include "settings/RenameSettings.h"
#include "settings/TargetPresets.h"

#include <QCommandLineParser>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The groups of --help, in its order: what a run changes in a name, how it makes a name fit,
// and what kind of run it is.
enum class Group { Change, Fit, Run };

// One pair of opposite switches, named without their dashes. The member pointer lets AddFlags read
// the default and ParseCommandLine write the result through the same row. AddFlags prints
// "--[no-]" before the on name and never reads the off name, so the off name has to be "no-" plus
// the on name for the help to be true.
struct FlagOption {
    const char16_t* on;
    const char16_t* off;
    qint16 RenameSettings::*field;
    Group group;
    const char16_t* what;
};

// ParseCommandLine registers and applies these rows and AddFlags prints them, so a new switch of
// the Change or Fit group needs only a row here. Within its group a row is printed in table order,
// which is why the last one still appears under "What to change".
const FlagOption kFlags[] = {
    {u"underscores-to-spaces", u"no-underscores-to-spaces", &RenameSettings::ChangeUnderscore,
     Group::Change, u"change _ to a space"},
    {u"collapse-underscores", u"no-collapse-underscores", &RenameSettings::RemoveDoubleUnderscore,
     Group::Change, u"shrink runs of _ to one"},
    {u"collapse-spaces", u"no-collapse-spaces", &RenameSettings::RemoveDoubleSpace, Group::Change,
     u"shrink runs of spaces to one"},
    {u"brackets-to-parens", u"no-brackets-to-parens", &RenameSettings::ChangeBracket, Group::Change,
     u"change [] and {} to ()"},
    {u"remove-funny", u"no-remove-funny", &RenameSettings::RemoveFunnyChars, Group::Change,
     u"remove the characters not allowed"},
    {u"transliterate", u"no-transliterate", &RenameSettings::Transliterate, Group::Change,
     u"bring letters to ASCII, as é to e"},
    {u"windows-safe", u"no-windows-safe", &RenameSettings::WindowsSafeNames, Group::Change,
     u"no CON, no trailing dot or space"},
    {u"siblings-ignore-case", u"no-siblings-ignore-case", &RenameSettings::CaseInsensitiveNames,
     Group::Change, u"siblings differing only in case collide"},
    {u"keep-end-parens", u"no-keep-end-parens", &RenameSettings::EndParentheses, Group::Fit,
     u"keep an end item in () whole"},
    {u"keep-end-square", u"no-keep-end-square", &RenameSettings::EndBracket, Group::Fit,
     u"keep an end item in [] whole"},
    {u"keep-end-curly", u"no-keep-end-curly", &RenameSettings::EndBrace, Group::Fit,
     u"keep an end item in {} whole"},
    {u"keep-numbers", u"no-keep-numbers", &RenameSettings::EndNumbers, Group::Fit,
     u"keep track numbers and years whole"},
    {u"drop-spaces-if-long", u"no-drop-spaces-if-long", &RenameSettings::IfLongRemoveSpaces,
     Group::Fit, u"drop spaces before cutting a name"},
    {u"cut-words", u"no-cut-words", &RenameSettings::CutAtWordBoundary, Group::Fit,
     u"cut between words if that loses at most a third"},
    {u"tidy-cuts", u"no-tidy-cuts", &RenameSettings::TidyCuts, Group::Fit,
     u"drop \" -\", \"&\", \"feat.\" ending a cut"},
    {u"number-collisions", u"no-number-collisions", &RenameSettings::NumberCollisions, Group::Fit,
     u"settle a taken name with \" (2)\""},
    {u"real-extensions", u"no-real-extensions", &RenameSettings::RealExtensions, Group::Fit,
     u"only real extensions, as .tar.gz"},
    {u"cut-whole-words", u"no-cut-whole-words", &RenameSettings::WholeWordCuts, Group::Fit,
     u"cut between words whatever it loses"},
    {u"unicode-title-case", u"no-unicode-title-case", &RenameSettings::UnicodeTitleCase,
     Group::Change, u"title-case every script and all-capital names"},
};

// Words are looked up exactly, case included. The map sorts by word, so help and error messages
// list "all, none, too-long" whatever the order written here.
const std::map<QString, qint16> kApply = {
    {QStringLiteral("none"), 0}, {QStringLiteral("all"), 1}, {QStringLiteral("too-long"), 2}};

// The number is what goes into ChangeCase. Choices lists the words alphabetically, so the order of
// the numbers does not show in the help.
const std::map<QString, qint16> kCase = {
    {QStringLiteral("initcaps"), 0},       {QStringLiteral("initcaps-lower"), 1},
    {QStringLiteral("initcaps-upper"), 2}, {QStringLiteral("upper"), 3},
    {QStringLiteral("lower"), 4},          {QStringLiteral("keep"), 5},
    {QStringLiteral("title"), 6}};

// Serves both the help text and the messages about a wrong word, so the two cannot list different
// choices.
QString Choices(const std::map<QString, qint16>& map) {
    QStringList names;
    for (const auto& [name, value] : map)
        names << name;
    return names.join(u", ");
}

// The word of `map` for value, as --help shows a default.
QString ChoiceOf(const std::map<QString, qint16>& map, qint16 value) {
    for (const auto& [name, v] : map)
        if (v == value)
            return name;
    // A default that has no word is still shown, as its bare number.
    return QString::number(value);
}

// The words of --target, joined by `separator`.
QString TargetChoices(const QString& separator) {
    // Joined with "|" the names form a single word for AddEntry, which breaks lines at spaces
    // only; the error message joins them with ", " instead.
    QStringList names;
    for (int i = 0; i < kTargetCount; ++i)
        names << QString::fromUtf16(PresetOf(static_cast<qint16>(i)).CliName);
    return names.join(separator);
}

// A whole number from 0 to 9999; -1 when the text is not one.
int ReadCount(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt also takes a sign and surrounding spaces, so "+5" and " 5" are turned away by this
    // digit test. Leading zeros pass: "007" is 7. The limit of 9999 lets callers cast the result
    // to qint16 without loss.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    return ok && digitsOnly && value <= 9999 ? value : -1;
}

// The position of the last occurrence of an option on the command line, so that of two
// contradicting options the later one wins, as users of such tools expect.
int LastIndex(const QStringList& args, const QString& name) {
    // -1 for an option that is absent sorts before every real position, so a comparison of two
    // positions also works when only one of the pair was given.
    int last = -1;
    for (int i = 0; i < args.size(); ++i) {
        // The value form needs the "=" right after the name, so an option that merely begins with
        // the same letters is not matched.
        if (args[i] == QStringLiteral("--") + name ||
            args[i].startsWith(QStringLiteral("--") + name + u'='))
            last = i;
        // Everything after a bare "--" is a positional argument, even if it looks like an option.
        if (args[i] == u"--")
            break;
    }
    return last;
}

QString OnOff(qint16 value) {
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

// --help's lines for one option: its names from the third column ("--[no-]X" for the switch
// --X and its opposite --no-X), its text wrapped from kTextColumn to the 80th, starting on
// the names' line when they leave room.
constexpr int kTextColumn = 28;
// A line may be exactly this long; only a longer one is broken.
constexpr int kWidth = 80;

// Builds one line at a time and appends it to out when full. The names share a line with the text
// only if two spaces fit between them, that is up to 24 characters of names: "-v, --verbose" has
// 13 and shares, "--[no-]underscores-to-spaces" has 28 and gets a line of its own.
void AddEntry(QString& out, const QString& names, const QString& text) {
    QString line = QStringLiteral("  ") + names;
    bool first = true;
    if (line.size() + 2 > kTextColumn) {
        out += line + u'\n';
        line.clear();
    }
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        // The first word, and a word that starts a new line, is placed without testing the width.
        // A word too long for the text column therefore overruns it whole and leaves no blank line
        // before it.
        const bool fresh = first || line.isEmpty();
        if (!fresh && line.size() + 1 + word.size() > kWidth) {
            out += line + u'\n';
            line.clear();
        }
        // The line is empty either because the names were put out on their own or because a full
        // line was just flushed; both continue at the text column.
        if (line.isEmpty())
            line = QString(kTextColumn, u' ') + word;
        else if (first)
            line = line.leftJustified(kTextColumn, u' ') + word;
        else
            line += u' ' + word;
        first = false;
    }
    out += line + u'\n';
}

// Plain text wrapped at kWidth.
QString Wrapped(const QString& text) {
    QString out;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The test for an empty line keeps a word longer than the width from being preceded by a
        // blank line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth) {
            out += line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + line + u'\n';
}

QString Capitalised(QString text) {
    // The text must not be empty, since its first character is written to. The descriptions in
    // kFlags, the one source of these texts, all hold some.
    text[0] = text[0].toUpper();
    return text;
}

// HelpText calls this for Change and Fit only; the entries under "What to run" are written out
// there one by one, so a row with Group::Run would be accepted by the parser but not listed.
void AddFlags(QString& out, Group group, const RenameSettings& defaults) {
    for (const FlagOption& flag : kFlags)
        if (flag.group == group)
            AddEntry(out, QStringLiteral("--[no-]") + QString::fromUtf16(flag.on),
                     Capitalised(QString::fromUtf16(flag.what)) + QStringLiteral(" (default: ") +
                         OnOff(defaults.*flag.field) + QStringLiteral(")."));
}

} // namespace

// Apart from the kFlags rows, the option names here are typed by hand and not taken from the
// parser. An option added, renamed or dropped in ParseCommandLine has to be changed here too.
QString HelpText() {
    RenameSettings defaults;
    // The same call that ParseCommandLine starts from, so the defaults printed are those of a run
    // without --target.
    SetDefaultConfig(defaults);
    // A reference into defaults, which must stay alive while the text is built.
    const CharSet& set = defaults.GoodCharSet();
    QString out = QStringLiteral("Usage: dorvane-cli [options] FOLDER\n");
    out += Wrapped(QStringLiteral(
        "Renames every file and folder below FOLDER so that each name fits a target file "
        "system, recording every rename in FOLDER/restore.ini; --restore gives the names "
        "back. An option not given keeps its default, shown with it: the values of \"Default "
        "Config\" in the window. --[no-]X stands for --X and --no-X; of two options that "
        "contradict, the later one wins. Exit "
        "status: 0 done, 1 a failure, 2 a usage error, 3 names to change (--check), 130 and "
        "143 stopped by SIGINT and SIGTERM, 141 when stdout was closed, every rename made "
        "recorded."));
    out += QStringLiteral("\nWhat to change:\n");
    AddEntry(out, QStringLiteral("-t, --target <NAME>"),
             QStringLiteral("Take a target file system's options first; options after it "
                            "change them: ") +
                 TargetChoices(QStringLiteral("|")) + QStringLiteral(" (default: ") +
                 QString::fromUtf16(PresetOf(defaults.Target).CliName) + QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--apply <WHICH>"),
             QStringLiteral("Which entries: ") + Choices(kApply) + QStringLiteral(" (default: ") +
                 ChoiceOf(kApply, defaults.AffectedFiles) + QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--case <MODE>"),
             QStringLiteral("Capitalisation: ") + Choices(kCase) +
                 QStringLiteral("; title is InitCaps that keeps ABBA, McCartney, II, 21st "
                                "(default: ") +
                 ChoiceOf(kCase, defaults.ChangeCase) + QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--include <LIST>"),
             QStringLiteral("Allow only these characters (default: ") + set.OnlyIncludeChars +
                 QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--exclude <LIST>"),
             QStringLiteral("Remove these characters instead, the later of the two in force "
                            "(default list: ") +
                 set.ExcludeChars + QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--ranges"),
             QStringLiteral("LISTs are codes and ranges: \"48-57;65-90;\" (default)."));
    AddEntry(out, QStringLiteral("--literal"),
             QStringLiteral("LISTs are the characters themselves."));
    AddEntry(out, QStringLiteral("--[no-]ignore-case"),
             QStringLiteral("LISTs ignore letter case (default: ") + OnOff(set.IgnoreCase) +
                 QStringLiteral(")."));
    AddFlags(out, Group::Change, defaults);

    out += QStringLiteral("\nHow to fit:\n");
    AddEntry(out, QStringLiteral("-l, --max-length <N>"),
             QStringLiteral("Longest name, 0-9999; 0: no limit (default: ") +
                 QString::number(defaults.MaxLengthOfFileName) + QStringLiteral(")."));
    AddEntry(out, QStringLiteral("--max-path <N>"),
             QStringLiteral("Longest path below FOLDER; 0: no limit (default: ") +
                 QString::number(defaults.MaxPathLength) + QStringLiteral(")."));
    AddFlags(out, Group::Fit, defaults);

    out += QStringLiteral("\nWhat to run:\n");
    AddEntry(out, QStringLiteral("-n, --dry-run"),
             QStringLiteral("Touch nothing: print what the run would do."));
    AddEntry(out, QStringLiteral("--check"),
             QStringLiteral("Touch nothing: print the names that would change; exit 0 when "
                            "every name fits, 3 when not."));
    AddEntry(out, QStringLiteral("--restore"),
             QStringLiteral("Give the names in FOLDER/restore.ini back."));
    AddEntry(out, QStringLiteral("--copy-to <DEST>"),
             QStringLiteral("Copy FOLDER into DEST with fitted names instead, and keep DEST in "
                            "sync on later runs; FOLDER is only read."));
    AddEntry(out, QStringLiteral("--delete"),
             QStringLiteral("With --copy-to: remove the copies whose source is gone, never an "
                            "entry the map on DEST does not list."));
    AddEntry(out, QStringLiteral("-v, --verbose"),
             QStringLiteral("Print each rename made, each name that does not fit."));
    AddEntry(out, QStringLiteral("--json"),
             QStringLiteral("Print -n, --check, -v and --copy-to lines as JSON, counts "
                            "last."));
    AddEntry(out, QStringLiteral("-q, --quiet"),
             QStringLiteral("Show no progress and no summary."));
    AddEntry(out, QStringLiteral("--progress"),
             QStringLiteral("Show progress on any stderr, even with -q."));
    AddEntry(out, QStringLiteral("-h, --help"), QStringLiteral("Show this help and exit."));
    AddEntry(out, QStringLiteral("--version"), QStringLiteral("Show the version and exit."));

    out += QStringLiteral("\nArguments:\n");
    AddEntry(out, QStringLiteral("FOLDER"),
             QStringLiteral("The folder to work on; \"/\" is refused."));
    return out;
}

// Fills settings and returns what to do. Later steps build on earlier ones: defaults, target
// preset, single options, character lists, the comparison with the preset, then the combinations
// that are refused. A parse error, --help and --version return before settings is touched, but a
// later usage error leaves it partly changed, so What must be looked at before settings is used.
CliRequest ParseCommandLine(const QStringList& args, RenameSettings& settings) {
    CliRequest request;
    // Returns a copy of the request, so that each check can end with one return statement. The
    // first problem found is the only one reported.
    auto usage = [&](const QString& message) {
        request.What = CliRequest::Action::UsageError;
        request.Error = message;
        return request;
    };

    QCommandLineParser parser;
    // Short options may be given together (-nv), as in most tools.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // A value name is what makes Qt expect a value after the option; without one it is a plain
    // switch. The description stays empty because HelpText writes the help, not Qt.
    const auto named = [](std::initializer_list<const char16_t*> names,
                          const QString& value = QString()) {
        QStringList list;
        for (const char16_t* name : names)
            list << QString::fromUtf16(name);
        return QCommandLineOption(list, QString(), value);
    };
    const QCommandLineOption help = named({u"h", u"help"});
    const QCommandLineOption version = named({u"version"});
    const QCommandLineOption target = named({u"t", u"target"}, QStringLiteral("NAME"));
    const QCommandLineOption maxLength = named({u"l", u"max-length"}, QStringLiteral("N"));
    const QCommandLineOption maxPath = named({u"max-path"}, QStringLiteral("N"));
    const QCommandLineOption apply = named({u"apply"}, QStringLiteral("WHICH"));
    const QCommandLineOption caseOption = named({u"case"}, QStringLiteral("MODE"));
    const QCommandLineOption include = named({u"include"}, QStringLiteral("LIST"));
    const QCommandLineOption exclude = named({u"exclude"}, QStringLiteral("LIST"));
    const QCommandLineOption ranges = named({u"ranges"});
    const QCommandLineOption literal = named({u"literal"});
    const QCommandLineOption ignoreCase = named({u"ignore-case"});
    const QCommandLineOption noIgnoreCase = named({u"no-ignore-case"});
    const QCommandLineOption restore = named({u"restore"});
    const QCommandLineOption dryRun = named({u"n", u"dry-run"});
    const QCommandLineOption check = named({u"check"});
    const QCommandLineOption verbose = named({u"v", u"verbose"});
    const QCommandLineOption json = named({u"json"});
    const QCommandLineOption quiet = named({u"q", u"quiet"});
    const QCommandLineOption progress = named({u"progress"});
    const QCommandLineOption copyTo = named({u"copy-to"}, QStringLiteral("DEST"));
    const QCommandLineOption deleteGone = named({u"delete"});
    // An option that is created above but not added to the parser would be rejected as unknown by
    // parse.
    for (const auto& option :
         {help,    version, target,  maxLength, maxPath,    apply,        caseOption,
          include, exclude, ranges,  literal,   ignoreCase, noIgnoreCase, restore,
          dryRun,  check,   verbose, json,      quiet,      progress})
        parser.addOption(option);
    parser.addOption(copyTo);
    parser.addOption(deleteGone);
    // Qt has no notion of a negated switch, so both spellings are registered as unrelated options
    // and LastIndex settles which one counts.
    for (const FlagOption& flag : kFlags) {
        parser.addOption(QCommandLineOption(QString::fromUtf16(flag.on)));
        parser.addOption(QCommandLineOption(QString::fromUtf16(flag.off)));
    }

    // Unlike process, parse hands an error back instead of ending the program. It skips the first
    // element of args, which has to be the program name.
    if (!parser.parse(args))
        return usage(parser.errorText());
    // Asked before any value is checked, so --help works beside a wrong --target value. An unknown
    // option has already failed in parse, though.
    if (parser.isSet(help)) {
        request.What = CliRequest::Action::Help;
        return request;
    }
    if (parser.isSet(version)) {
        request.What = CliRequest::Action::Version;
        return request;
    }

    SetDefaultConfig(settings);
    // The target's values come first; every option given after that changes one of them.
    if (parser.isSet(target)) {
        // When an option is repeated, value gives the last one, which matches the rule that the
        // later option wins.
        const int kind = TargetOfCliName(parser.value(target));
        if (kind < 0)
            return usage(QStringLiteral("--target: '") + parser.value(target) +
                         QStringLiteral("' is not one of ") + TargetChoices(QStringLiteral(", ")));
        ApplyTargetPreset(settings, static_cast<qint16>(kind));
    }
    if (parser.isSet(maxLength)) {
        const int value = ReadCount(parser.value(maxLength));
        if (value < 0)
            return usage(QStringLiteral("--max-length: '") + parser.value(maxLength) +
                         QStringLiteral("' is not a whole number from 0 to 9999"));
        settings.MaxLengthOfFileName = static_cast<qint16>(value);
    }
    if (parser.isSet(maxPath)) {
        const int value = ReadCount(parser.value(maxPath));
        if (value < 0)
            return usage(QStringLiteral("--max-path: '") + parser.value(maxPath) +
                         QStringLiteral("' is not a whole number from 0 to 9999"));
        settings.MaxPathLength = static_cast<qint16>(value);
    }
    if (parser.isSet(apply)) {
        const auto it = kApply.find(parser.value(apply));
        if (it == kApply.end())
            return usage(QStringLiteral("--apply: '") + parser.value(apply) +
                         QStringLiteral("' is not one of ") + Choices(kApply));
        settings.AffectedFiles = it->second;
    }
    if (parser.isSet(caseOption)) {
        const auto it = kCase.find(parser.value(caseOption));
        if (it == kCase.end())
            return usage(QStringLiteral("--case: '") + parser.value(caseOption) +
                         QStringLiteral("' is not one of ") + Choices(kCase));
        settings.ChangeCase = it->second;
    }
    for (const FlagOption& flag : kFlags) {
        const QString on = QString::fromUtf16(flag.on);
        const QString off = QString::fromUtf16(flag.off);
        // Without this test a switch that was not given would compare -1 with -1 and be turned
        // off, losing the default or the target's value. With "--tidy-cuts --no-tidy-cuts" the
        // positions are 1 and 2, so the field becomes 0; with --tidy-cuts alone they are 1 and -1,
        // and it becomes 1.
        if (parser.isSet(on) || parser.isSet(off))
            settings.*flag.field = LastIndex(args, on) > LastIndex(args, off) ? 1 : 0;
    }
    // Not a row of kFlags because it has no opposite: the option can only turn restoring on.
    if (parser.isSet(restore))
        settings.RestoreFileNames = 1;

    // The character set: lists given in the form --ranges/--literal names; the list not given
    // keeps its default, brought into that form.
    CharSet& set = settings.GoodCharSet();
    // Has to come before the lists are handled, since both RangesToChars and takeList fold letters
    // according to IgnoreCase.
    if (parser.isSet(ignoreCase) || parser.isSet(noIgnoreCase))
        set.IgnoreCase = LastIndex(args, QStringLiteral("ignore-case")) >
                                 LastIndex(args, QStringLiteral("no-ignore-case"))
                             ? 1
                             : 0;
    // Ranges are the form unless --literal was given and no --ranges follows it.
    const bool literalForm = parser.isSet(literal) && LastIndex(args, QStringLiteral("literal")) >
                                                          LastIndex(args, QStringLiteral("ranges"));
    // Converts both default lists before takeList stores the user's text over them. The other way
    // round, literal characters just given would be read as ranges and mostly be lost.
    if (literalForm)
        RangesToChars(set);
    // Stores the value before judging it, so that the error message can quote it from the set. In
    // range form a list that yields no character is refused even when its numbers are readable:
    // "10;" names only a control code and "300;" lies above 255. An empty list passes here and is
    // judged below, once it is known which list is in force.
    auto takeList = [&](const QCommandLineOption& option, QString& list) -> bool {
        if (!parser.isSet(option))
            return true;
        list = parser.value(option);
        return literalForm || AsciiRangesToChars(list, set.IgnoreCase).size() > 0 || list.isEmpty();
    };
    if (!takeList(include, set.OnlyIncludeChars))
        return usage(
            QStringLiteral("--include: '") + set.OnlyIncludeChars +
            QStringLiteral("' cannot be read as character codes and ranges (e.g. 48-57;65-90;)"));
    if (!takeList(exclude, set.ExcludeChars))
        return usage(QStringLiteral("--exclude: '") + set.ExcludeChars +
                     QStringLiteral("' cannot be read as character codes and ranges (e.g. 44;)"));
    // If neither list was given, the default or the target decides which one is in force;
    // comparing two absent options would always pick the exclude list.
    if (parser.isSet(include) || parser.isSet(exclude))
        set.OnlyInclude =
            LastIndex(args, QStringLiteral("include")) > LastIndex(args, QStringLiteral("exclude"));
    const QString& inForce = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    // Only the list in force has to hold something. "--include= --exclude=44;" is accepted,
    // because the later --exclude makes the empty include list irrelevant.
    if (inForce.isEmpty())
        return usage(set.OnlyInclude ? QStringLiteral("--include: the list is empty")
                                     : QStringLiteral("--exclude: the list is empty"));
    // An option that changed a value of the target leaves a custom setting.
    if (!MatchesTargetPreset(settings, settings.Target))
        settings.Target = Custom;

    // These switches are passed on as given. --quiet together with --verbose is not refused here,
    // so the code that reads the request has to settle such pairs.
    request.DryRun = parser.isSet(dryRun);
    request.Check = parser.isSet(check);
    request.Verbose = parser.isSet(verbose);
    request.Json = parser.isSet(json);
    request.Quiet = parser.isSet(quiet);
    request.ForceProgress = parser.isSet(progress);
    if (request.Check && settings.RestoreFileNames)
        return usage(QStringLiteral("--check asks whether names fit; it cannot be given with "
                                    "--restore"));
    // Empty when the option is absent. That is why an explicitly empty DEST is refused below: the
    // request could not tell it from no --copy-to at all.
    request.CopyTo = parser.value(copyTo);
    request.Delete = parser.isSet(deleteGone);
    // Read from the option and not from settings.Target, which has become Custom by now if another
    // option changed one of the preset's values.
    request.FatTarget = parser.isSet(target) && TargetOfCliName(parser.value(target)) == Fat;
    if (request.Delete && !parser.isSet(copyTo))
        return usage(QStringLiteral("--delete needs --copy-to"));
    // --check with --restore has already been refused above, so exactly one of the two conflicts
    // with --copy-to here and the message can name it.
    if (parser.isSet(copyTo) && (settings.RestoreFileNames || request.Check))
        return usage(
            QStringLiteral("--copy-to cannot be given with ") +
            (settings.RestoreFileNames ? QStringLiteral("--restore") : QStringLiteral("--check")));
    if (parser.isSet(copyTo) && parser.value(copyTo).isEmpty())
        return usage(QStringLiteral("--copy-to: no DEST given"));

    const QStringList positional = parser.positionalArguments();
    // Arguments after a bare "--" count too, so a folder whose name begins with "-" can be given
    // that way. Only the number of arguments is checked; the folder itself is not looked at here.
    if (positional.size() != 1)
        return usage(positional.isEmpty() ? QStringLiteral("no FOLDER given")
                                          : QStringLiteral("give exactly one FOLDER"));
    request.Folder = positional.front();
    return request;
}
