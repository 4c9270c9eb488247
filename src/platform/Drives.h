// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One mounted file system a user would pick: identified by its root path, shown with its
// label where it has one.
struct DriveEntry {
    QString Root;
    QString Label;

    bool operator==(const DriveEntry&) const = default;
};

// The machine's drives as the drive and folder lists see them. The system's mount table and
// the readability of a root are the only things read from outside, so tests can put planned
// drives (folders of a temporary tree, one of them not ready) in their place.
class Drives {
public:
    virtual ~Drives() = default;

    // The mounted file systems, pseudo file systems left out, sorted by root path.
    virtual QList<DriveEntry> List() const;
    // A drive is ready when its root folder can be opened and read.
    virtual bool IsReady(const QString& root) const;
    // The process's working folder.
    virtual QString WorkingFolder() const;
    // Changes whenever a file system is mounted or unmounted: the mount table's text.
    virtual QByteArray MountsStamp() const;

    // The root of the listed drive that holds path (the longest root containing it), or ""
    // when no listed drive holds it.
    QString DriveOf(const QString& path) const;
    // The working folder when it lies on that drive, else the drive's root.
    QString CurrentFolder(const QString& drive) const;
    // Throws Failure 68 ("Device unavailable") when the drive's root cannot be read.
    void EnsureReady(const QString& root) const;
};

// What the drive list shows for a drive: "/media/usb [STICK]", or the root alone.
QString DriveDisplayName(const DriveEntry& drive);

// Kernel and system interfaces that hold no user files (proc, sysfs, cgroup, devpts, ...),
// judged by their type and by where they are mounted.
bool IsPseudoFileSystem(const QByteArray& type, const QString& root);

// The longest of roots that holds path, compared by whole path components: "/media/usb"
// holds "/media/usb/a" but not "/media/usb2". "" when none does.
QString DriveOfPath(const QString& path, const QStringList& roots);

// A folder path in the form the folder list reports: absolute, cleaned, without a trailing
// separator except for the root "/".
QString CleanFolderPath(const QString& path);

// The names of the subfolders of folder that a user picks from: not hidden (no leading "."),
// sorted by their upper-cased form, ties by the exact name. Symbolic links to folders count,
// as they do in a file dialog.
QStringList ListSubfolders(const QString& folder);

// Whether path names an existing folder (following symbolic links).
bool FolderExists(const QString& path);
