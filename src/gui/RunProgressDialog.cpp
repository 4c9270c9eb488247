// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/RunProgressDialog.h"
#include "copy/CopyOutcome.h"
#include "run/RunDriver.h"
#include "run/RunProgress.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the state of a run by polling: while the dialog is visible a timer calls Update, which
// reads the shared progress object and rewrites the labels and the bar. Once ShowCopy has supplied
// a copy's counters, Update hands over to UpdateCopy, which uses the same controls for other
// figures. Cancelling only sets a flag in the progress object, so the code that runs the work has
// to close the dialog itself.
constexpr int kPollMilliseconds = 100;

// Formats a duration as m:ss, or h:mm:ss from one hour on, dropping fractions of a second. 65000
// ms gives "1:05"; 3725000 ms is 3725 s and gives "1:02:05".
QString Elapsed(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    const QString secondsText = QString::number(seconds % 60).rightJustified(2, u'0');
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + secondsText;
    return QString::number(seconds / 3600) + u':' +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' + secondsText;
}

} // namespace

// The progress object and the clock are kept as references, so both must outlive the dialog. The
// timer is only set up here; showEvent starts it.
RunProgressDialog::RunProgressDialog(const QString& title, RunProgress& progress,
                                     const QElapsedTimer& clock, QWidget* parent)
    : QDialog(parent), m_progress(progress), m_clock(clock) {
    setObjectName(QStringLiteral("RunProgressDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    PassLabel = new QLabel(this);
    EntriesLabel = new QLabel(this);
    FolderLabel = new QLabel(this);
    ElapsedLabel = new QLabel(this);
    Bar = new QProgressBar(this);
    CancelButton = new QPushButton(tr("Cancel"), this);
    PassLabel->setObjectName(QStringLiteral("PassLabel"));
    EntriesLabel->setObjectName(QStringLiteral("EntriesLabel"));
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    ElapsedLabel->setObjectName(QStringLiteral("ElapsedLabel"));
    Bar->setObjectName(QStringLiteral("Bar"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // A long path is cut in its middle and shown whole as the tooltip; the dialog keeps its
    // width.
    FolderLabel->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    // With the Ignored policy the label's text has no say in the width, so a long path cannot
    // widen the dialog.
    FolderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Bar->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* control : {static_cast<QWidget*>(PassLabel), static_cast<QWidget*>(EntriesLabel),
                             static_cast<QWidget*>(FolderLabel),
                             static_cast<QWidget*>(ElapsedLabel), static_cast<QWidget*>(Bar)})
        layout->addWidget(control);
    layout->addWidget(CancelButton, 0, Qt::AlignRight);
    connect(CancelButton, &QPushButton::clicked, this, &RunProgressDialog::reject);
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &RunProgressDialog::Update);
    Update();
}

// Keeps the pointer, not a copy, so the counters must stay valid for as long as Update can run. A
// null pointer brings back the view of entries and folders.
void RunProgressDialog::ShowCopy(const CopyProgress* copy) {
    m_copy = copy;
    Update();
}

// The four counters are loaded one after another, so they may be from slightly different moments;
// the next poll replaces the figures anyway.
void RunProgressDialog::UpdateCopy() {
    const qint64 files = m_copy->FilesDone.load();
    const qint64 filesTotal = m_copy->FilesTotal.load();
    const qint64 bytes = m_copy->BytesDone.load();
    const qint64 bytesTotal = m_copy->BytesTotal.load();
    const QLocale locale;
    if (filesTotal > 0) {
        PassLabel->setText(tr("Files copied: %1 of %2").arg(files).arg(filesTotal));
        Bar->setRange(0, 1000);
        // Progress is scaled to thousandths because byte counts can exceed the bar's int range.
        // The multiplication comes first, since dividing first would give 0 until the end: 250 of
        // 1000 bytes gives 250. When all files are empty there are no bytes to divide by, and the
        // files are counted instead.
        Bar->setValue(bytesTotal > 0 ? static_cast<int>(bytes * 1000 / bytesTotal)
                                     : static_cast<int>(files * 1000 / filesTotal));
    } else {
        // The plan is still being made: what there is to copy is not known yet.
        PassLabel->setText(tr("Looking at what to copy"));
        // An empty range turns the bar into a busy indicator without a percentage.
        Bar->setRange(0, 0);
    }
    EntriesLabel->setText(
        tr("Bytes copied: %1 of %2")
            .arg(locale.formattedDataSize(bytes), locale.formattedDataSize(bytesTotal)));
    const qint64 elapsed = m_clock.elapsed();
    // This is the average since the clock started, not the current speed. 50000000 bytes in 5000
    // ms give 10000000 bytes per second, so 150000000 bytes still to copy show as "0:15" left.
    const double rate = elapsed > 0 ? double(bytes) * 1000.0 / double(elapsed) : 0.0;
    FolderLabel->setText(tr("Rate: %1/s").arg(locale.formattedDataSize(qint64(rate))));
    // The label holds the rate now, so a path left from the folder view must not remain as its
    // tooltip.
    FolderLabel->setToolTip({});
    QString time = tr("Elapsed: %1").arg(Elapsed(elapsed));
    if (rate > 0 && bytesTotal > bytes)
        time +=
            tr(", time left: %1").arg(Elapsed(qint64(double(bytesTotal - bytes) / rate * 1000.0)));
    ElapsedLabel->setText(time);
    if (m_progress.Cancelled()) {
        // Nothing in this class enables the button again, so a dialog serves one run.
        CancelButton->setEnabled(false);
        CancelButton->setText(tr("Stopping after the current file…"));
    }
}

void RunProgressDialog::Update() {
    if (m_copy) {
        UpdateCopy();
        return;
    }
    const qint64 done = m_progress.EntriesDone.load();
    const qint64 total = m_progress.EntriesTotal.load();
    const int pass = m_progress.Pass.load();
    if (total > 0) {
        // The record being worked on is one past those done: with 3 of 12 done it reads "Record 4
        // of 12" while the bar stands at 250. The minimum keeps the last reading at "12 of 12".
        PassLabel->setText(tr("Record %1 of %2").arg(std::min(done + 1, total)).arg(total));
        Bar->setRange(0, 1000);
        Bar->setValue(static_cast<int>(done * 1000 / total));
    } else {
        PassLabel->setText(pass > 0 ? tr("Pass %1 of %2").arg(pass).arg(RunDriver::PassCount)
                                    : tr("Starting"));
        // How many entries a pass meets is not known ahead: the bar only shows the run is on.
        Bar->setRange(0, 0);
    }
    EntriesLabel->setText(tr("Entries done: %1").arg(done));
    QString folder = m_progress.Folder();
    // The size test keeps the root folder "/" from becoming an empty text.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QString caption = total > 0 ? tr("Entry: ") : tr("Folder: ");
    // Worked out anew on each update, so the shortened path follows the label's width when the
    // dialog is resized.
    const int room = FolderLabel->width() - FolderLabel->fontMetrics().horizontalAdvance(caption);
    FolderLabel->setText(caption +
                         FolderLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, room));
    FolderLabel->setToolTip(folder);
    ElapsedLabel->setText(tr("Elapsed: %1").arg(Elapsed(m_clock.elapsed())));
    if (m_progress.Cancelled()) {
        CancelButton->setEnabled(false);
        CancelButton->setText(tr("Stopping after the current entry…"));
    }
}

// Replaces QDialog::reject without calling it, so the button, Escape and the close box all end
// here and leave the dialog open. To close it, the caller needs another way, such as accept() or
// hide(). Update is called so that the controls need not wait for the next poll.
void RunProgressDialog::reject() {
    // The dialog closes when the run has ended, not before: the run is still on.
    m_progress.CancelRequested = true;
    Update();
}

// Reads the progress before the dialog appears, since the first timer tick comes one interval
// later.
void RunProgressDialog::showEvent(QShowEvent* event) {
    Update();
    m_poll.start();
    QDialog::showEvent(event);
}

void RunProgressDialog::hideEvent(QHideEvent* event) {
    // Stops the polling, so the timer no longer reads the progress, the clock or the copy counters
    // once the dialog is hidden.
    m_poll.stop();
    QDialog::hideEvent(event);
}
