// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Drives.h"

// Drives planned on folders of a temporary tree, in place of the machine's mount table. A
// root listed in Dead stands for a drive whose root cannot be read (a dead network mount).
class PlannedDrives : public Drives {
public:
    QList<DriveEntry> Entries;
    QString Working;
    QStringList Dead;

    QList<DriveEntry> List() const override { return Entries; }
    bool IsReady(const QString& root) const override {
        return !Dead.contains(root) && Drives::IsReady(root);
    }
    QString WorkingFolder() const override { return Working; }
    QByteArray MountsStamp() const override {
        QByteArray stamp;
        for (const DriveEntry& entry : Entries)
            stamp += entry.Root.toUtf8() + '\n';
        return stamp;
    }
};
