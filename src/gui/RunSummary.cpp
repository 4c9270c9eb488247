// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RunSummary.h"
#include "run/RunDriver.h"

#include <QCoreApplication>

namespace {

// The summary's texts are translated in a context of their own.
struct RunSummary {
    // Gives the struct a static tr(), which the free functions here can call without a QObject.
    // The name in the macro is the translation context, so renaming it would lose the existing
    // translations.
    Q_DECLARE_TR_FUNCTIONS(RunSummary)
};

// The entries a summary names one by one, at most; the rest are counted.
constexpr qsizetype kListedNames = 30;

// Shortens a path to the part below the folder. The slash in the prefix keeps neighbours apart:
// with the folder "/music", "/music/x/y.mp3" becomes "x/y.mp3", but "/music2/x" stays whole. A
// path outside the folder, or an empty folder, returns the path unchanged.
QString Relative(const QString& path, const QString& folder) {
    const QString prefix = folder + u'/';
    return !folder.isEmpty() && path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

// The names the run could not make fit, one line for each kind there is.
QString NamesLines(const RunOutcome& outcome) {
    // Each line brings its own leading newline, so the result can be appended straight to a
    // sentence, and kinds with no entries leave no blank line.
    const NameSummary& names = outcome.Names;
    QString lines;
    if (const qsizetype kept = names.KeptNoUsableName.size(); kept > 0)
        lines +=
            u'\n' + (kept == 1
                         ? RunSummary::tr("1 entry kept its name: no usable name was found.")
                         : RunSummary::tr("%1 entries kept their names: no usable name was found.")
                               .arg(kept));
    if (const qsizetype tooLong = names.StillTooLong.size(); tooLong > 0)
        lines +=
            u'\n' +
            (tooLong == 1
                 ? RunSummary::tr("1 entry is still longer than the maximum.")
                 : RunSummary::tr("%1 entries are still longer than the maximum.").arg(tooLong));
    if (const qsizetype invalid = names.StillInvalid.size(); invalid > 0)
        lines +=
            u'\n' +
            (invalid == 1
                 ? RunSummary::tr("1 entry is still invalid for the target.")
                 : RunSummary::tr("%1 entries are still invalid for the target.").arg(invalid));
    // Entries left alone are only counted here; NamesList does not name them.
    if (const qsizetype alone = names.LeftAlone.size(); alone > 0)
        lines += u'\n' +
                 (alone == 1
                      ? RunSummary::tr("1 entry left alone: a file system or an operating system "
                                       "owns it.")
                      : RunSummary::tr("%1 entries left alone: a file system or an operating "
                                       "system owns them.")
                            .arg(alone));
    return lines;
}

// Those names one by one, each with why, up to kListedNames of them.
QString NamesList(const RunOutcome& outcome, const QString& folder) {
    const NameSummary& names = outcome.Names;
    if (names.IsEmpty())
        return {};
    // The order matters once the limit is reached: earlier kinds are named first and later ones
    // may only be counted. Pointers avoid copying the lists.
    const std::pair<const QStringList*, QString> kinds[] = {
        {&names.KeptNoUsableName, RunSummary::tr("kept: no usable name was found")},
        {&names.StillTooLong, RunSummary::tr("still longer than the maximum")},
        {&names.StillInvalid, RunSummary::tr("still invalid for the target")}};
    QString text = QStringLiteral("\n\n") + RunSummary::tr("Names that could not be made to fit:");
    qsizetype listed = 0;
    qsizetype all = 0;
    for (const auto& [paths, why] : kinds) {
        // Added before the inner loop, because the break there leaves only that loop. With 25, 10
        // and 4 paths, 30 are listed (25 and then 5), all reaches 39, and the last line says "and
        // 9 more".
        all += paths->size();
        for (const QString& path : *paths) {
            if (listed == kListedNames)
                break;
            // Passing both values in one arg() call replaces the markers in a single pass, so a
            // file name that itself contains "%2" is shown as it is.
            text += QStringLiteral("\n    ") +
                    RunSummary::tr("%1 (%2)").arg(Relative(path, folder), why);
            ++listed;
        }
    }
    if (all > listed)
        text += QStringLiteral("\n    ") + RunSummary::tr("and %1 more").arg(all - listed);
    return text;
}

// Used by both the summary and the failure text. It is empty when nothing failed, and names the
// error log only if one was written.
QString FailedRestoresLine(const RunOutcome& outcome) {
    if (outcome.FailedRestoreCount == 0)
        return {};
    const qint64 failed = outcome.FailedRestoreCount;
    if (outcome.ErrorLogWritten.isEmpty())
        return u'\n' + (failed == 1
                            ? RunSummary::tr("1 entry could not be restored.")
                            : RunSummary::tr("%1 entries could not be restored.").arg(failed));
    // The count goes in before the path: a number cannot contain a marker, whereas a path might,
    // and a later arg() would then replace it.
    return u'\n' + (failed == 1
                        ? RunSummary::tr("1 entry could not be restored; it is listed in %1.")
                              .arg(outcome.ErrorLogWritten)
                        : RunSummary::tr("%1 entries could not be restored; they are listed in %2.")
                              .arg(failed)
                              .arg(outcome.ErrorLogWritten));
}

} // namespace

// Zero takes the plural, "0 entries". The phrase is inserted into larger sentences, so translators
// meet the two parts separately.
QString EntryCount(qint64 count) {
    return count == 1 ? RunSummary::tr("1 entry") : RunSummary::tr("%1 entries").arg(count);
}

// Builds the report in order: one sentence for the outcome, then lines for what went wrong, then
// the file that was written. A restore returns early, because the name lists are reported only for
// a renaming run.
QString RunSummaryText(const RunOutcome& outcome, bool restore, const QString& folder) {
    QString text;
    if (restore) {
        // Cancelled is tested first, so a restore stopped before its first record is not reported
        // as an empty restore file. The first number counts the records tried: 7 restored and 3
        // failed read "cancelled after 10 entries: 7 restored."
        if (outcome.Cancelled)
            text = RunSummary::tr("The restore was cancelled after %1: %2 restored.")
                       .arg(EntryCount(outcome.RestoredCount + outcome.FailedRestoreCount))
                       .arg(outcome.RestoredCount);
        else if (outcome.RestoredCount == 0 && outcome.FailedRestoreCount == 0)
            text = RunSummary::tr("The restore file held no records: nothing was restored.");
        else
            text = RunSummary::tr("Restored %1.").arg(EntryCount(outcome.RestoredCount));
        text += FailedRestoresLine(outcome);
        // For a restore, the file is mentioned only after a cancel, when it holds the records
        // still to be done.
        if (outcome.Cancelled && !outcome.RestoreFileWritten.isEmpty())
            text += u'\n' + RunSummary::tr("The records not yet restored are kept in %1.")
                                .arg(outcome.RestoreFileWritten);
        return text;
    }

    // Here too a cancel comes before the zero test, since no renames before a stop does not mean
    // that no entry needed one.
    if (outcome.Cancelled)
        text = RunSummary::tr("The run was cancelled: %1 renamed before it stopped.")
                   .arg(EntryCount(outcome.RenameCount));
    else if (outcome.RenameCount == 0)
        text = RunSummary::tr("No entry needed a new name: nothing was renamed.");
    else
        text = RunSummary::tr("Renamed %1.").arg(EntryCount(outcome.RenameCount));
    // Appended even when nothing was renamed, because entries can keep unsuitable names in such a
    // run.
    text += NamesLines(outcome);
    if (!outcome.RestoreFileWritten.isEmpty())
        text += u'\n' +
                RunSummary::tr("The renames are recorded in %1.").arg(outcome.RestoreFileWritten);
    // The list comes last, as it can be long and starts with a blank line of its own.
    return text + NamesList(outcome, folder);
}

// The error comes first as "number: text", with its path on the next line if there is one. Then
// follows how much was done before the failure, as those changes remain. The name lists are left
// out of this text.
QString RunFailureText(const RunOutcome& outcome, bool restore) {
    QString text;
    if (outcome.Error) {
        text = QString::number(outcome.Error->Number) + QStringLiteral(": ") + outcome.Error->Text;
        if (!outcome.Error->Path.isEmpty())
            text += QStringLiteral("\n") + outcome.Error->Path;
    }
    if (restore) {
        text += QStringLiteral("\n\n") + RunSummary::tr("%1 restored before the failure.")
                                             .arg(EntryCount(outcome.RestoredCount));
        // Single records that failed are reported apart from the error that ended the run.
        text += FailedRestoresLine(outcome);
        return text;
    }
    text += QStringLiteral("\n\n") +
            RunSummary::tr("%1 renamed before the failure.").arg(EntryCount(outcome.RenameCount));
    // Names the file only if one was written, so the user is not sent to a record that does not
    // exist.
    if (!outcome.RestoreFileWritten.isEmpty())
        text += u'\n' + RunSummary::tr("The renames made before the failure are recorded in %1.")
                            .arg(outcome.RestoreFileWritten);
    return text;
}
