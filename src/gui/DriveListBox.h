// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Drives.h"

#include <QComboBox>
#include <QTimer>

#include <memory>

// The drive list: a drop-down list of the machine's drives. Its value is the root path of the
// chosen drive. Changed() follows the handler rule: it fires whenever the drive changes, by
// the user or by code, and never for a drive set to the one already chosen.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);
    // drives: where the list learns the machine's drives (a planned set in tests).
    explicit DriveListBox(std::shared_ptr<const Drives> drives, QWidget* parent = nullptr);

    // The root path of the chosen drive; "" while none is chosen.
    QString Drive() const;
    // Chooses the drive that holds pathOrDrive (a drive's root, or any path on it). Throws
    // Failure 68 when no drive holds it.
    void SetDrive(const QString& pathOrDrive);

    // Reads the drives again, keeping the chosen one (it stays listed while chosen, even if
    // it went away). Runs every time the list drops down, and whenever a drive is mounted or
    // unmounted while the program runs, so new media show up.
    void Refresh();

    void showPopup() override;

    // How often the list looks whether a drive was mounted or unmounted.
    static constexpr int MountsPollMilliseconds = 1000;

Q_SIGNALS:
    void Changed();

private:
    void Fill(const QList<DriveEntry>& drives);
    void IndexChanged();

    void CheckMounts();

    std::shared_ptr<const Drives> m_drives;
    QString m_drive;
    QByteArray m_mounts;
    QTimer m_mountsPoll;
};
