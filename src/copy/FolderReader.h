// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// One entry of a folder as the copy sees it: read without following a symbolic link.
struct DiskEntry {
    enum class Kind { File, Folder, Link, Special };
    QString Name;
    Kind Type = Kind::File;
    qint64 Size = 0;
    // Modification time in nanoseconds since the epoch.
    qint64 Mtime = 0;
};

// The entries of a folder ("." and ".." left out), in no particular order. A folder that
// cannot be read fails with the Failure its error gives, naming the folder.
class FolderReader {
public:
    static std::vector<DiskEntry> Read(const QString& folder);
    // The entry at path, or false when there is none (other errors fail).
    static bool Stat(const QString& path, DiskEntry& entry);
};

// The bytes of a full path for the system calls.
QByteArray DiskBytes(const QString& path);
