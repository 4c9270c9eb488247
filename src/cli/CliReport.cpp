// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliReport.h"
#include "cli/CliOutput.h"
#include "settings/RenameSettings.h"

#include <QFileInfo>
#include <QJsonObject>

#include <csignal>

namespace {

// SIGINT and SIGPIPE are told apart and the rest is named SIGTERM, also 0, which arrives when a
// run counts as stopped but no signal was noted. For 0, Stopped() falls back to SIGTERM in its
// exit status as well, so message and status agree.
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

// n and the noun, "1 entry" and "2 entries".
QString Count(qint64 n, const QString& one, const QString& many) {
    // Just 1 takes the singular: 0 gives "0 entries".
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

QString Entries(qint64 n) {
    return Count(n, QStringLiteral("entry"), QStringLiteral("entries"));
}

// The message and exit status of a run that a signal stopped: 128 + the signal.
int Stopped(CliOutput& output, int signal, bool restore, int done, const RenameSettings& settings) {
    output.Message(QStringLiteral("dorvane-cli: stopped by ") + SignalName(signal) +
                   QStringLiteral(" after ") +
                   (restore ? Count(done, QStringLiteral("restore"), QStringLiteral("restores"))
                            : Count(done, QStringLiteral("rename"), QStringLiteral("renames"))) +
                   QStringLiteral("; every one made is recorded in ") +
                   (settings.RestoreIniFileName.isEmpty() ? QStringLiteral("the restore file")
                                                          : settings.RestoreIniFileName));
    // SIGINT is 2 on Linux and gives 130. A signal of 0 counts as SIGTERM, 15, and gives 143, so a
    // stopped run does not end with a bare 128.
    return 128 + (signal > 0 ? signal : SIGTERM);
}

// The counts of the run, for --json.
QJsonObject CountsOf(const RunReport& report) {
    const RunOutcome& outcome = report.Outcome;
    QJsonObject counts;
    // The keys depend on the kind of run: "failed" belongs to a restore, while "kept", "too_long"
    // and "invalid" belong to a rename. Entries and renames are counted apart because the two can
    // differ, which the summaries below test for.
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
    // A dry run fills the same keys, so this flag is what tells planned numbers from work done.
    counts.insert(QStringLiteral("dry_run"), report.Dry);
    return counts;
}

// The names the run could not make fit, listed where every rename is, and the summary.
void ReportRenamed(const RunReport& report, QJsonObject& counts) {
    const RunOutcome& outcome = report.Outcome;
    const EntryTally& tally = report.Tally;
    CliOutput& output = report.Output;
    const NameSummary& names = outcome.Names;
    // These lines depend on ListEach alone, so they appear even where the summary is off.
    // LeftAlone is listed here and has its own message below, but CountsOf() gives it no key.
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
    // The key goes in before the Summary test, so the counts name the restore file even when no
    // summary is wanted.
    if (!outcome.RestoreFileWritten.isEmpty())
        counts.insert(QStringLiteral("restore_file"), PathText(outcome.RestoreFileWritten));
    if (!report.Summary)
        return;
    // One line carries three counts, zeros included: two kept names alone still read "2 kept ...;
    // 0 still longer ...; 0 still invalid ...".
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
    // "every name fits" needs both a check and an empty name summary. A check with no renames but
    // a name that could not be made to fit says "nothing to rename", and Report() then still
    // answers kExitWouldChange.
    if (tally.Renames() == 0) {
        output.Message(report.Request.Check && names.IsEmpty()
                           ? QStringLiteral("every name fits")
                           : QStringLiteral("nothing to rename"));
        return;
    }
    const QString would = report.Dry ? QStringLiteral("would be ") : QString();
    QString line = Entries(tally.Entries()) + u' ' + would + QStringLiteral("renamed");
    // The bracket appears only when the numbers differ: 3 entries in 5 renames read "3 entries
    // renamed (5 renames)", 3 in 3 just "3 entries renamed".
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
        // Items are numbered from 1, so the loop includes Count() itself.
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
    // One message holds the whole result: 4 entries in 6 restores with 1 failure read "4 entries
    // restored (6 restores), 1 failed (listed in ...)". The log is given by its file name without
    // the folder, and only when something failed.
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

} // namespace

// The order matters to the reader of the output: notes on the records first, then the stopped
// case, which returns early, then the lines of the result, and after them what could not be
// written.
int Report(const RunReport& report, int stopSignal) {
    const RunOutcome& outcome = report.Outcome;
    CliOutput& output = report.Output;
    const RenameSettings& settings = report.Settings;
    if (!outcome.RecoveryNote.isEmpty() && report.Summary)
        output.Message(outcome.RecoveryNote);
    // The records can name another folder than the one now chosen; both are shown so that the user
    // sees where the restore acts.
    if (!outcome.RecordsMovedFrom.isEmpty() && report.Summary)
        output.Message(QStringLiteral("the records were written for ") +
                       PathText(outcome.RecordsMovedFrom) +
                       QStringLiteral(" and are restored below ") + PathText(settings.Path));

    // Filled in steps: the basic counts here, further keys from the branch taken below, then a
    // single call of output.Counts() on either way out.
    QJsonObject counts = CountsOf(report);
    // A signal that came while the run was ending still ends the program as asked.
    if (outcome.Result == RunOutcome::Kind::Stopped ||
        (stopSignal != 0 && outcome.Result != RunOutcome::Kind::Failed)) {
        // A stop wins over a finished run and over a missing restore file, while a failure keeps
        // its own message and status. ReportRenamed() and ReportRestored() are passed over, so a
        // stopped run gets no summary and no list of unfitting names.
        counts.insert(QStringLiteral("stopped"), true);
        output.Counts(counts);
        return Stopped(output, stopSignal, report.Restore,
                       report.Restore ? outcome.RestoredCount : outcome.RenameCount, settings);
    }

    int status = kExitOk;
    switch (outcome.Result) {
    // Answered by the return above; control does not come here with this Kind.
    case RunOutcome::Kind::Stopped:
        break;
    case RunOutcome::Kind::Renamed:
        ReportRenamed(report, counts);
        break;
    case RunOutcome::Kind::Restored:
        ReportRestored(report, counts);
        break;
    // A missing restore file gives the failure status, so a script can tell it from a restore that
    // ran. The message does not depend on Summary.
    case RunOutcome::Kind::NoRestoreFile:
        output.Message(QStringLiteral("dorvane-cli: ") + PathText(settings.Path) +
                       QStringLiteral(" holds no restore.ini: nothing to restore"));
        status = kExitFailure;
        break;
    case RunOutcome::Kind::Failed:
        // Error is read without a test, so a Failed outcome must carry one. Its number goes to the
        // counts, its text to the message.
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
        // Unlike the note under --check, this is told even without Summary, and it turns a run
        // that was fine so far into status 1. A run that already failed keeps its first message
        // alone.
        output.Message(QStringLiteral("dorvane-cli: ") + *report.Unwritable);
        status = kExitFailure;
    }
    output.Counts(counts);
    return status;
}
