// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli: one rename run or one restore run over a folder, from scripts and terminals.
// The same settings record, defaults, run driver and restore file as the window program.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "cli/CopyCommand.h"
#include "copy/CopyOptions.h"
#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "logs/FindRestoreIni.h"
#include "logs/Journal.h"
#include "platform/AppendOnlyFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "platform/PlannedFileSystem.h"
#include "run/RunDriver.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// --check: the run would change some names.
constexpr int kExitWouldChange = 3;

// The signal that asked the run to stop, 0 while none has. Set by the handler, which does
// nothing else: the run looks at it before every entry and ends there, recording its renames.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void StopOnSignal(int signal) {
    g_stopSignal = signal;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away (`dorvane-cli -v FOLDER | head`) ends the run the same way,
    // rather than killing it between two renames.
    sigaction(SIGPIPE, &action, nullptr);
}

QString SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGPIPE:
        return QStringLiteral("SIGPIPE (its output was closed)");
    default:
        return QStringLiteral("SIGTERM");
    }
}

void PrintText(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int UsageError(const QString& message) {
    PrintText(stderr, QStringLiteral("dorvane-cli: ") + message +
                          QStringLiteral("\nTry 'dorvane-cli --help' for more information.\n"));
    return kExitUsage;
}

// n and the noun, "1 entry" and "2 entries".
QString Count(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

QString Entries(qint64 n) {
    return Count(n, QStringLiteral("entry"), QStringLiteral("entries"));
}

// The dry run's plan, which a real run's files that could not be written do not end: the
// plan goes on, so that it lists all the run would do, and the first such file is told after.
class DryRunPlan : public PlannedFileSystem {
public:
    using PlannedFileSystem::PlannedFileSystem;
    void CheckWritable(const QString& path) override {
        try {
            PlannedFileSystem::CheckWritable(path);
        } catch (const Failure& failure) {
            if (!Unwritable)
                Unwritable = failure;
        }
    }
    std::optional<Failure> Unwritable;
};

// FOLDER as a user gave it, checked: "" when it is a folder, the message otherwise.
QString FolderProblem(const QString& folder) {
    struct stat st {};
    if (::stat(EncodeName(folder).constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return QStringLiteral("no such folder: ") + folder;
        if (err == ENOTDIR)
            return QStringLiteral("not a folder: ") + folder +
                   QStringLiteral(" (a part of the path is a file)");
        if (err == EACCES)
            return QStringLiteral("permission denied: cannot reach ") + folder;
        return QString::fromLocal8Bit(std::strerror(err)) + QStringLiteral(": ") + folder;
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder: ") + folder;
    return QString();
}

// The message and exit status of a run that a signal stopped: 128 + the signal.
int Stopped(CliOutput& output, bool restore, int done, const RenameSettings& settings) {
    const int signal = int(g_stopSignal);
    output.Message(QStringLiteral("dorvane-cli: stopped by ") + SignalName(signal) +
                   QStringLiteral(" after ") +
                   (restore ? Count(done, QStringLiteral("restore"), QStringLiteral("restores"))
                            : Count(done, QStringLiteral("rename"), QStringLiteral("renames"))) +
                   QStringLiteral("; every one made is recorded in ") +
                   (settings.RestoreIniFileName.isEmpty() ? QStringLiteral("the restore file")
                                                          : settings.RestoreIniFileName));
    return 128 + (signal > 0 ? signal : SIGTERM);
}

// Help, the version and a command line in error are answered without a run: the exit status
// then, nothing when a run is asked for.
std::optional<int> AnsweredAlone(const CliRequest& request) {
    switch (request.What) {
    case CliRequest::Action::UsageError:
        return UsageError(request.Error);
    case CliRequest::Action::Help:
        PrintText(stdout, HelpText());
        return kExitOk;
    case CliRequest::Action::Version:
        PrintText(stdout,
                  QStringLiteral("dorvane-cli ") + QCoreApplication::applicationVersion() + u'\n');
        return kExitOk;
    case CliRequest::Action::Run:
        break;
    }
    return std::nullopt;
}

// Sets the folder the run works on from FOLDER; the exit status when it cannot be worked on.
std::optional<int> ChooseFolder(const CliRequest& request, RenameSettings& settings,
                                CliOutput& output) {
    if (const QString problem = FolderProblem(request.Folder); !problem.isEmpty()) {
        output.Message(QStringLiteral("dorvane-cli: ") + problem);
        return kExitFailure;
    }
    const QFileInfo folderInfo(request.Folder);
    settings.Path = QDir::cleanPath(folderInfo.absoluteFilePath());
    settings.Drive = settings.Path;
    if (IsSystemRoot(settings.Path) || IsSystemRoot(folderInfo.canonicalFilePath()))
        return UsageError(QStringLiteral("FOLDER is the system's root \"/\", which is never "
                                         "renamed or restored: give a folder below it"));
    return std::nullopt;
}

int CopyTree(const CliRequest& request, const RenameSettings& settings) {
    CopyOptions copy;
    copy.Dest = request.CopyTo;
    copy.Delete = request.Delete;
    copy.DryRun = request.DryRun;
    copy.MaxFileSize = request.FatTarget ? kFatMaxFileSize : 0;
    CatchStopSignals();
    return RunCopyCommand(settings, copy, request.Verbose, request.Quiet, request.Json,
                          [] { return int(g_stopSignal); });
}

// What a rename or restore run leaves for its report.
struct RunReport {
    RunReport(const CliRequest& request, const RenameSettings& settings, CliOutput& output)
        : Request(request), Settings(settings), Output(output) {}

    const CliRequest& Request;
    const RenameSettings& Settings;
    CliOutput& Output;
    RunOutcome Outcome;
    EntryTally Tally;
    ErrorCollection RestoreErrors;
    // Asked before the run: a restore run ends by loading "Default Config" into the settings.
    bool Restore = false;
    // --check plans the run as the dry run does; the exit status tells whether it renames.
    bool Dry = false;
    // Whether every rename is listed, and whether the summary lines are written.
    bool ListEach = false;
    bool Summary = false;
    // What a real run could not write, told once the plan is listed.
    std::optional<QString> Unwritable;
};

// Makes the run the request asks for, through the run driver as the window does.
void MakeRun(RunReport& report, RenameSettings& settings) {
    const CliRequest& request = report.Request;
    CliOutput& output = report.Output;
    LinuxFileSystem disk;
    DryRunPlan planned(disk);
    report.Dry = request.DryRun || request.Check;
    FileSystem& files = report.Dry ? static_cast<FileSystem&>(planned) : disk;
    settings.RestoreIniFileName = FindRestoreIni(files, settings.Path);

    FolderHost host(settings.Path);
    CharSetSnapshot savedCharSet;
    RunDriver driver(settings, files, savedCharSet, host);
    // A dry run renames nothing, so it keeps no journal and leaves one found for a real run.
    driver.Journaled = !report.Dry;
    bool journalLeft = false;
    try {
        journalLeft = report.Dry && AppendOnlyFile::ReadWhole(Journal::PathIn(settings.Path));
    } catch (const Failure&) {
        // Not a journal that could be read: the real run says why.
    }
    report.Summary = !request.Quiet;
    if (journalLeft && report.Summary)
        output.Message(QStringLiteral("dorvane-cli: ") + Journal::PathIn(settings.Path) +
                       QStringLiteral(" is left from a run that did not end normally; a real "
                                      "run adds its renames to the restore file first"));
    CatchStopSignals();
    driver.StopRequested = [] { return g_stopSignal != 0; };
    report.ListEach = report.Dry || request.Verbose;
    driver.Renamed = [&](const QString& from, const QString& to) {
        report.Tally.Renamed(from, to);
        if (report.ListEach)
            output.Renamed(from, to);
    };
    driver.Restored = [&](const QString& from, const QString& to, bool ok) {
        if (!ok)
            return;
        report.Tally.Renamed(from, to);
        if (report.ListEach)
            output.Renamed(from, to);
    };

    RunProgress progress;
    std::unique_ptr<CliProgress> progressLine;
    if (request.ForceProgress || (!request.Quiet && ::isatty(STDERR_FILENO))) {
        driver.Progress = &progress;
        progressLine = std::make_unique<CliProgress>(progress, output, settings.Path);
        progressLine->Start();
    }
    report.Restore = settings.RestoreFileNames != 0;
    report.Outcome = driver.Button1_Click();
    if (progressLine)
        progressLine->Stop();
    report.RestoreErrors = std::move(driver.RestoreErrors);
    if (planned.Unwritable && report.Outcome.Result != RunOutcome::Kind::Failed)
        report.Unwritable = FailureMessage(*planned.Unwritable, settings.Path, true);
}

// The counts of the run, for --json.
QJsonObject CountsOf(const RunReport& report) {
    const RunOutcome& outcome = report.Outcome;
    QJsonObject counts;
    if (report.Restore) {
        counts.insert(QStringLiteral("restored"), report.Tally.Entries());
        counts.insert(QStringLiteral("restores"), report.Tally.Renames());
        counts.insert(QStringLiteral("failed"), outcome.FailedRestoreCount);
    } else {
        counts.insert(QStringLiteral("renamed"), report.Tally.Entries());
        counts.insert(QStringLiteral("renames"), report.Tally.Renames());
        counts.insert(QStringLiteral("kept"), int(outcome.Names.KeptNoUsableName.size()));
        counts.insert(QStringLiteral("too_long"), int(outcome.Names.StillTooLong.size()));
        counts.insert(QStringLiteral("invalid"), int(outcome.Names.StillInvalid.size()));
    }
    counts.insert(QStringLiteral("dry_run"), report.Dry);
    return counts;
}

// The names the run could not make fit, listed where every rename is, and the summary.
void ReportRenamed(const RunReport& report, QJsonObject& counts) {
    const RunOutcome& outcome = report.Outcome;
    const EntryTally& tally = report.Tally;
    CliOutput& output = report.Output;
    const NameSummary& names = outcome.Names;
    if (report.ListEach) {
        for (const QString& path : names.KeptNoUsableName)
            output.Unfitted(QStringLiteral("kept"), path);
        for (const QString& path : names.StillTooLong)
            output.Unfitted(QStringLiteral("too long"), path);
        for (const QString& path : names.StillInvalid)
            output.Unfitted(QStringLiteral("invalid"), path);
        for (const QString& path : names.LeftAlone)
            output.Unfitted(QStringLiteral("left alone"), path);
    }
    if (!outcome.RestoreFileWritten.isEmpty())
        counts.insert(QStringLiteral("restore_file"), PathText(outcome.RestoreFileWritten));
    if (!report.Summary)
        return;
    if (!names.IsEmpty())
        output.Message(QString::number(names.KeptNoUsableName.size()) +
                       QStringLiteral(" kept because no usable name was found; ") +
                       QString::number(names.StillTooLong.size()) +
                       QStringLiteral(" still longer than the maximum; ") +
                       QString::number(names.StillInvalid.size()) +
                       QStringLiteral(" still invalid for the target"));
    if (!names.LeftAlone.isEmpty())
        output.Message(QString::number(names.LeftAlone.size()) +
                       QStringLiteral(" left alone: a file system or an operating system "
                                      "owns them"));
    if (tally.Renames() == 0) {
        output.Message(report.Request.Check && names.IsEmpty()
                           ? QStringLiteral("every name fits")
                           : QStringLiteral("nothing to rename"));
        return;
    }
    const QString would = report.Dry ? QStringLiteral("would be ") : QString();
    QString line = Entries(tally.Entries()) + u' ' + would + QStringLiteral("renamed");
    if (tally.Renames() != tally.Entries())
        line += QStringLiteral(" (") +
                Count(tally.Renames(), QStringLiteral("rename"), QStringLiteral("renames")) + u')';
    // A plan whose restore file a real run could not write says so below instead.
    if (!outcome.RestoreFileWritten.isEmpty() && !report.Unwritable)
        line += QStringLiteral("; restore file ") + would + QStringLiteral("written: ") +
                PathText(outcome.RestoreFileWritten);
    output.Message(line);
}

// The restores that failed, listed where every restore is, and the summary.
void ReportRestored(const RunReport& report, QJsonObject& counts) {
    const RunOutcome& outcome = report.Outcome;
    const EntryTally& tally = report.Tally;
    CliOutput& output = report.Output;
    if (report.ListEach) {
        for (qsizetype i = 1; i <= report.RestoreErrors.Count(); ++i) {
            const OriginalError& e = *report.RestoreErrors.Item(i);
            output.RestoreFailed(e.ErrorNumber, e.ErrorDesc, e.CurrentFileName, e.OriginalFileName);
        }
    }
    if (!outcome.ErrorLogWritten.isEmpty())
        counts.insert(QStringLiteral("error_log"), PathText(outcome.ErrorLogWritten));
    if (!report.Summary)
        return;
    const QString would = report.Dry ? QStringLiteral("would be ") : QString();
    output.Message(
        Entries(tally.Entries()) + u' ' + would + QStringLiteral("restored") +
        (tally.Renames() != tally.Entries()
             ? QStringLiteral(" (") +
                   Count(tally.Renames(), QStringLiteral("restore"), QStringLiteral("restores")) +
                   u')'
             : QString()) +
        QStringLiteral(", ") + QString::number(outcome.FailedRestoreCount) +
        QStringLiteral(" failed") +
        (outcome.FailedRestoreCount > 0
             ? QStringLiteral(" (listed in ") + QFileInfo(outcome.ErrorLogWritten).fileName() + u')'
             : QString()));
    if (outcome.FailedRestoreCount > 0)
        output.Message(
            Count(outcome.FailedRestoreCount, QStringLiteral("record"), QStringLiteral("records")) +
            u' ' + would + QStringLiteral("kept for a later restore in ") +
            PathText(report.Settings.RestoreIniFileName));
}

// Tells how the run ended; answers the exit status.
int Report(const RunReport& report) {
    const RunOutcome& outcome = report.Outcome;
    CliOutput& output = report.Output;
    const RenameSettings& settings = report.Settings;
    if (!outcome.RecoveryNote.isEmpty() && report.Summary)
        output.Message(outcome.RecoveryNote);
    if (!outcome.RecordsMovedFrom.isEmpty() && report.Summary)
        output.Message(QStringLiteral("the records were written for ") +
                       PathText(outcome.RecordsMovedFrom) +
                       QStringLiteral(" and are restored below ") + PathText(settings.Path));

    QJsonObject counts = CountsOf(report);
    // A signal that came while the run was ending still ends the program as asked.
    if (outcome.Result == RunOutcome::Kind::Stopped ||
        (g_stopSignal != 0 && outcome.Result != RunOutcome::Kind::Failed)) {
        counts.insert(QStringLiteral("stopped"), true);
        output.Counts(counts);
        return Stopped(output, report.Restore,
                       report.Restore ? outcome.RestoredCount : outcome.RenameCount, settings);
    }

    int status = kExitOk;
    switch (outcome.Result) {
    case RunOutcome::Kind::Stopped:
        break;
    case RunOutcome::Kind::Renamed:
        ReportRenamed(report, counts);
        break;
    case RunOutcome::Kind::Restored:
        ReportRestored(report, counts);
        break;
    case RunOutcome::Kind::NoRestoreFile:
        output.Message(QStringLiteral("dorvane-cli: ") + PathText(settings.Path) +
                       QStringLiteral(" holds no restore.ini: nothing to restore"));
        status = kExitFailure;
        break;
    case RunOutcome::Kind::Failed:
        counts.insert(QStringLiteral("failure"), outcome.Error->Number);
        output.Message(QStringLiteral("dorvane-cli: ") +
                       FailureMessage(*outcome.Error, settings.Path));
        status = kExitFailure;
        break;
    }
    // What a real run could not write is told once the plan is listed: the dry run fails as
    // the real one would, --check answers the question it was asked.
    if (report.Request.Check && status == kExitOk) {
        // A check touches nothing: a restore file it could not write is a note, not a failure.
        if (report.Unwritable && report.Summary)
            output.Message(QStringLiteral("dorvane-cli: note: ") + *report.Unwritable);
        // A name that does not fit and cannot be made to fails the check as well.
        status =
            report.Tally.Renames() > 0 || !outcome.Names.IsEmpty() ? kExitWouldChange : kExitOk;
    } else if (report.Unwritable && status == kExitOk) {
        output.Message(QStringLiteral("dorvane-cli: ") + *report.Unwritable);
        status = kExitFailure;
    }
    output.Counts(counts);
    return status;
}

} // namespace

// Whatever is thrown outside the run driver (which turns it into the run's outcome) ends the
// program with one message and the failure status, never with std::terminate.
int main(int argc, char** argv) try {
    QCoreApplication app(argc, argv);
    // The window program keeps no command line; this one has no window.
    QCoreApplication::setApplicationName(QStringLiteral("dorvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVANE_VERSION));

    RenameSettings settings;
    const CliRequest request = ParseCommandLine(QCoreApplication::arguments(), settings);
    if (const std::optional<int> status = AnsweredAlone(request))
        return *status;
    CliOutput output(request.Json);
    if (const std::optional<int> status = ChooseFolder(request, settings, output))
        return *status;
    if (!request.CopyTo.isEmpty())
        return CopyTree(request, settings);
    RunReport report(request, settings, output);
    MakeRun(report, settings);
    return Report(report);
} catch (...) {
    const Failure failure = CaughtFailure();
    PrintText(stderr, QStringLiteral("dorvane-cli: ") + FailureMessage(failure, QString()) + u'\n');
    return kExitFailure;
}
