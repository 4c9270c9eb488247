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

// "Preview": what Start would do, before it does it. A table of every rename (the folder,
// the old name and the new name, relative to the chosen folder), their count, and the
// entries that would keep their names because no usable name was found; for a restore run,
// every record the restore would try and the failures it would meet. The filter line shows
// only the rows holding its text. The chosen folder's full path stands at the top. Its
// "&Rename" button ("&Restore" for a restore run) accepts the dialog, and the window then
// starts the run Start starts; Close and Escape reject it and change nothing.
class FormPreview : public QDialog {
    Q_OBJECT
public:
    // folder: the chosen folder, as the folder list gives it.
    FormPreview(const RunPreview& preview, const QString& folder, QWidget* parent = nullptr);

    QLabel* FolderLabel;
    QLineEdit* FilterBox;
    QTableView* Table;
    QLabel* CountLabel;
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

private:
    void Filter(const QString& text);

    QStandardItemModel* m_rows;
    QSortFilterProxyModel* m_shownRows;
    QStringListModel* m_kept;
    QSortFilterProxyModel* m_shownKept;
};
