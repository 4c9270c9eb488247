#include "platform/AppendOnlyFile.h"
#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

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
    SyncFolder(path);
    try {
        m_syncer = std::thread([this] { SyncEverySecond(); });
    } catch (const std::system_error& error) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_pathBytes.constData());
        throw Failure(FailureNumber::PathFileAccess,
                      QStringLiteral("No thread to sync %1 with: %2")
                          .arg(path, QString::fromLocal8Bit(error.what())));
    }
}

AppendOnlyFile::~AppendOnlyFile() {
    StopSyncing();
    if (m_fd >= 0) {
        ::fdatasync(m_fd);
        ::close(m_fd);
    }
}

void AppendOnlyFile::SyncEverySecond() {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
        if (!m_unsynced.exchange(false))
            continue;
        if (::fdatasync(m_fd) != 0 && SyncRefused(errno))
            m_syncError = errno;
    }
}

void AppendOnlyFile::StopSyncing() {
    if (!m_syncer.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_syncer.join();
}

void AppendOnlyFile::Append(const QByteArray& bytes) {
    if (const int err = m_syncError.load(); err != 0 && !m_broken) {
        m_broken = true;
        throw FileFailure(err, m_path);
    }
    if (m_broken || m_fd < 0)
        throw Failure(FailureNumber::DeviceIo,
                      QStringLiteral("An earlier write to %1 failed").arg(m_path));
    ssize_t n;
    do
        n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    if (n != bytes.size()) {
        m_broken = true;
        throw FileFailure(n < 0 ? errno : ENOSPC, m_path);
    }
    m_unsynced.store(true, std::memory_order_relaxed);
}

void AppendOnlyFile::Sync() {
    if (m_fd >= 0 && ::fdatasync(m_fd) != 0 && SyncRefused(errno)) {
        m_broken = true;
        throw FileFailure(errno, m_path);
    }
}

void AppendOnlyFile::Remove() {
    StopSyncing();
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
