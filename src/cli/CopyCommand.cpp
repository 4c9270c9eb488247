// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CopyCommand.h"
#include "cli/CliOutput.h"
#include "cli/Ticker.h"
#include "copy/CopyOptions.h"
#include "copy/CopyRun.h"
#include "platform/LinuxFileSystem.h"
#include "platform/TextEscapes.h"
#include "settings/RenameSettings.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <csignal>
#include <cstdio>

namespace {

// The bytes are written by length and not as a format, so a % in a file name comes out as it is.
// The newline is added here; callers pass text without one.
void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

// Callers put what follows the noun into both forms, as in "file " and "files ", because a verb or
// another count comes next.
QString Count(qint64 n, const char* one, const char* many) {
    return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? one : many);
}

// A failure without a path loses the colon as well. A path goes through EscapeField(), as those of
// the skipped entries do.
void PrintFailure(const Failure& failure) {
    Print(stderr, QStringLiteral("dorvane-cli: ") + QString::number(failure.Number) + u' ' +
                      failure.Text +
                      (failure.Path.isEmpty() ? QString()
                                              : QStringLiteral(": ") + EscapeField(failure.Path)));
}

// The entries left out are named on stderr, and with --json listed on stdout too; the counts
// in words go to stderr, so that stdout holds the entries' lines alone.
void PrintSummary(const CopyOutcome& o, bool dry, bool quiet, CliOutput& output) {
    const QString would = dry ? QStringLiteral("would be ") : QString();
    // The lists come before the quiet test: quiet drops the counts in words, not the names of the
    // entries left out.
    for (const PlanSkip& skip : o.LeftOut.Unreadable)
        Print(stderr, QStringLiteral("dorvane-cli: skipped ") + EscapeField(skip.Path) +
                          QStringLiteral(": ") + skip.Why);
    for (const QString& path : o.LeftOut.TooLarge)
        Print(stderr, QStringLiteral("dorvane-cli: skipped ") + EscapeField(path) +
                          QStringLiteral(": larger than the target takes"));
    for (const PlanSkip& skip : o.LeftOut.InTheWay)
        Print(stderr, QStringLiteral("dorvane-cli: left ") + EscapeField(skip.Path) +
                          QStringLiteral(": ") + skip.Why);
    output.CopyLeftOut(o);
    if (quiet)
        return;
    FILE* const to = stderr;
    // The same text serves both kinds of run, with "would be " slotted in before the verb: "2
    // files copied (10 bytes)" or "2 files would be copied (10 bytes)".
    Print(to, Count(o.Copied, "file ", "files ") + would + QStringLiteral("copied (") +
                  QString::number(o.BytesCopied) + QStringLiteral(" bytes), ") +
                  QString::number(o.Updated) + u' ' + would + QStringLiteral("updated, ") +
                  QString::number(o.Deleted) + u' ' + would + QStringLiteral("deleted, ") +
                  QString::number(o.Kept) + QStringLiteral(" unchanged, ") +
                  Count(o.FoldersMade, "folder ", "folders ") + would + QStringLiteral("made"));
    // Skipped is the sum of two lists: 2 unreadable and 1 too large give "3 skipped (2 unreadable,
    // 1 too large for the target)". Entries in the way are counted apart. Links, specials and
    // hidden entries are told here as numbers, with no line for each above.
    Print(to, QString::number(o.LeftOut.InTheWay.size()) +
                  QStringLiteral(" left because an entry on the destination was in the way; ") +
                  QString::number(o.LeftOut.Unreadable.size() + o.LeftOut.TooLarge.size()) +
                  QStringLiteral(" skipped (") + QString::number(o.LeftOut.Unreadable.size()) +
                  QStringLiteral(" unreadable, ") + QString::number(o.LeftOut.TooLarge.size()) +
                  QStringLiteral(" too large for the target); not copied: ") +
                  Count(o.LeftOut.Links, "symbolic link, ", "symbolic links, ") +
                  QString::number(o.LeftOut.Specials) +
                  QStringLiteral(" devices, sockets or FIFOs, ") +
                  Count(o.LeftOut.Hidden, "hidden entry", "hidden entries"));
    if (o.LeftoversRemoved > 0)
        Print(to, Count(o.LeftoversRemoved, "temporary file", "temporary files") +
                      QStringLiteral(" of an earlier run removed"));
}

// Decimal megabytes of a million bytes, to one place: 2,500,000 bytes read "2.5 MB".
QString Megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// One line on the terminal, written afresh twice a second while the copy goes: files and
// bytes done, the rate, the time left. Only where standard error is a terminal.
class ProgressLine {
public:
    // progress is held by reference and read on each tick, so it must outlive this object. Without
    // a terminal the ticker is not started, and a log file gets no control sequences.
    explicit ProgressLine(const CopyProgress& progress) : m_progress(progress) {
        if (::isatty(STDERR_FILENO))
            m_ticker.Start(std::chrono::milliseconds(500), [this] { Show(); });
    }
    // The ticker is stopped before the line is erased, since a later tick would write it again.
    // Nothing is erased unless Stop() answers true.
    ~ProgressLine() {
        if (m_ticker.Stop())
            std::fputs("\r\033[K", stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void Show() {
        const qint64 total = m_progress.BytesTotal.load();
        // Until the number of files is set there is nothing to measure against, so no line is
        // shown; a copy without files shows none at all.
        if (m_progress.FilesTotal.load() == 0)
            return;
        const qint64 done = m_progress.BytesDone.load();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        // An average since this object was made, not the speed of the moment, so time spent before
        // the first byte lowers it. The test avoids a division by zero.
        const double rate = seconds > 0 ? double(done) / seconds : 0;
        // With 300 MB to go at 20 MB/s this is 15, shown as "0:15 left". While no byte is done the
        // rate is 0, and -1 makes the line leave the time off.
        const qint64 left = rate > 0 ? qint64(double(total - done) / rate) : -1;
        // Return and erase go out with the text in one string, so a shorter line leaves no tail of
        // a longer one.
        QString line = QStringLiteral("\r\033[K") + QString::number(m_progress.FilesDone.load()) +
                       u'/' + QString::number(m_progress.FilesTotal.load()) +
                       QStringLiteral(" files, ") + Megabytes(done) + QStringLiteral(" of ") +
                       Megabytes(total) + QStringLiteral(", ") + Megabytes(qint64(rate)) +
                       QStringLiteral("/s");
        if (left >= 0)
            line += QStringLiteral(", ") + QString::number(left / 60) + u':' +
                    QString::number(left % 60).rightJustified(2, u'0') + QStringLiteral(" left");
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }

    const CopyProgress& m_progress;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    // Declared last and so destroyed first, before the members its callback reads.
    Ticker m_ticker;
};

} // namespace

// Checks the destination, runs the copy with hooks for stopping, listing and progress, then turns
// the outcome into messages and an exit status: 0 for a full copy, 1 for a failure or skipped
// entries, 2 for a destination inside the source, 128 plus the signal for a stop.
int RunCopyCommand(const RenameSettings& settings, const CopyOptions& given, bool verbose,
                   bool quiet, bool json, const std::function<int()>& stopSignal) {
    CopyOptions options = given;
    const QFileInfo destInfo(options.Dest);
    // The destination is not made here: it must already be a folder or a link to one.
    if (!destInfo.isDir()) {
        Print(stderr, QStringLiteral("dorvane-cli: ") +
                          QString::number(FailureNumber::PathNotFound) +
                          QStringLiteral(" Path not found: ") + options.Dest);
        return 1;
    }
    // Absolute and tidied, but links in the path stay as given; the canonical forms below serve
    // the comparison alone.
    options.Dest = QDir::cleanPath(destInfo.absoluteFilePath());
    const QString realSource = QFileInfo(settings.Path).canonicalFilePath();
    const QString realDest = destInfo.canonicalFilePath();
    // Canonical paths see through links, so a link that leads back into the source is refused too.
    // The added slash keeps neighbours apart: with /data/a as source, /data/a/b is refused and
    // /data/ab is not.
    if (realDest == realSource || realDest.startsWith(realSource + u'/')) {
        Print(stderr, QStringLiteral("dorvane-cli: --copy-to: DEST lies in FOLDER; give a "
                                     "folder outside the one copied"));
        Print(stderr, QStringLiteral("Try 'dorvane-cli --help' for more information."));
        return 2;
    }

    LinuxFileSystem disk;
    CopyRun run(settings, options, disk);
    CopyHooks hooks;
    // The run learns only that it should stop; which signal it was is asked again after the run.
    hooks.StopRequested = [&stopSignal] { return stopSignal() != 0; };
    CliOutput output(json);
    // Where entries are listed one by one, the progress line below is left out, so the two do not
    // mix on the terminal.
    if (options.DryRun || verbose)
        hooks.Told = [&output](const QString& what, const QString& source, const QString& dest) {
            output.CopyTold(what, source, dest);
        };
    CopyProgress progress;
    hooks.Progress = &progress;
    // The lambda bounds the life of the progress line: it is destroyed as Run() returns, so the
    // line is erased before the messages below are written.
    const CopyOutcome outcome = [&] {
        const std::unique_ptr<ProgressLine> line =
            options.DryRun || verbose || quiet ? nullptr : std::make_unique<ProgressLine>(progress);
        return run.Run(hooks);
    }();
    if (!outcome.MapProblem.isEmpty())
        Print(stderr, QStringLiteral("dorvane-cli: ") + outcome.MapProblem +
                          QStringLiteral("; every entry on the destination is taken as the "
                                         "user's own and left as it is"));
    // With --json the counts are the last line, however the copy ended.
    const auto counted = [&](int status, bool stopped = false) {
        QJsonObject counts = CopyCounts(outcome, options.DryRun);
        if (stopped)
            counts.insert(QStringLiteral("stopped"), true);
        output.Counts(counts);
        return status;
    };
    switch (outcome.Result) {
    case CopyOutcome::Kind::NoRoom:
        // A dry run still has a plan to show before the shortage is told; a real run has copied
        // nothing to sum up.
        if (options.DryRun)
            PrintSummary(outcome, true, quiet, output);
        Print(stderr, QStringLiteral("dorvane-cli: ") + QString::number(FailureNumber::DiskFull) +
                          QStringLiteral(" Disk full: the copy needs ") +
                          QString::number(outcome.BytesNeeded) + QStringLiteral(" bytes, ") +
                          options.Dest + QStringLiteral(" has ") +
                          QString::number(outcome.BytesFree) +
                          QStringLiteral(" bytes free; nothing was copied"));
        return counted(1);
    case CopyOutcome::Kind::Failed:
        PrintSummary(outcome, options.DryRun, quiet, output);
        // The error may be absent; the closing line is written either way.
        if (outcome.Error)
            PrintFailure(*outcome.Error);
        Print(stderr, QStringLiteral("dorvane-cli: the copy did not end; every file copied "
                                     "is complete and recorded, no partial file is left"));
        return counted(1);
    case CopyOutcome::Kind::Stopped: {
        PrintSummary(outcome, options.DryRun, quiet, output);
        // Should no signal be noted, both the message and the status fall back to SIGTERM, giving
        // 143.
        const int signal = stopSignal();
        Print(stderr, QStringLiteral("dorvane-cli: stopped by ") +
                          (signal == SIGINT    ? QStringLiteral("SIGINT")
                           : signal == SIGPIPE ? QStringLiteral("SIGPIPE (its output was closed)")
                                               : QStringLiteral("SIGTERM")) +
                          QStringLiteral("; every file copied is complete and recorded"));
        return counted(128 + (signal > 0 ? signal : SIGTERM));
    }
    case CopyOutcome::Kind::Done:
        break;
    }
    PrintSummary(outcome, options.DryRun, quiet, output);
    if (!options.DryRun && !quiet)
        Print(stderr, QStringLiteral("copy complete: everything is written to ") + options.Dest);
    // A signal that came too late to stop the copy still sets the status, 130 for SIGINT, and wins
    // over the 1 for skipped entries. The outcome is Done here, so "stopped" is added to the
    // counts explicitly.
    if (stopSignal() != 0)
        return counted(128 + stopSignal(), true);
    // A copy that left something out ends with 1 although the run itself came to its end, so a
    // script notices the gap.
    return counted(outcome.SomethingSkipped() ? 1 : 0);
}
