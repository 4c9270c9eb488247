// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppendOnlyFile.h"
#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Keeps a log file that grows by whole appends and goes to stable storage on request. Append
// writes its bytes at once, while AppendLater reserves disk space and gathers bytes in memory
// until an Append, MakeDurable, Sync or the destructor hands them to the kernel through
// WriteGathered. Two flags carry a failure on to later calls: m_broken, set by a refused write,
// reservation or sync, stops further appends, and m_syncFailed stops further syncs. The
// constructor asks for the file system's type, which later decides between fsync and fdatasync.
// The static functions need only a path.
Failure FileFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Text += QStringLiteral(" (") + path + u')';
    return failure;
}

// "/a/log" gives "/a", "/log" gives "/", and a bare "log" gives ".", the working folder.
QByteArray FolderBytes(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : EncodeName(path.left(slash));
}

// A name made or removed is a change to the folder, which a sync of the file itself need not
// cover.
void SyncFolder(const QString& path) {
    const int fd = ::open(FolderBytes(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// What statfs answers for a FUSE file system.
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
constexpr decltype(statfs::f_type) kExt4Magic = 0xEF53;

// False means that the sync counts as done, so callers carry on as after a success.
bool SyncRefused(int err) {
    // File systems without a sync of their own (some FUSE ones) answer these.
    return err != EINVAL && err != ENOSYS && err != EOPNOTSUPP;
}

} // namespace

AppendOnlyFile::AppendOnlyFile(const QString& path) : m_path(path) {
    if (!CanEncodeName(path))
        throw Failure(FailureNumber::BadFileName, FailureText(FailureNumber::BadFileName));
    m_pathBytes = EncodeName(path);
    m_fd = ::open(m_pathBytes.constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0)
        throw FileFailure(errno, path);
    // Held for as long as the file is open, so that nobody takes it for one left behind.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // When fstatfs fails both flags stay false: syncs use fdatasync, and no order of changes is
    // promised.
    struct statfs fs;
    const bool known = ::fstatfs(m_fd, &fs) == 0;
    m_fullSync = known && fs.f_type == kFuseMagic;
    m_inOrder = known && fs.f_type == kExt4Magic;
    SyncFolder(path);
}

AppendOnlyFile::~AppendOnlyFile() {
    if (m_fd >= 0) {
        // An exception leaving a destructor would end the program, so the Failure stops here.
        try {
            WriteGathered();
        } catch (const Failure&) {
            // As a refused Append: the file ends with its last whole append.
        }
        ::fdatasync(m_fd);
        ::close(m_fd);
    }
}

void AppendOnlyFile::Append(const QByteArray& bytes) {
    if (m_broken || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier write to %1 failed").arg(m_path));
    // Gathered bytes came first and must stay first in the file. WriteGathered empties m_gathered
    // before it calls back into Append, so the second call goes straight to the write.
    if (!m_gathered.isEmpty()) {
        m_gathered += bytes;
        WriteGathered();
        return;
    }
    ssize_t n;
    do
        n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    // A short write sets no errno, so it is reported as a full disk.
    if (n != bytes.size()) {
        m_broken = true;
        throw FileFailure(n < 0 ? errno : ENOSPC, m_path);
    }
    m_size += n;
    m_unsynced = true;
}

void AppendOnlyFile::WriteGathered() {
    if (m_gathered.isEmpty())
        return;
    // Gone whether written or not: a refused write fails every later one anyway.
    const QByteArray gathered = std::exchange(m_gathered, {});
    Append(gathered);
}

void AppendOnlyFile::AppendLater(const QByteArray& bytes) {
    if (m_broken || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier write to %1 failed").arg(m_path));
    // Where the file would end with the gathered bytes and these; m_size counts written bytes
    // only.
    const off_t end = m_size + m_gathered.size() + bytes.size();
    if (m_mayReserve && end > m_reserved) {
        // Space for the bytes to come too, in steps that grow with the file; where the disk
        // has not that much left, space for these bytes alone.
        const off_t from = std::max(m_reserved, m_size);
        // Half the file's size, within 64 KiB and 4 MiB: a file of 1 MiB reserves 512 KiB ahead,
        // an empty one 64 KiB.
        const off_t ahead = std::clamp(m_size / 2, off_t(64 * 1024), off_t(4 * 1024 * 1024));
        int err = 0;
        for (const off_t to : {end + ahead, end}) {
            do
                err = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0 ? 0 : errno;
            while (err == EINTR);
            if (err == 0) {
                m_reserved = to;
                break;
            }
            // A smaller request helps only against a lack of space or quota; other errors end the
            // attempts.
            if (err != ENOSPC && err != EDQUOT)
                break;
        }
        if (err == ENOSPC || err == EDQUOT) {
            // Must come before m_broken is set, since Append refuses everything once it is.
            WriteGathered();
            m_broken = true;
            throw FileFailure(err, m_path);
        }
        // Reserving is given up for the life of this object, not tried again at each append.
        if (err != 0)
            m_mayReserve = false;
    }
    if (m_mayReserve || m_fullSync)
        m_gathered += bytes;
    else
        Append(bytes);
}

void AppendOnlyFile::MakeDurable() {
    WriteGathered();
    if (m_unsynced)
        Sync();
}

void AppendOnlyFile::Sync() {
    // What came before a refused append is whole and may still go to the disk (the renames it
    // announced are then made); after a refused sync no later one can tell what was lost.
    if (m_syncFailed || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier sync of %1 failed").arg(m_path));
    // Comes before the sync so that the gathered bytes are covered by it; a refused write throws
    // here and no sync is made.
    WriteGathered();
    int done;
    do
        done = m_fullSync ? ::fsync(m_fd) : ::fdatasync(m_fd);
    while (done != 0 && errno == EINTR);
    if (done != 0 && SyncRefused(errno)) {
        m_broken = true;
        m_syncFailed = true;
        throw FileFailure(errno, m_path);
    }
    m_unsynced = false;
}

void AppendOnlyFile::SyncFileSystem() {
    if (m_syncFailed || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier sync of %1 failed").arg(m_path));
    // On FUSE the file's own sync flushes the whole device, the renames' entries with it.
    int done;
    do
        done = m_fullSync ? ::fsync(m_fd) : ::syncfs(m_fd);
    while (done != 0 && errno == EINTR);
    if (done != 0 && SyncRefused(errno)) {
        m_broken = true;
        m_syncFailed = true;
        throw FileFailure(errno, m_path);
    }
}

void AppendOnlyFile::Remove() {
    m_gathered.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        // Keeps the destructor from closing the descriptor again, and makes later appends and
        // syncs throw.
        m_fd = -1;
    }
    RemovePath(m_path);
}

void AppendOnlyFile::RemovePath(const QString& path) {
    // An entry already gone counts as removed.
    if (::unlink(EncodeName(path).constData()) != 0 && errno != ENOENT)
        throw FileFailure(errno, path);
    SyncFolder(path);
}

std::optional<QByteArray> AppendOnlyFile::ReadWhole(const QString& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the fstat below then
    // turns such an entry away.
    const int fd = ::open(EncodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileFailure(errno, path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Failure(FailureNumber::PathFileAccess,
                      QStringLiteral("\"%1\" is not a plain file").arg(path));
    }
    QByteArray data;
    // Only a first guess at the room: the loop reads to the end of the file, even if it has grown
    // since.
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, as close may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw FileFailure(err, path);
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

QString AppendOnlyFile::CreationProblem(const QString& path) {
    if (!CanEncodeName(path))
        return FailureText(FailureNumber::BadFileName);
    const QByteArray folder = FolderBytes(path);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("the folder %1 is missing").arg(DecodeName(folder));
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder %1 cannot be written: %2")
            .arg(DecodeName(folder), FailureFromErrno(errno).Text);
    // lstat does not follow links, so a dangling link counts as existing too, just as O_EXCL would
    // refuse it.
    if (::lstat(EncodeName(path).constData(), &st) == 0)
        return QStringLiteral("%1 exists already").arg(path);
    return {};
}

bool AppendOnlyFile::HoldsExactly(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return DiskFolderHolds(FolderBytes(path), EncodeName(path.mid(slash + 1))).value_or(false);
}

bool AppendOnlyFile::InUse(const QString& path) {
    const int fd =
        ::open(EncodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared lock clashes with the exclusive one the constructor takes, even within one process,
    // since each open has its own lock. LOCK_NB answers at once instead of waiting, and closing
    // the descriptor gives up a lock gained here.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
