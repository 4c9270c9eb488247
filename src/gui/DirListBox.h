// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Drives.h"

#include <QTreeWidget>

#include <memory>

// The folder list: the current folder's ancestors, from "/" down, then its subfolders (not
// the hidden ones). A double-click or Enter on a line makes that folder the current path.
// Changed() follows the handler rule: it fires whenever the path changes, by the user or by
// code, and never for a path set to the one already shown. The current (chosen) folder's line
// is in bold, so it stands apart from a line merely highlighted by a click or the arrow keys.
class DirListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);
    // drives: where the list learns the machine's drives (a planned set in tests).
    explicit DirListBox(std::shared_ptr<const Drives> drives, QWidget* parent = nullptr);

    // The current folder: absolute, without a trailing separator except for the root "/".
    // Callers append one separator and the entry's name, so the root gives "//name".
    QString Path() const;
    // Throws Failure 68 when the drive that holds path is not ready (or no drive holds it),
    // Failure 76 when path is not a folder. Either way the list stays as it was.
    void SetPath(const QString& path);
    // Shows the drive's current folder: the working folder when it lies on that drive, else
    // the drive's root. Throws Failure 68 when the drive is not ready.
    void SetDrive(const QString& drive);

    // Reads the current folder's subfolders again.
    void Refresh();

    // The full path that a line stands for.
    static QString LinePath(const QTreeWidgetItem* line);

Q_SIGNALS:
    void Changed();
    // The user opened the current folder's own line again: the list was read afresh.
    void Reopened();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void OpenLine(QTreeWidgetItem* line);
    // Throws what SetPath throws; changes nothing.
    void CheckFolder(const QString& folder) const;
    // Shows folder and fires Changed() when it is a new one.
    void Apply(const QString& folder);

    std::shared_ptr<const Drives> m_drives;
    QString m_path;
};
