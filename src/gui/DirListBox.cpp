// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DirListBox.h"
#include "platform/Failure.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace {

// Shows a folder's chain of ancestors as nested lines, with its subfolders under the last one.
// Each line carries its full path under this role, and OpenLine reads it back from there. SetPath,
// SetDrive and OpenLine have a folder checked before Apply stores it, rebuilds the lines through
// Fill and emits Changed, so a failed check leaves the chosen path alone.
constexpr int kPathRole = Qt::UserRole;

QTreeWidgetItem* NewLine(const QString& text, const QString& path, const QIcon& icon) {
    auto* line = new QTreeWidgetItem(QStringList{text});
    line->setData(0, kPathRole, path);
    line->setIcon(0, icon);
    return line;
}

// The root already ends in its separator: "/" and "usb" give "/usb", while "/media" and "usb" give
// "/media/usb".
QString ChildPath(const QString& folder, const QString& name) {
    return folder == u"/" ? u'/' + name : folder + u'/' + name;
}

} // namespace

DirListBox::DirListBox(QWidget* parent) : DirListBox(std::make_shared<const Drives>(), parent) {}

DirListBox::DirListBox(std::shared_ptr<const Drives> drives, QWidget* parent)
    : QTreeWidget(parent), m_drives(std::move(drives)) {
    setHeaderHidden(true);
    setColumnCount(1);
    // The user cannot fold lines: Fill expands them all, and a double-click is kept for opening a
    // folder.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(fontMetrics().averageCharWidth() * 2);
    // Long names scroll sideways rather than being cut off.
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A stretched last section would override the resize mode just set.
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemActivated, this, &DirListBox::OpenLine);
}

QString DirListBox::Path() const {
    return m_path;
}

void DirListBox::SetPath(const QString& path) {
    const QString folder = CleanFolderPath(path);
    CheckFolder(folder);
    Apply(folder);
}

void DirListBox::SetDrive(const QString& drive) {
    m_drives->EnsureReady(drive);
    SetPath(m_drives->CurrentFolder(drive));
}

void DirListBox::Refresh() {
    Fill();
}

QString DirListBox::LinePath(const QTreeWidgetItem* line) {
    return line->data(0, kPathRole).toString();
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    // Enter opens the line and ends there: it must not go on to press a window's default
    // button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no current line Enter opens nothing but is still swallowed.
        if (currentItem())
            OpenLine(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirListBox::Fill() {
    clear();
    // No folder is chosen until the first successful SetPath, and the list stays empty until then.
    if (m_path.isEmpty())
        return;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    QTreeWidgetItem* current = NewLine(QStringLiteral("/"), QStringLiteral("/"), openIcon);
    addTopLevelItem(current);
    QString folder = QStringLiteral("/");
    // "/media/usb" gives the lines "/media" and "/media/usb", each a child of the one before. The
    // root gives no names, so its own line stays the current one.
    for (const QString& name : m_path.split(u'/', Qt::SkipEmptyParts)) {
        folder = ChildPath(folder, name);
        auto* line = NewLine(name, folder, openIcon);
        current->addChild(line);
        current = line;
    }
    QFont chosen = current->font(0);
    chosen.setBold(true);
    current->setFont(0, chosen);
    current->setToolTip(0, tr("The chosen folder"));
    for (const QString& name : ListSubfolders(m_path))
        current->addChild(NewLine(name, ChildPath(m_path, name), closedIcon));
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
}

void DirListBox::OpenLine(QTreeWidgetItem* line) {
    if (!line)
        return;
    // Copied out before Fill can run, since its clear() deletes the line.
    const QString folder = LinePath(line);
    if (folder == m_path) {
        // Choosing the folder again reads it again: other programs may have changed it.
        Fill();
        // Apply ignores a path equal to the current one, so Changed would not tell listeners of
        // this fresh reading.
        Q_EMIT Reopened();
        return;
    }
    try {
        CheckFolder(folder);
    } catch (const Failure&) {
        // The folder went away or its drive is gone: show what is there now, and say nothing
        // (the program shows no messages of its own).
        Fill();
        return;
    }
    Apply(folder);
}

void DirListBox::CheckFolder(const QString& folder) const {
    // The drive comes first, so that a drive that is not ready is reported as such and not as a
    // missing folder.
    m_drives->EnsureReady(m_drives->DriveOf(folder));
    if (!FolderExists(folder))
        throw Failure(FailureNumber::PathNotFound, FailureText(FailureNumber::PathNotFound));
}

void DirListBox::Apply(const QString& folder) {
    if (folder == m_path)
        return;
    m_path = folder;
    Fill();
    // Emitted last: a handler that calls Path() or looks at the lines finds the new folder.
    Q_EMIT Changed();
}
