// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

// A file that only ever grows, one whole append at a time, for a log that must survive the
// program being killed at any instant and the power going: each Append is in the kernel's
// hands when it returns (one write()), so a kill leaves every earlier append whole and at most
// the last one cut short; MakeDurable puts every append so far on stable storage, size and
// all, before it returns, so that what the caller does next (a rename) can never reach the
// disk before them. The file holds its appends and nothing else: every append grows it.
class AppendOnlyFile {
public:
    // Creates path, which must not exist yet (an earlier file is never taken over), and syncs
    // its folder so that the file itself survives a power cut. Throws a Failure naming path.
    explicit AppendOnlyFile(const QString& path);
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Writes bytes with one write() (after those of AppendLater before it); a short write or a
    // refusal throws a Failure, and so does every later Append: what follows a torn append is
    // never written.
    void Append(const QByteArray& bytes);
    // Appends bytes with the next Append, MakeDurable or Sync, in one write() with all the
    // bytes gathered so far: many short appends that need be in the file only before a sync
    // cost one system call. Their disk space is reserved now (fallocate, past the file's
    // end), so that the write cannot fail for the want of it: where none is left, the bytes
    // gathered before are written and the Failure of a full disk is thrown, as Append would
    // throw it for these bytes. Where the file system reserves no space, the bytes are written
    // at once; on FUSE they are gathered all the same (every write is a request to the file
    // system's process), and a full disk fails the gathered bytes whole.
    void AppendLater(const QByteArray& bytes);
    // Every append so far is on stable storage when this returns (nothing is done when none
    // came since the last time), the whole ones before a refused append too. A refused sync
    // throws a Failure naming the file, and so does every later Append or sync.
    void MakeDurable();
    // The same, whether or not anything was appended since.
    void Sync();
    // Everything the file system holds, the renames made since the last sync among them, is
    // on stable storage when this returns.
    void SyncFileSystem();
    // Whether every change the file system made before an append reaches stable storage no
    // later than that append does, so that SyncFileSystem is never needed to keep them in
    // order: ext4 writes the growth of a file and every rename into one journal of its own,
    // committed in order.
    bool KeepsChangesInOrder() const { return m_inOrder; }
    // Closes and deletes the file, then syncs its folder; the bytes gathered are dropped.
    void Remove();

    const QString& Path() const { return m_path; }
    // The whole content of the file at path; nothing when there is no such entry. A path that
    // is not a plain file, or cannot be read, throws a Failure naming it.
    static std::optional<QByteArray> ReadWhole(const QString& path);
    // Why a file of that path could not be created, "" when it could (the folder exists, is
    // writable and holds no entry of that name).
    static QString CreationProblem(const QString& path);
    // Whether the folder of path holds an entry named exactly as path's last component,
    // compared byte for byte (a case-insensitive file system answers a plain look-up for
    // every spelling of a name).
    static bool HoldsExactly(const QString& path);
    static void RemovePath(const QString& path);
    // Whether the file at path is open as an AppendOnlyFile now, by this or another process
    // (it holds a lock on it while it is open); false where the file system has no locks.
    static bool InUse(const QString& path);

private:
    QString m_path;
    QByteArray m_pathBytes;
    int m_fd = -1;
    bool m_broken = false;
    // The bytes gathered by AppendLater, and how far the file's space is reserved.
    void WriteGathered();
    QByteArray m_gathered;
    off_t m_size = 0;
    off_t m_reserved = 0;
    bool m_mayReserve = true;
    bool m_syncFailed = false;
    // Whether something was appended since the last sync.
    bool m_unsynced = false;
    // Whether a sync must be an fsync: a FUSE file system may write a file's size to its
    // device only then (exfat-fuse does), where fdatasync would leave it behind.
    bool m_fullSync = false;
    bool m_inOrder = false;
};
