// SPDX-License-Identifier: GPL-3.0-or-later
// dorvane-cli: one rename run or one restore run over a folder, from scripts and terminals.
// The same settings record, defaults, run driver and restore file as the window program.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliProgress.h"
#include "cli/CliReport.h"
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

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The signal that asked the run to stop, 0 while none has. Set by the handler, which does
// nothing else: the run looks at it before every entry and ends there, recording its renames.
volatile std::sig_atomic_t g_stopSignal = 0;

// The C linkage matches what sigaction expects of a handler. A second signal overwrites the first,
// so the latest one decides the message and the exit status.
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

void PrintText(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int UsageError(const QString& message) {
    PrintText(stderr, QStringLiteral("dorvane-cli: ") + message +
                          QStringLiteral("\nTry 'dorvane-cli --help' for more information.\n"));
    return kExitUsage;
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
    return Report(report, int(g_stopSignal));
} catch (...) {
    const Failure failure = CaughtFailure();
    PrintText(stderr, QStringLiteral("dorvane-cli: ") + FailureMessage(failure, QString()) + u'\n');
    return kExitFailure;
}
