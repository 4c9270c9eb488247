#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// A file that only ever grows, one whole write at a time, for a log that must survive the
// program being killed at any instant: each Append is one write() of the bytes given, so a
// kill leaves every earlier append whole and at most the last one cut short. A helper thread
// syncs what was appended to the disk at least once a second (the appends never wait for
// it), and Sync does at once.
class AppendOnlyFile {
public:
    // Creates path, which must not exist yet (an earlier file is never taken over), and syncs
    // its folder so that the file itself survives a power cut. Throws a Failure naming path.
    explicit AppendOnlyFile(const QString& path);
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Writes bytes with one write(); a short write or a refusal throws a Failure, and so
    // does every later Append: what follows a torn append is never written.
    void Append(const QByteArray& bytes);
    void Sync();
    // Closes and deletes the file, then syncs its folder.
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
    void SyncEverySecond();
    void StopSyncing();

    int m_fd = -1;
    bool m_broken = false;
    // Set by Append, cleared by the helper thread before it syncs.
    std::atomic<bool> m_unsynced{false};
    // Set by the helper thread when a sync failed: the next Append fails.
    std::atomic<int> m_syncError{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_syncer;
};
