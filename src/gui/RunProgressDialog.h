// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class RunProgress;
struct CopyProgress;

// The modal dialog a long run shows: the pass (or the record of a restore run), the entries
// done, the folder being worked on and the time gone by, read from the run's progress ten
// times a second. Cancel, Escape and the close box ask the run to stop after the entry at
// hand; the dialog stays until the run has ended.
class RunProgressDialog : public QDialog {
    Q_OBJECT
public:
    // clock: started when the run started.
    RunProgressDialog(const QString& title, RunProgress& progress, const QElapsedTimer& clock,
                      QWidget* parent = nullptr);

    QLabel* PassLabel;
    QLabel* EntriesLabel;
    QLabel* FolderLabel;
    QLabel* ElapsedLabel;
    QProgressBar* Bar;
    QPushButton* CancelButton;

    // Reads the progress into the controls.
    void Update();
    // For a copy run: the files and bytes done of all, the rate and the time left, read from
    // copy in place of the entries and the folder.
    void ShowCopy(const CopyProgress* copy);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    RunProgress& m_progress;
    const QElapsedTimer& m_clock;
    QTimer m_poll;
    const CopyProgress* m_copy = nullptr;

    void UpdateCopy();
};
