#pragma once

#include "platform/Failure.h"

#include <QString>

#include <atomic>

// A source file that could not be read (or went away) while it was being copied: the copy
// skips it and goes on. Any other Failure from the copier is the destination's and ends the run.
struct SourceUnreadable {
    Failure Why;
};

// A copy written under a hidden temporary name in its destination folder, complete and on the
// device: its contents, the source's modification time, flushed (fsync).
struct WrittenCopy {
    QString TemporaryPath;
    qint64 Size = 0;
    // The modification time the destination gives the copy (its own resolution), in ns.
    qint64 DestMtime = 0;
};

// Copies file contents through the kernel in large blocks (copy_file_range, and read and
// write where the two file systems cannot do that between them).
class FileCopier {
public:
    // Writes a copy of source into destFolder under a fresh temporary name. A copy that cannot
    // be finished is removed before the failure is thrown. bytesDone is counted up as the
    // contents go (none, when null).
    static WrittenCopy Write(const QString& source, const QString& destFolder, qint64 mtime,
                             std::atomic<qint64>* bytesDone);

    // The temporary names, which the run that made them or the next one removes.
    static bool IsTemporaryName(const QString& name);
    // A fresh hidden name for an entry about to be replaced in its folder.
    static QString SetAsideName();

    // Gives a folder a modification time; failures are ignored (the contents are what count).
    static void SetMtime(const QString& path, qint64 mtime);
};
