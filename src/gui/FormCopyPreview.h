// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// What "Copy to…" would do, before it does it: one row per entry (what is done: copy,
// update, keep or delete; the source's name relative to the chosen folder; the name it gets
// relative to the destination; the file's size), then what the copy writes against what the
// destination has free. "&Copy" accepts the dialog and the window copies; Close and Escape
// change nothing. When the copy cannot fit, "&Copy" is disabled and the dialog says so.
class FormCopyPreview : public QDialog {
    Q_OBJECT
public:
    // One row as a dry run tells it: what, the source path, the destination path, the size
    // in bytes (-1 for a folder).
    struct Row {
        QString What;
        QString Source;
        QString Dest;
        qint64 Size = -1;
    };
    FormCopyPreview(const QList<Row>& rows, const QString& source, const QString& dest,
                    qint64 bytesToCopy, qint64 bytesFree, QWidget* parent = nullptr);

    QLabel* FoldersLabel;
    QTableView* Table;
    QLabel* SpaceLabel;
    QPushButton* CopyButton;
    QPushButton* CloseButton;

    // The rows the table shows, each as its cells' texts.
    QList<QStringList> ShownRows() const;

private:
    QStandardItemModel* m_rows;
};
