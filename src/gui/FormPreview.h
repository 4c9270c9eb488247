// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QStringListModel;
class QTableView;
struct RunPreview;

// "Preview": what Start would do, before it does it. A table of one row per entry the run
// would rename (the folder it ends in, its name before the run and its name after the whole
// run, relative to the chosen folder), their count, and the entries that would keep their
// names because no usable name was found; for a restore run, every record the restore would
// try and the failures it would meet. The filter line shows only the rows holding its text,
// and the line below the table counts the rows shown; a click on a column's header sorts by
// it. The chosen folder's full path stands at the top. Its "&Rename" button ("&Restore" for
// a restore run) accepts the dialog, and the window then starts the run Start starts; Close
// and Escape reject it and change nothing. Its size and column widths are remembered.
class FormPreview : public QDialog {
    Q_OBJECT
public:
    // folder: the chosen folder, as the folder list gives it.
    FormPreview(const RunPreview& preview, const QString& folder, QWidget* parent = nullptr);

    QLabel* FolderLabel;
    QLineEdit* FilterBox;
    QTableView* Table;
    QLabel* CountLabel;
    // "2 of 562 entries shown".
    QLabel* ShownLabel;
    QLabel* KeptLabel;
    QListView* KeptList;
    QPushButton* RenameButton;
    QPushButton* CloseButton;

    // The rows the table shows, filtered, each as its cells' texts.
    QList<QStringList> ShownRows() const;
    // The kept entries the list shows, filtered, relative to the chosen folder.
    QStringList ShownKept() const;

    // The path of an entry relative to the chosen folder, "." for the folder itself.
    static QString Relative(const QString& path, const QString& folder);

    void done(int result) override;

private:
    void Filter(const QString& text);
    void CountShown();
    // The settings key of the column widths: the two kinds of preview have their own.
    QString ColumnsKey() const;

    QStandardItemModel* m_rows;
    QSortFilterProxyModel* m_shownRows;
    QStringListModel* m_kept;
    QSortFilterProxyModel* m_shownKept;
    bool m_restore = false;
};
