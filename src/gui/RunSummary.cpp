/*
 * Builds the message text for a run's outcome, with one function for a run that ended without a
 * failure and one for a run that failed. Both start from a main statement and append further lines
 * for what applies. The optional parts bring their own leading line break, so a part with nothing
 * to report adds no blank line. The outcome is only read, and an empty path in it means that no
 * file is mentioned.
 */
#include "gui/RunSummary.h"
#include "run/RunDriver.h"

QString EntryCount(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

namespace {

// The names the run could not make fit, one line for each kind there is.
QString NamesLines(const RunOutcome& outcome) {
    // The three kinds are tested independently. One name kept and three too long give "1 entry
    // kept its name: no usable name was found." and "3 entries are still longer than the
    // maximum.", each on its own line; with none of them the result is empty.
    const NameSummary& names = outcome.Names;
    QString lines;
    if (const qsizetype kept = names.KeptNoUsableName.size(); kept > 0)
        lines +=
            u'\n' + EntryCount(kept) +
            (kept == 1 ? QStringLiteral(" kept its name") : QStringLiteral(" kept their names")) +
            QStringLiteral(": no usable name was found.");
    if (const qsizetype tooLong = names.StillTooLong.size(); tooLong > 0)
        lines += u'\n' + EntryCount(tooLong) +
                 (tooLong == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                 QStringLiteral(" still longer than the maximum.");
    if (const qsizetype invalid = names.StillInvalid.size(); invalid > 0)
        lines += u'\n' + EntryCount(invalid) +
                 (invalid == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                 QStringLiteral(" still invalid for the target.");
    return lines;
}

QString FailedRestoresLine(const RunOutcome& outcome) {
    // The empty answer lets both callers append this line without testing the count themselves.
    if (outcome.FailedRestoreCount == 0)
        return {};
    QString line =
        u'\n' + EntryCount(outcome.FailedRestoreCount) + QStringLiteral(" could not be restored");
    // The log is named only if one was written. Two failures then read "2 entries could not be
    // restored; they are listed in", followed by the path; without a log the sentence ends after
    // "restored".
    if (!outcome.ErrorLogWritten.isEmpty())
        line += (outcome.FailedRestoreCount == 1 ? QStringLiteral("; it is listed in ")
                                                 : QStringLiteral("; they are listed in ")) +
                outcome.ErrorLogWritten;
    return line + u'.';
}

} // namespace

QString RunSummaryText(const RunOutcome& outcome, bool restore) {
    QString text;
    if (restore) {
        // Cancelling is tested first, so a restore stopped before its first record is not reported
        // as an empty restore file. The count covers successes and failures: 7 restored and 2
        // failed give "cancelled after 9 entries: 7 restored.", and the 2 follow on the next line.
        if (outcome.Cancelled)
            text = QStringLiteral("The restore was cancelled after ") +
                   EntryCount(outcome.RestoredCount + outcome.FailedRestoreCount) +
                   QStringLiteral(": ") + QString::number(outcome.RestoredCount) +
                   QStringLiteral(" restored.");
        else if (outcome.RestoredCount == 0 && outcome.FailedRestoreCount == 0)
            text = QStringLiteral("The restore file held no records: nothing was restored.");
        else
            text = QStringLiteral("Restored ") + EntryCount(outcome.RestoredCount) + u'.';
        text += FailedRestoresLine(outcome);
        if (outcome.Cancelled && !outcome.RestoreFileWritten.isEmpty())
            text += QStringLiteral("\nThe records not yet restored are kept in ") +
                    outcome.RestoreFileWritten + u'.';
        return text;
    }

    // Here too cancelling comes before the zero test: a run stopped early has not shown that no
    // entry needed a new name.
    if (outcome.Cancelled)
        text = QStringLiteral("The run was cancelled: ") + EntryCount(outcome.RenameCount) +
               QStringLiteral(" renamed before it stopped.");
    else if (outcome.RenameCount == 0)
        text = QStringLiteral("No entry needed a new name: nothing was renamed.");
    else
        text = QStringLiteral("Renamed ") + EntryCount(outcome.RenameCount) + u'.';
    // Added even when nothing was renamed, since names that could not be made to fit may be the
    // only result.
    text += NamesLines(outcome);
    if (!outcome.RestoreFileWritten.isEmpty())
        text +=
            QStringLiteral("\nThe renames are recorded in ") + outcome.RestoreFileWritten + u'.';
    return text;
}

QString RunFailureText(const RunOutcome& outcome, bool restore) {
    QString text;
    // Without an error, the number, text and path are left out and only the progress part remains.
    if (outcome.Error) {
        text = QString::number(outcome.Error->Number) + QStringLiteral(": ") + outcome.Error->Text;
        if (!outcome.Error->Path.isEmpty())
            text += QStringLiteral("\n") + outcome.Error->Path;
    }
    if (restore) {
        // Two line breaks set the progress apart from the error by an empty line.
        text += QStringLiteral("\n\n") + EntryCount(outcome.RestoredCount) +
                QStringLiteral(" restored before the failure.");
        text += FailedRestoresLine(outcome);
        return text;
    }
    text += QStringLiteral("\n\n") + EntryCount(outcome.RenameCount) +
            QStringLiteral(" renamed before the failure.");
    if (!outcome.RestoreFileWritten.isEmpty())
        text += QStringLiteral("\nThe renames made before the failure are recorded in ") +
                outcome.RestoreFileWritten + u'.';
    return text;
}
