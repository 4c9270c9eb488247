// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FormCopyPreview.h"
#include "gui/FormPreview.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// What a dry run tells, as the table shows it.
QString ActName(const QString& what) {
    // The words are compared as the dry run spells them, and the display text comes from the
    // dialog's own tr, so all four strings sit in its translation context although this is a free
    // function.
    if (what == u"copy")
        return FormCopyPreview::tr("copy");
    if (what == u"update")
        return FormCopyPreview::tr("update");
    if (what == u"keep")
        return FormCopyPreview::tr("keep");
    if (what == u"delete")
        return FormCopyPreview::tr("delete");
    // A word outside the four is shown untranslated, so its row still says what was done.
    return what;
}

} // namespace

// Everything shown is worked out once, here, from the arguments; nothing is refreshed later. The
// table gets its rows first, because the loop also counts the files that the sentence under the
// table needs.
FormCopyPreview::FormCopyPreview(const QList<Row>& rows, const QString& source, const QString& dest,
                                 qint64 bytesToCopy, qint64 bytesFree, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormCopyPreview"));
    setWindowTitle(tr("Copy to"));
    const QLocale locale;
    // Both folders go in with a single arg call: a folder whose own name holds "%2" is then not
    // mistaken for the second place marker, as it could be with two chained calls.
    FoldersLabel = new QLabel(tr("From: %1\nTo: %2").arg(source, dest), this);
    FoldersLabel->setObjectName(QStringLiteral("FoldersLabel"));
    // Without plain text a folder name that looks like markup would be rendered instead of shown.
    FoldersLabel->setTextFormat(Qt::PlainText);
    FoldersLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_rows = new QStandardItemModel(0, 4, this);
    m_rows->setHorizontalHeaderLabels(
        {tr("Action"), tr("Source"), tr("On the device"), tr("Size")});
    int files = 0;
    for (const Row& row : rows) {
        QList<QStandardItem*> cells;
        // The cells follow the order of the header labels. A negative size, a folder's -1, gives
        // an empty cell, and the size must stay last, since the alignment below is set on the last
        // cell.
        cells << new QStandardItem(ActName(row.What))
              << new QStandardItem(FormPreview::Relative(row.Source, source))
              << new QStandardItem(FormPreview::Relative(row.Dest, dest))
              << new QStandardItem(row.Size < 0 ? QString() : locale.formattedDataSize(row.Size));
        cells.back()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QStandardItem* cell : cells)
            cell->setEditable(false);
        m_rows->appendRow(cells);
        // Folders and rows that write nothing are left out of the count: a copied folder (-1), a
        // copied file, an updated file and a kept file make 2.
        if (row.Size >= 0 && (row.What == u"copy" || row.What == u"update"))
            ++files;
    }
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setModel(m_rows);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(false);
    Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Widths are fitted to the contents, so this has to come after the filled model is set.
    Table->resizeColumnToContents(0);
    Table->resizeColumnToContents(3);

    // An exact fit counts as fitting: 100 bytes to copy with 100 free leaves the button enabled,
    // 101 disables it.
    const bool fits = bytesToCopy <= bytesFree;
    const QString written = locale.formattedDataSize(bytesToCopy);
    const QString available = locale.formattedDataSize(bytesFree);
    QString space =
        files == 1 ? tr("1 file to write, %1; %2 free on the destination.").arg(written, available)
                   : tr("%1 files to write, %2; %3 free on the destination.")
                         .arg(QString::number(files), written, available);
    if (!fits)
        space += u' ' + tr("The copy does not fit: nothing would be copied.");
    SpaceLabel = new QLabel(space, this);
    SpaceLabel->setObjectName(QStringLiteral("SpaceLabel"));
    SpaceLabel->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    CopyButton = buttons->addButton(tr("&Copy"), QDialogButtonBox::AcceptRole);
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CopyButton->setEnabled(fits);
    CopyButton->setDefault(fits);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FoldersLabel);
    layout->addWidget(Table, 1);
    layout->addWidget(SpaceLabel);
    layout->addWidget(buttons);
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 28);
}

// Reads the model directly, in the order the rows were given. Taking item() without a null check
// relies on the constructor filling all four columns of each row.
QList<QStringList> FormCopyPreview::ShownRows() const {
    QList<QStringList> shown;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_rows->columnCount(); ++column)
            cells << m_rows->item(row, column)->text();
        shown << cells;
    }
    return shown;
}
