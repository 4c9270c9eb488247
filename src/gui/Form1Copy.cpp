// SPDX-License-Identifier: GPL-3.0-or-later
// What "Copy to…" does: the destination asked for, what the copy would do shown, the copy on
// its worker thread and how it ended.
#include "gui/BackgroundRun.h"
#include "gui/DirListBox.h"
#include "gui/Form1.h"
#include "gui/FormCopyPreview.h"
#include "copy/CopyOptions.h"
#include "copy/CopyOutcome.h"
#include "copy/CopyRun.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunProgress.h"
#include "settings/RenameSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QScopedValueRollback>
#include <QStorageInfo>

namespace {

// Runs a copy of the chosen folder to another one and turns its outcome into text.
// CopyButton_Click checks the destination, then calls CopyInBackground twice: first as a dry run
// that fills the rows of the preview dialog, and after that dialog is accepted as the real copy.
// Both passes read the same Settings, and each builds its own CopyRun, so the second takes nothing
// over from the first but the user's consent. CountLine words the counts for an ending that may
// have copied something.
QString CountLine(const CopyOutcome& o) {
    const QLocale locale;
    QStringList lines;
    lines << Form1::tr("Files copied: %1 (%2)")
                 .arg(o.Copied)
                 .arg(locale.formattedDataSize(o.BytesCopied))
          << Form1::tr("Files updated: %1").arg(o.Updated) << Form1::tr("Unchanged: %1").arg(o.Kept)
          << Form1::tr("Deleted: %1").arg(o.Deleted)
          << Form1::tr("Folders made: %1").arg(o.FoldersMade);
    if (!o.LeftOut.InTheWay.empty())
        lines << Form1::tr("Left because an entry on the destination was in the way: %1")
                     .arg(o.LeftOut.InTheWay.size());
    // Both reasons share one total: 2 unreadable and 3 too large files read as 5 skipped.
    if (!o.LeftOut.Unreadable.empty() || !o.LeftOut.TooLarge.isEmpty())
        lines << Form1::tr("Skipped: %1 (%2 unreadable, %3 too large for the target)")
                     .arg(o.LeftOut.Unreadable.size() + size_t(o.LeftOut.TooLarge.size()))
                     .arg(o.LeftOut.Unreadable.size())
                     .arg(o.LeftOut.TooLarge.size());
    if (o.LeftOut.Links + o.LeftOut.Specials + o.LeftOut.Hidden > 0)
        lines << Form1::tr("Not copied: %1 symbolic links, %2 devices, sockets or FIFOs, %3 "
                           "hidden entries")
                     .arg(o.LeftOut.Links)
                     .arg(o.LeftOut.Specials)
                     .arg(o.LeftOut.Hidden);
    // One limit covers the three lists together, in this order. With 28 unreadable and 5 too large
    // files, 28 and then 2 are named, and no entry that was in the way; the totals above still
    // count them all.
    constexpr int kNamed = 30;
    int named = 0;
    for (const PlanSkip& skip : o.LeftOut.Unreadable)
        if (named++ < kNamed)
            lines << Form1::tr("Skipped %1: %2").arg(skip.Path, skip.Why);
    for (const QString& path : o.LeftOut.TooLarge)
        if (named++ < kNamed)
            lines << Form1::tr("Skipped %1: larger than the target takes").arg(path);
    for (const PlanSkip& skip : o.LeftOut.InTheWay)
        if (named++ < kNamed)
            lines << Form1::tr("Left %1: %2").arg(skip.Path, skip.Why);
    return lines.join(u'\n');
}

} // namespace

// An empty result means one thing only: a dry run the user cancelled. The callback told is handed
// to the run as a hook and may be empty.
std::optional<CopyOutcome> Form1::CopyInBackground(
    const QString& dest, bool dryRun,
    const std::function<void(const QString&, const QString&, const QString&)>& told) {
    CopyOptions options;
    options.Dest = dest;
    options.DryRun = dryRun;
    LinuxFileSystem disk;
    CopyRun run(Settings, options, disk);
    RunProgress progress;
    CopyProgress copied;
    CopyHooks hooks;
    hooks.Told = told;
    hooks.Progress = &copied;
    // The seam runs before the flag is read, so a cancel that arrives during it already counts in
    // this answer.
    hooks.StopRequested = [&progress, &copied] {
        if (CopyStepSeam)
            CopyStepSeam(copied);
        return progress.Cancelled();
    };
    // The worker's lambda fills this through a reference, so it is declared outside the block and
    // read only after RunInBackground has returned.
    CopyOutcome outcome;
    {
        // The guard puts the earlier value back when the block ends, also when an exception leaves
        // it.
        const QScopedValueRollback running(m_running, true);
        RunInBackground(
            this, dryRun ? tr("Preview of the copy") : tr("Copying"), progress,
            [&] { outcome = run.Run(hooks); }, &copied);
    }
    // A cancelled real copy still returns its outcome, because files may already have been written
    // and the caller has to report them.
    if (dryRun && progress.Cancelled())
        return std::nullopt;
    return outcome;
}

void Form1::CopyButton_Click() try {
    if (!ConfirmFolder(tr("No folder is chosen: there is nothing to copy.")))
        return;
    const QString source = Settings.Path;
    QString dest = CopyDestSeam ? CopyDestSeam(this, QDir::homePath())
                                : QFileDialog::getExistingDirectory(
                                      this, tr("Copy to which folder?"), QDir::homePath());
    // The folder dialog returns an empty string when it is cancelled.
    if (dest.isEmpty())
        return;
    const QFileInfo destInfo(dest);
    if (!destInfo.isDir()) {
        ShowMessage(tr("%1 is not a folder: nothing was copied.").arg(dest));
        return;
    }
    dest = QDir::cleanPath(destInfo.absoluteFilePath());
    // Canonical paths resolve symbolic links, so a link elsewhere that points into the source is
    // caught too.
    const QString realSource = QFileInfo(source).canonicalFilePath();
    const QString realDest = destInfo.canonicalFilePath();
    // The added slash keeps siblings apart: for the source /data/a, /data/a/b is refused while
    // /data/ab passes.
    if (realDest == realSource || realDest.startsWith(realSource + u'/')) {
        ShowMessage(
            tr("%1 lies in the folder copied, %2: choose a folder outside it.").arg(dest, source));
        return;
    }

    QList<FormCopyPreview::Row> rows;
    QMutex rowsMutex;
    const std::optional<CopyOutcome> planned = CopyInBackground(
        dest, true, [&](const QString& what, const QString& from, const QString& to) {
            // The size of what is written (or, for a delete, of the copy removed).
            const QFileInfo file(what == u"delete" ? to : from);
            // -1 marks a row without a file size, such as a folder.
            const qint64 size = file.isFile() ? file.size() : -1;
            // The size is read before the lock is taken, so the lock is held only while the row is
            // appended.
            const QMutexLocker lock(&rowsMutex);
            rows.append({what, from, to, size});
        });
    if (!planned)
        return;
    // Only a failure with an error ends here; a lack of room goes on to the preview, which gets
    // both figures.
    if (planned->Result == CopyOutcome::Kind::Failed && planned->Error) {
        ShowMessage(QString::number(planned->Error->Number) + QStringLiteral(": ") +
                    planned->Error->Text + u'\n' + planned->Error->Path);
        return;
    }
    // A NoRoom outcome brings its own figures; otherwise the free space is asked of the volume and
    // the need is what the dry run counted.
    const qint64 free = planned->Result == CopyOutcome::Kind::NoRoom
                            ? planned->BytesFree
                            : QStorageInfo(dest).bytesAvailable();
    const qint64 needed =
        planned->Result == CopyOutcome::Kind::NoRoom ? planned->BytesNeeded : planned->BytesCopied;
    FormCopyPreview preview(rows, source, dest, needed, free, this);
    if (preview.exec() != QDialog::Accepted)
        return;

    const std::optional<CopyOutcome> done = CopyInBackground(dest, false, {});
    // Safe to dereference: only a dry run can come back empty.
    const CopyOutcome& outcome = *done;
    QString text;
    if (!outcome.MapProblem.isEmpty())
        text += tr("%1; every entry on the destination is taken as the user's own and left as "
                   "it is.")
                    .arg(outcome.MapProblem) +
                QStringLiteral("\n\n");
    // Every case but Done shows its own message and returns, so the text after the switch belongs
    // to a finished copy alone.
    switch (outcome.Result) {
    case CopyOutcome::Kind::NoRoom:
        ShowMessage(text + tr("The copy needs %1, %2 has %3 free: nothing was copied.")
                               .arg(QLocale().formattedDataSize(outcome.BytesNeeded), dest,
                                    QLocale().formattedDataSize(outcome.BytesFree)));
        return;
    case CopyOutcome::Kind::Failed:
        if (outcome.Error)
            text += QString::number(outcome.Error->Number) + QStringLiteral(": ") +
                    outcome.Error->Text +
                    (outcome.Error->Path.isEmpty() ? QString() : u'\n' + outcome.Error->Path) +
                    QStringLiteral("\n\n");
        ShowMessage(text +
                    tr("The copy did not end; every file copied is complete and recorded, no "
                       "partial file is left.") +
                    QStringLiteral("\n\n") + CountLine(outcome));
        return;
    case CopyOutcome::Kind::Stopped:
        ShowSummary(text +
                    tr("The copy was cancelled; every file copied is complete and "
                       "recorded, no partial file is left.") +
                    QStringLiteral("\n\n") + CountLine(outcome));
        return;
    case CopyOutcome::Kind::Done:
        break;
    }
    ShowSummary(text + tr("The copy is complete: everything is written to %1.").arg(dest) +
                QStringLiteral("\n\n") + CountLine(outcome));
} catch (...) {
    // The locals are gone by now, so the guard in CopyInBackground has already reset m_running
    // before the message shows.
    ShowCaughtFailure();
}
