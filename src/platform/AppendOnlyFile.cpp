// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppendOnlyFile.h"
#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

Failure FileFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Text += QStringLiteral(" (") + path + u')';
    return failure;
}

QByteArray FolderBytes(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : EncodeName(path.left(slash));
}

void SyncFolder(const QString& path) {
    const int fd = ::open(FolderBytes(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// What statfs answers for a FUSE file system.
constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;

bool SyncRefused(int err) {
    // File systems without a sync of their own (some FUSE ones) answer these.
    return err != EINVAL && err != ENOSYS && err != EOPNOTSUPP;
}

// The mapping's steps: the space reserved ahead grows with the file (half of what it holds,
// within these bounds: a FAT driver reserves by writing zeros, which a slow stick takes its
// time over), and the window mapped at a time stays small, so that the pages stored into
// count little in the process's memory.
constexpr off_t kLeastReserve = 64 * 1024;
constexpr off_t kMostReserve = 4 * 1024 * 1024;
constexpr off_t kWindow = 1024 * 1024;

off_t PageSize() {
    static const off_t size = std::max(off_t(::sysconf(_SC_PAGESIZE)), off_t(4096));
    return size;
}

off_t RoundUp(off_t value, off_t step) {
    return (value + step - 1) / step * step;
}

// A store into the mapping that meets a page the file system cannot give (the file cut short
// by another program, a device gone, a file system shut down) raises SIGBUS. The stores are
// made under this guard: such a fault ends the store, and the append fails as a refused
// write() would, instead of the process dying. Faults anywhere else go where they went before.
struct StoreGuard {
    sigjmp_buf Jump;
    const char* From = nullptr;
    const char* To = nullptr;
};
thread_local StoreGuard* t_storeGuard = nullptr;
struct sigaction g_earlierBusAction;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const StoreGuard* guard = t_storeGuard;
    const char* address = static_cast<const char*>(info->si_addr);
    if (guard && address >= guard->From && address < guard->To)
        siglongjmp(t_storeGuard->Jump, 1);
    if (g_earlierBusAction.sa_flags & SA_SIGINFO) {
        g_earlierBusAction.sa_sigaction(signal, info, context);
    } else if (g_earlierBusAction.sa_handler == SIG_DFL ||
               g_earlierBusAction.sa_handler == SIG_IGN) {
        // The fault comes back as the instruction runs again, and ends the process as it would
        // have without this handler.
        ::sigaction(SIGBUS, &g_earlierBusAction, nullptr);
    } else {
        g_earlierBusAction.sa_handler(signal);
    }
}

void GuardStores() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // Not blocked while it runs: the jump out of it leaves the signal mask as it was
        // without a system call to save and restore it on every store.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_earlierBusAction);
    });
}

// Copies size bytes to `to` in the mapping; false when a page of it could not be had.
bool GuardedStore(char* to, const char* from, size_t size) {
    StoreGuard guard;
    guard.From = to;
    guard.To = to + size;
    if (sigsetjmp(guard.Jump, 0) != 0) {
        t_storeGuard = nullptr;
        return false;
    }
    t_storeGuard = &guard;
    // The guard is up before the first byte is stored, and the bytes are stored before it
    // goes down and before anything the caller does next, the rename above all.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_storeGuard = nullptr;
    return true;
}

} // namespace

AppendOnlyFile::AppendOnlyFile(const QString& path) : m_path(path) {
    if (!CanEncodeName(path))
        throw Failure(FailureNumber::BadFileName, FailureText(FailureNumber::BadFileName));
    m_pathBytes = EncodeName(path);
    // Open for reading too: a shared mapping needs it.
    m_fd = ::open(m_pathBytes.constData(),
                  O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0)
        throw FileFailure(errno, path);
    // Held for as long as the file is open, so that nobody takes it for one left behind.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    struct statfs fs;
    m_fullSync = ::fstatfs(m_fd, &fs) == 0 && fs.f_type == kFuseMagic;
    SyncFolder(path);
}

AppendOnlyFile::~AppendOnlyFile() {
    Unmap();
    if (m_fd >= 0) {
        // The file kept ends with its last line.
        if (m_reserved > m_end && !m_broken && ::ftruncate(m_fd, m_end) != 0) {
            // Left with its zero tail, which its reader passes over.
        }
        ::fdatasync(m_fd);
        ::close(m_fd);
    }
}

void AppendOnlyFile::Unmap() {
    if (m_map) {
        ::munmap(m_map, size_t(m_mapSize));
        m_map = nullptr;
        m_mapStart = m_mapSize = 0;
    }
}

void AppendOnlyFile::StopMapping() {
    m_mayMap = false;
    Unmap();
    // A refused reservation may have grown the file anyway: write() appends at its end, which
    // must be the last line's.
    if (::ftruncate(m_fd, m_end) != 0) {
        m_broken = true;
        throw FileFailure(errno, m_path);
    }
    m_reserved = 0;
}

bool AppendOnlyFile::MappedRoomFor(off_t n) {
    if (!m_mayMap || m_end + n <= kWrittenFirst)
        return false;
    if (m_map && m_end + n <= m_mapStart + m_mapSize)
        return true;
    const off_t page = PageSize();
    if (m_end + n > m_reserved) {
        const off_t from = std::max(m_reserved, m_end);
        const off_t to =
            RoundUp(m_end + n + std::clamp(m_end / 2, kLeastReserve, kMostReserve), page);
        int err = TestRefusals.Reserve;
        if (err == 0) {
            while (::fallocate(m_fd, 0, from, to - from) != 0 && (err = errno) == EINTR)
                err = 0;
        }
        if (err != 0) {
            // No reservation, no mapping: a store could meet a page without disk space. A
            // full disk is told by write() then, at the very byte it fills up.
            StopMapping();
            return false;
        }
        m_reserved = to;
    }
    Unmap();
    const off_t start = m_end / page * page;
    const off_t end = std::min(m_reserved, RoundUp(m_end + std::max(n, kWindow), page));
    void* map = MAP_FAILED;
    if (TestRefusals.Map == 0)
        map = ::mmap(nullptr, size_t(end - start), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, start);
    if (map == MAP_FAILED) {
        StopMapping();
        return false;
    }
    GuardStores();
    m_map = static_cast<char*>(map);
    m_mapStart = start;
    m_mapSize = end - start;
    return true;
}

void AppendOnlyFile::Append(const QByteArray& bytes) {
    if (m_broken || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier write to %1 failed").arg(m_path));
    if (MappedRoomFor(bytes.size())) {
        if (!GuardedStore(m_map + (m_end - m_mapStart), bytes.constData(), size_t(bytes.size()))) {
            m_broken = true;
            throw Failure(FailureNumber::DeviceIo,
                          QStringLiteral("The file system could not give a page of %1 (the "
                                         "disk full, the file cut short or its device gone)")
                              .arg(m_path));
        }
    } else {
        ssize_t n;
        do
            n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        while (n < 0 && errno == EINTR);
        if (n != bytes.size()) {
            m_broken = true;
            throw FileFailure(n < 0 ? errno : ENOSPC, m_path);
        }
    }
    m_end += bytes.size();
    m_unsynced = true;
}

void AppendOnlyFile::MakeDurable() {
    if (m_unsynced)
        Sync();
}

void AppendOnlyFile::Sync() {
    // What came before a refused append is whole and may still go to the disk (the renames it
    // announced are then made); after a refused sync no later one can tell what was lost.
    if (m_syncFailed || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier sync of %1 failed").arg(m_path));
    // The stores into the mapping are in the file's pages, which the sync writes out too.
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
    Unmap();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    RemovePath(m_path);
}

void AppendOnlyFile::RemovePath(const QString& path) {
    if (::unlink(EncodeName(path).constData()) != 0 && errno != ENOENT)
        throw FileFailure(errno, path);
    SyncFolder(path);
}

std::optional<QByteArray> AppendOnlyFile::ReadWhole(const QString& path) {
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
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
