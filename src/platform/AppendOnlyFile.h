// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

// A file that only ever grows, one whole append at a time, for a log that must survive the
// program being killed at any instant and the power going: each Append is in the kernel's
// hands when it returns, so a kill leaves every earlier append whole and at most the last one
// cut short; MakeDurable puts every append so far on stable storage, size and all, before it
// returns, so that what the caller does next (a rename) can never reach the disk before them.
//
// The first kWrittenFirst bytes go out by one write() each. Past them, where the file system
// allows, the appends are stores into a shared mapping of the file: they reach the page cache
// without a system call, and a killed process leaves them there as it would a write(). The
// space for them is reserved ahead (fallocate) in chunks that grow with the file, so that a
// store never meets a page without disk space behind it; the file is then larger than its
// content, by zero bytes, until it is closed (its reader stops at the first zero byte after
// the last whole line). A file system that refuses the reservation or the mapping (FUSE
// ones, some FAT drivers), or a full disk, sends the appends back to write().
class AppendOnlyFile {
public:
    // Creates path, which must not exist yet (an earlier file is never taken over), and syncs
    // its folder so that the file itself survives a power cut. Throws a Failure naming path.
    explicit AppendOnlyFile(const QString& path);
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Writes bytes with one write(), or stores them into the mapping; a short write or a
    // refusal throws a Failure, and so does every later Append: what follows a torn append
    // is never written.
    void Append(const QByteArray& bytes);
    // Every append so far is on stable storage when this returns (nothing is done when none
    // came since the last time), the whole ones before a refused append too. A refused sync
    // throws a Failure naming the file, and so does every later Append or sync.
    void MakeDurable();
    // The same, whether or not anything was appended since.
    void Sync();
    // Everything the file system holds, the renames made since the last sync among them, is
    // on stable storage when this returns. Syncing the file alone does not do that: where its
    // space is reserved ahead, ext4 writes its pages without committing its own journal.
    void SyncFileSystem();
    // Closes and deletes the file, then syncs its folder.
    void Remove();

    const QString& Path() const { return m_path; }
    // Whether every write to the file is a request to a file-system process (FUSE).
    bool WritesAreRequests() const { return m_fullSync; }
    // Whether the appends go into the mapping now.
    bool Mapped() const { return m_map != nullptr; }

    // How many bytes are written by write() before the appends go to the mapping: a short
    // file (most runs rename a few hundred entries) never pays for setting a mapping up.
    static constexpr off_t kWrittenFirst = 64 * 1024;

    // For tests: the error numbers the file system is taken to answer to the reservation and
    // to the mapping (0: ask it), to take the paths of one that refuses them.
    struct Refusals {
        int Reserve;
        int Map;
    };
    static inline Refusals TestRefusals{0, 0};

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
    // Whether n more bytes can be stored into the mapping at m_end (reserving and mapping
    // more as needed); false sends them to write().
    bool MappedRoomFor(off_t n);
    // Back to write() for good: the mapping goes and the zero tail is cut off.
    void StopMapping();
    void Unmap();

    int m_fd = -1;
    bool m_broken = false;
    // The content's end: where the next append goes.
    off_t m_end = 0;
    // Whether the appends may go to a mapping yet (until the file system refused one).
    bool m_mayMap = true;
    // Where the reserved space ends (the file's size while mapped), 0 while not mapped.
    off_t m_reserved = 0;
    // The mapped window of the file: m_mapSize bytes from offset m_mapStart.
    char* m_map = nullptr;
    off_t m_mapStart = 0;
    off_t m_mapSize = 0;
    bool m_syncFailed = false;
    // Whether something was appended since the last sync.
    bool m_unsynced = false;
    // Whether a sync must be an fsync: a FUSE file system may write a file's size to its
    // device only then (exfat-fuse does), where fdatasync would leave it behind.
    bool m_fullSync = false;
};
