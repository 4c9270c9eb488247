// SPDX-License-Identifier: GPL-3.0-or-later
// What Start and "&Preview" do: the checks before a run, the question before a rename run,
// the run on its worker thread and how it ended.
#include "gui/Form1.h"
#include "gui/BackgroundRun.h"
#include "gui/DirListBox.h"
#include "gui/FormPreview.h"
#include "gui/RunSummary.h"
#include "platform/Failure.h"
#include "run/RunDriver.h"
#include "run/RunPreview.h"
#include "run/RunProgress.h"
#include "settings/RenameSettings.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>

#include <memory>
#include <optional>

// Nothing thrown may cross the slot into Qt's event loop: whatever the run driver itself did
// not turn into an outcome (the refresh of the folder list, say) is shown like a failure.
void Form1::Button1_Click() try {
    if (IsSystemRoot(DirListBox1->Path())) {
        ShowMessage(tr("The system's root folder \"/\" is never renamed or "
                       "restored: choose a folder below it."));
        return;
    }
    // Without a folder the walk would start at "/": nothing runs.
    if (!ConfirmFolder(tr("No folder is chosen: nothing was renamed or restored.")))
        return;
    // A restore run gives names back and asks nothing; a rename run asks first.
    if (CheckBox11->isChecked())
        StartRun();
    else
        AskAndRename();
} catch (...) {
    ShowCaughtFailure();
}

std::optional<RunPreview> Form1::PreviewInBackground() {
    RunProgress progress;
    RunPreview preview;
    {
        const QScopedValueRollback running(m_running, true);
        RunInBackground(this, tr("Preview"), progress,
                        [&] { preview = PreviewRun(Settings, m_files, &progress); });
    }
    if (progress.Cancelled())
        return std::nullopt;
    return preview;
}

void Form1::AskAndRename() {
    const std::optional<RunPreview> preview = PreviewInBackground();
    if (!preview)
        return;
    StartQuestion question;
    question.Folder = DirListBox1->Path();
    question.Count = WholeRunRenames(preview->Renames).size();
    question.CancelIsDefault = HoldsTheHomeFolder(question.Folder);
    question.Text =
        question.Count == 1
            ? tr("Rename the files and folders below\n%1?\n\n1 entry would be renamed.")
                  .arg(question.Folder)
            : tr("Rename the files and folders below\n%1?\n\n%2 entries would be renamed.")
                  .arg(question.Folder, QString::number(question.Count));
    switch (AskStart(question)) {
    case StartAnswer::Rename:
        StartRun();
        break;
    case StartAnswer::ShowPreview: {
        FormPreview dialog(*preview, Settings.Path, this);
        if (dialog.exec() == QDialog::Accepted)
            StartRun();
        break;
    }
    case StartAnswer::Cancel:
        break;
    }
}

Form1::StartAnswer Form1::AskStart(const StartQuestion& question) {
    if (StartQuestionSeam)
        return StartQuestionSeam(this, question);
    QMessageBox box(QMessageBox::Question, tr("Rename?"), question.Text, QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("StartQuestion"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* rename = box.addButton(tr("&Rename"), QMessageBox::AcceptRole);
    QPushButton* preview = box.addButton(tr("Show &Preview"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    rename->setObjectName(QStringLiteral("RenameButton"));
    preview->setObjectName(QStringLiteral("ShowPreviewButton"));
    box.setEscapeButton(cancel);
    box.setDefaultButton(question.CancelIsDefault ? cancel : rename);
    box.exec();
    if (box.clickedButton() == rename)
        return StartAnswer::Rename;
    if (box.clickedButton() == preview)
        return StartAnswer::ShowPreview;
    return StartAnswer::Cancel;
}

void Form1::ShowCaughtFailure() {
    const Failure failure = CaughtFailure();
    ShowMessage(QString::number(failure.Number) + QStringLiteral(": ") + failure.Text);
}

void Form1::PreviewButton_Click() try {
    if (!ConfirmFolder(tr("No folder is chosen: there is nothing to preview.")))
        return;
    const std::optional<RunPreview> preview = PreviewInBackground();
    if (!preview)
        return;
    FormPreview dialog(*preview, Settings.Path, this);
    if (dialog.exec() == QDialog::Accepted)
        StartRun();
} catch (...) {
    ShowCaughtFailure();
}

bool Form1::ConfirmFolder(const QString& noFolder) {
    if (DirListBox1->Path().isEmpty()) {
        ShowMessage(noFolder);
        return false;
    }
    const QTreeWidgetItem* line = DirListBox1->currentItem();
    const QString highlighted = line ? DirListBox::LinePath(line) : QString();
    const QString chosen = DirListBox1->Path();
    if (highlighted.isEmpty() || highlighted == chosen)
        return true;
    const int answer = Ask(tr("The highlighted folder is not the chosen one. Which folder do you "
                              "mean?\n\nHighlighted: %1\nChosen: %2")
                               .arg(highlighted, chosen),
                           {tr("The &highlighted folder"), tr("The &chosen folder"), tr("Cancel")});
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    const bool restoring = CheckBox11->isChecked();
    try {
        DirListBox1->SetPath(highlighted);
    } catch (const Failure& failure) {
        ShowMessage(QString::number(failure.Number) + QStringLiteral(": ") + failure.Text + u'\n' +
                    highlighted);
        DirListBox1->Refresh();
        return false;
    }
    // A restore meant for a folder without a restore file must not turn into a rename run.
    if (restoring && !CheckBox11->isChecked()) {
        ShowMessage(tr("%1 holds no restore file: nothing was restored.").arg(Settings.Path));
        return false;
    }
    return true;
}

void Form1::StartRun() {
    const bool restore = Settings.RestoreFileNames > 0;
    RunProgress progress;
    RunOutcome outcome;
    {
        const QScopedValueRollback running(m_running, true);
        m_driver->Progress = &progress;
        const std::unique_ptr<RunDriver, void (*)(RunDriver*)> unhooked(
            m_driver.get(), [](RunDriver* driver) { driver->Progress = nullptr; });
        RunInBackground(this, restore ? tr("Restoring") : tr("Renaming"), progress,
                        [&] { outcome = m_driver->Button1_Click(); });
    }
    // The run renamed folders the list still shows under their old names.
    DirListBox1->Refresh();
    // What the run has to tell about its records (renames recovered from a journal, records
    // of a tree that moved, failed restores kept) goes with its message.
    const QString notes = UndoNotes(outcome);
    const QString more = notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes;
    if (outcome.Result == RunOutcome::Kind::Failed && outcome.Error)
        ShowMessage(RunFailureText(outcome, restore) + more);
    else if (outcome.Result == RunOutcome::Kind::NoRestoreFile)
        ShowMessage(tr("%1 holds no restore file: nothing was restored.").arg(Settings.Path) +
                    more);
    else
        ShowSummary(RunSummaryText(outcome, restore, Settings.Path) + more);
}
