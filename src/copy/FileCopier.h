// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <QString>

#include <atomic>

// A source file that could not be read (or went away) while it was being copied: the copy
// skips it and goes on. Any other Failure from the copier is the destination's and ends the run.
struct SourceUnreadable {
    Failure Why;
};

// A copy written under a temporary name in the destination's staging folder, complete: its
// contents and the source's modification time (the caller flushes it to the device).
struct WrittenCopy {
    // Where the copy was written, or empty for one without a name yet (Unnamed).
    QString TemporaryPath;
    // A copy written as a file without a name in its own destination folder (O_TMPFILE),
    // open until it is given its name; -1 for one written under TemporaryPath.
    int Unnamed = -1;
    qint64 Size = 0;
    // The modification time the destination gives the copy (its own resolution), in ns.
    qint64 DestMtime = 0;
};

// What the copies of one run learn of the destination, shared by the threads writing them: a
// way it refused is not tried again.
struct WriteWays {
    // Files without a name (O_TMPFILE).
    std::atomic<bool> Unnamed{true};
    // copy_file_range between the source and the destination.
    std::atomic<bool> Kernel{true};
};

// Copies file contents through the kernel in large blocks (copy_file_range, and read and
// write where the two file systems cannot do that between them).
class FileCopier {
public:
    // Writes a copy of source into the staging folder under a fresh name. A copy that cannot
    // be finished is removed before the failure is thrown. bytesDone is counted up as the
    // contents go (none, when null).
    // With unnamedIn, the copy is written as a file without a name in that folder where the
    // file system can (ext4, XFS, Btrfs, tmpfs: a run stopped in any way leaves nothing of it),
    // and in the staging folder where it cannot (FAT, exFAT, FUSE).
    // ways, when given, tells the ways to try and is told the ways refused.
    static WrittenCopy Write(const QString& source, const QString& staging, qint64 mtime,
                             std::atomic<qint64>* bytesDone, const QString* unnamedIn = nullptr,
                             WriteWays* ways = nullptr);
    // Gives an unnamed copy its name, replacing nothing (FileExists when the name is taken),
    // and closes it.
    static void Link(WrittenCopy& copy, const QString& path);
    // Removes a copy that is not to take its name.
    static void Discard(WrittenCopy& copy);

    // The hidden folder in the destination folder where copies are written before they take
    // their names, and copies about to be replaced are set aside: whatever it holds at the
    // start of a run was left by one that was stopped, and goes. A copy moved from there into
    // its folder is written in that folder in the order the run makes its entries, with no
    // temporary entry before it that a later entry could take the place of.
    static constexpr QStringView StagingName = u".dorvane-tmp";
    // A fresh name in the staging folder for a copy about to be replaced.
    static QString SetAsideName();

    // Gives a folder a modification time; failures are ignored (the contents are what count).
    static void SetMtime(const QString& path, qint64 mtime);
};
