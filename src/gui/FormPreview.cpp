// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/FormPreview.h"
#include "gui/RunSummary.h"
#include "run/RunPreview.h"
#include "gui/WindowSettings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// An entry's folder and name, relative to the chosen folder.
std::pair<QString, QString> FolderAndName(const QString& path, const QString& folder) {
    // With the folder "/a", the path "/a/b/c.txt" becomes "b/c.txt" and is split at its last slash
    // into "b" and "c.txt". A path outside the folder stays whole, so its full parent path is
    // returned as the folder.
    const QString relative = FormPreview::Relative(path, folder);
    const qsizetype slash = relative.lastIndexOf(u'/');
    // No slash is left when the entry lies directly in the chosen folder, which is shown as ".".
    if (slash < 0)
        return {QStringLiteral("."), relative};
    return {relative.left(slash), relative.mid(slash + 1)};
}

// The items belong to nobody until the caller hands the list to a model's appendRow, which takes
// them over. The tool tip repeats the full text because the table cuts long cells in the middle.
QList<QStandardItem*> Row(const QStringList& cells) {
    QList<QStandardItem*> row;
    for (const QString& cell : cells) {
        auto* item = new QStandardItem(cell);
        item->setEditable(false);
        item->setToolTip(cell);
        row.append(item);
    }
    return row;
}

QSortFilterProxyModel* FilterOver(QAbstractItemModel* model, QObject* parent) {
    auto* proxy = new QSortFilterProxyModel(parent);
    proxy->setSourceModel(model);
    // Key column -1 makes the filter look at all columns, so a row stays when any one of its cells
    // holds the text.
    proxy->setFilterKeyColumn(-1);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    return proxy;
}

} // namespace

QString FormPreview::Relative(const QString& path, const QString& folder) {
    // The run's paths are the folder, one separator and the rest: "/" gives "//name".
    const QString prefix = folder + u'/';
    // The separator is part of the prefix, so that "/a/bc" is not taken for something inside
    // "/a/b". The folder itself and paths outside it do not match and come back unchanged.
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    return path;
}

// Builds the dialog in a fixed order: widgets, then the source models and the count text, then the
// filtering proxies and their views, then the remembered geometry and columns. The later steps use
// what the earlier ones made, so they cannot simply be swapped.
FormPreview::FormPreview(const RunPreview& preview, const QString& folder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(tr("Preview"));
    // Kept because ColumnsKey needs it at the end of this constructor and again in done(), when
    // the preview itself is no longer at hand.
    m_restore = preview.Restore;
    setModal(true);

    FolderLabel = new QLabel(tr("Chosen folder: %1").arg(folder), this);
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    FolderLabel->setTextFormat(Qt::PlainText);
    FolderLabel->setWordWrap(true);
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* filterCaption = new QLabel(tr("&Filter:"), this);
    FilterBox = new QLineEdit(this);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    FilterBox->setPlaceholderText(tr("Show only the rows that hold this text"));
    FilterBox->setClearButtonEnabled(true);
    filterCaption->setBuddy(FilterBox);
    Table = new QTableView(this);
    Table->setObjectName(QStringLiteral("Table"));
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setWordWrap(true);
    ShownLabel = new QLabel(this);
    ShownLabel->setObjectName(QStringLiteral("ShownLabel"));
    KeptLabel = new QLabel(this);
    KeptLabel->setObjectName(QStringLiteral("KeptLabel"));
    KeptLabel->setWordWrap(true);
    KeptList = new QListView(this);
    KeptList->setObjectName(QStringLiteral("KeptList"));
    auto* buttons = new QDialogButtonBox(this);
    RenameButton = buttons->addButton(preview.Restore ? tr("&Restore") : tr("&Rename"),
                                      QDialogButtonBox::AcceptRole);
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    RenameButton->setObjectName(QStringLiteral("RenameButton"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Enter in the filter line must not start a run.
    RenameButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);
    // Enter in the filter line therefore presses Close, which rejects the dialog.
    CloseButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_rows = new QStandardItemModel(this);
    const RunOutcome& outcome = preview.Outcome;
    QString count;
    if (preview.Restore) {
        m_rows->setHorizontalHeaderLabels(
            {tr("Folder"), tr("Name now"), tr("Name restored"), tr("Would fail with")});
        // The last cell stays empty for a restore expected to succeed; otherwise it joins number
        // and text, so 5 and "denied" read "5: denied".
        for (const PlannedRestore& restore : preview.Restores) {
            const auto [from, name] = FolderAndName(restore.CurrentPath, folder);
            // The restored name keeps its path below the chosen folder, unlike the current name,
            // which is split into two columns. An entry that goes back to another folder can be
            // recognised by it.
            const QString restored = Relative(restore.OriginalPath, folder);
            m_rows->appendRow(Row({from, name, restored,
                                   restore.Ok ? QString()
                                              : QString::number(restore.ErrorNumber) +
                                                    QStringLiteral(": ") + restore.ErrorText}));
        }
        count =
            outcome.RestoredCount == 1
                ? tr("1 entry would be restored, %1 would fail.").arg(outcome.FailedRestoreCount)
                : tr("%1 entries would be restored, %2 would fail.")
                      .arg(outcome.RestoredCount)
                      .arg(outcome.FailedRestoreCount);
    } else {
        m_rows->setHorizontalHeaderLabels({tr("Folder"), tr("Old name"), tr("New name")});
        // One row per entry: its name before the run, in the folder it ends in, and the name
        // the whole run leaves it with.
        const QList<PlannedRename> entries = WholeRunRenames(preview.Renames);
        for (const PlannedRename& entry : entries) {
            // Only the name is taken from the old path; the folder column comes from the new path,
            // so an entry inside a renamed folder is listed under that folder's new name.
            const QString oldName = FolderAndName(entry.OldPath, folder).second;
            const auto [to, newName] = FolderAndName(entry.NewPath, folder);
            m_rows->appendRow(Row({to, oldName, newName}));
        }
        count = entries.size() == 1 ? tr("1 entry would be renamed.")
                                    : tr("%1 entries would be renamed.").arg(entries.size());
        // These two notes are added on lines of their own, and only when their lists are not
        // empty.
        if (const qsizetype tooLong = outcome.Names.StillTooLong.size(); tooLong > 0)
            count += u'\n' +
                     (tooLong == 1
                          ? tr("1 entry would still be longer than the maximum.")
                          : tr("%1 entries would still be longer than the maximum.").arg(tooLong));
        if (const qsizetype invalid = outcome.Names.StillInvalid.size(); invalid > 0)
            count += u'\n' +
                     (invalid == 1
                          ? tr("1 entry would still be invalid for the target.")
                          : tr("%1 entries would still be invalid for the target.").arg(invalid));
    }
    // This replaces the count built above instead of adding to it, since a count of 0 entries
    // would hide the real reason.
    if (outcome.Result == RunOutcome::Kind::NoRestoreFile)
        count = tr("%1 holds no restore file: nothing would be restored.").arg(folder);
    // The error is read only when there is one. Its text is the last value filled in and the path
    // is joined on afterwards, so percent signs in either are left alone.
    if (outcome.Result == RunOutcome::Kind::Failed && outcome.Error)
        count += u'\n' +
                 tr("The run would stop at a failure: %1: %2")
                     .arg(outcome.Error->Number)
                     .arg(outcome.Error->Text) +
                 (outcome.Error->Path.isEmpty() ? QString() : u' ' + outcome.Error->Path);
    CountLabel->setText(count);

    QStringList kept;
    for (const QString& path : preview.KeptPaths)
        kept.append(Relative(path, folder));
    m_kept = new QStringListModel(kept, this);
    KeptLabel->setText(kept.isEmpty()
                           ? tr("Every entry that needs a new name finds a usable one.")
                           : (kept.size() == 1
                                  ? tr("1 entry would keep its name: no usable name was found.")
                                  : tr("%1 entries would keep their names: no usable name was "
                                       "found.")
                                        .arg(kept.size())));
    // A restore hides both kept-name widgets. A rename always shows the label, which also reports
    // that nothing was kept, but shows the list only when it has rows.
    KeptLabel->setVisible(!preview.Restore);
    KeptList->setVisible(!preview.Restore && !kept.isEmpty());

    // The views work on the proxies, not on the source models: a row number taken from a view is a
    // position after filtering and sorting, and has to be mapped before it is used on m_rows.
    m_shownRows = FilterOver(m_rows, this);
    m_shownKept = FilterOver(m_kept, this);
    Table->setModel(m_shownRows);
    // Turning sorting on sorts at once by the header's current indicator, which is why the
    // indicator is cleared after this call and not before it.
    Table->setSortingEnabled(true);
    // The plan's own order (by path) until a header is clicked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->setVisible(false);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setWordWrap(false);
    Table->setTextElideMode(Qt::ElideMiddle);
    const int column = fontMetrics().averageCharWidth() * 28;
    // The last column is skipped because it stretches over the remaining width.
    for (int i = 0; i + 1 < m_rows->columnCount(); ++i)
        Table->setColumnWidth(i, column);
    KeptList->setModel(m_shownKept);
    KeptList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for about four lines plus the frame; a longer list scrolls and leaves the height to the
    // table.
    KeptList->setMaximumHeight(fontMetrics().height() * 4 + 2 * KeptList->frameWidth());
    connect(FilterBox, &QLineEdit::textChanged, this, &FormPreview::Filter);
    KeptList->setToolTip(tr("These entries keep their names: every name the rules gave them "
                            "was taken or unusable."));

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterCaption);
    filterRow->addWidget(FilterBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FolderLabel);
    layout->addLayout(filterRow);
    layout->addWidget(Table, 1);
    layout->addWidget(ShownLabel);
    layout->addWidget(CountLabel);
    layout->addWidget(KeptLabel);
    layout->addWidget(KeptList);
    layout->addWidget(buttons);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 40);
    const QSettings remembered = WindowSettings();
    // Comes after the default size and column widths so that remembered values win. With nothing
    // stored the byte array is empty, the restore calls change nothing and the defaults stay. The
    // header state needs the model to be set already, and it carries the sort indicator too, so a
    // remembered sorting can replace the plan's order.
    restoreGeometry(remembered.value(QStringLiteral("preview/geometry")).toByteArray());
    Table->horizontalHeader()->restoreState(remembered.value(ColumnsKey()).toByteArray());
    // The filter line starts empty and sends no change signal, so the label needs this first call.
    CountShown();
    FilterBox->setFocus();
}

// The restore table has four columns and the rename table three, so each keeps its header state
// under its own key; the window geometry is shared by both.
QString FormPreview::ColumnsKey() const {
    return m_restore ? QStringLiteral("preview/restoreColumns")
                     : QStringLiteral("preview/renameColumns");
}

// Accepting and rejecting both end here, so the layout is remembered whichever button closed the
// dialog. It is saved before the base class hides the window.
void FormPreview::done(int result) {
    QSettings remembered = WindowSettings();
    remembered.setValue(QStringLiteral("preview/geometry"), saveGeometry());
    remembered.setValue(ColumnsKey(), Table->horizontalHeader()->saveState());
    QDialog::done(result);
}

// The text is matched literally, so "*" or "[" finds just that character, and an empty text brings
// all rows back. Table and kept list are filtered together, but the label counts the table's rows
// only.
void FormPreview::Filter(const QString& text) {
    m_shownRows->setFilterFixedString(text);
    m_shownKept->setFilterFixedString(text);
    CountShown();
}

// Compares the unfiltered model with its proxy: 340 planned entries of which 12 match give "12 of
// 340 entries shown". The proxy must have its new filter before this is called.
void FormPreview::CountShown() {
    const int all = m_rows->rowCount();
    const int shown = m_shownRows->rowCount();
    ShownLabel->setText(all == 1 ? tr("%1 of 1 entry shown").arg(shown)
                                 : tr("%1 of %2 entries shown").arg(shown).arg(all));
}

// Reads through the proxy, so the result follows the current filter and sorting, unlike the plan
// held in m_rows.
QList<QStringList> FormPreview::ShownRows() const {
    QList<QStringList> rows;
    for (int row = 0; row < m_shownRows->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_shownRows->columnCount(); ++column)
            cells.append(m_shownRows->index(row, column).data().toString());
        rows.append(cells);
    }
    return rows;
}

// Also goes through the proxy and so follows the filter. It reads the model and not the view, so
// it returns the names even while the list is hidden.
QStringList FormPreview::ShownKept() const {
    QStringList kept;
    for (int row = 0; row < m_shownKept->rowCount(); ++row)
        kept.append(m_shownKept->index(row, 0).data().toString());
    return kept;
}
