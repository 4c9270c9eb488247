// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DriveListBox.h"
#include "platform/Failure.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QSignalBlocker>

DriveListBox::DriveListBox(QWidget* parent)
    : DriveListBox(std::make_shared<const Drives>(), parent) {}

DriveListBox::DriveListBox(std::shared_ptr<const Drives> drives, QWidget* parent)
    : QComboBox(parent), m_drives(std::move(drives)) {
    setEditable(false);
    m_mounts = m_drives->MountsStamp();
    Fill(m_drives->List());
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::IndexChanged);
    connect(&m_mountsPoll, &QTimer::timeout, this, &DriveListBox::CheckMounts);
    m_mountsPoll.start(MountsPollMilliseconds);
}

void DriveListBox::CheckMounts() {
    const QByteArray mounts = m_drives->MountsStamp();
    if (mounts == m_mounts)
        return;
    // An open list keeps its lines while the user picks one; it reads the drives again when
    // it next opens.
    if (!view()->isVisible())
        Refresh();
}

QString DriveListBox::Drive() const {
    return m_drive;
}

void DriveListBox::SetDrive(const QString& pathOrDrive) {
    const QString root = m_drives->DriveOf(pathOrDrive);
    if (root.isEmpty())
        throw Failure(FailureNumber::DeviceUnavailable,
                      FailureText(FailureNumber::DeviceUnavailable));
    int index = findData(root);
    if (index < 0) {
        Refresh();
        index = findData(root);
    }
    if (index < 0) {
        // Known to the lookup but not to the list (the mount table changed in between).
        const QSignalBlocker blocker(this);
        addItem(root, root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void DriveListBox::Refresh() {
    m_mounts = m_drives->MountsStamp();
    QList<DriveEntry> drives = m_drives->List();
    if (!m_drive.isEmpty() && std::none_of(drives.begin(), drives.end(),
                                           [this](const auto& d) { return d.Root == m_drive; }))
        drives.append(DriveEntry{m_drive, {}});
    const QSignalBlocker blocker(this);
    clear();
    Fill(drives);
    setCurrentIndex(findData(m_drive));
}

void DriveListBox::showPopup() {
    Refresh();
    // Mount paths are often longer than the box is wide; the open list shows them whole.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() +
                            view()->verticalScrollBar()->sizeHint().width());
    QComboBox::showPopup();
}

void DriveListBox::Fill(const QList<DriveEntry>& drives) {
    for (const DriveEntry& drive : drives)
        addItem(DriveDisplayName(drive), drive.Root);
}

void DriveListBox::IndexChanged() {
    const QString drive = currentData().toString();
    if (drive == m_drive)
        return;
    m_drive = drive;
    Q_EMIT Changed();
}
