// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FileCopier.h"
#include "copy/FolderReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr QStringView kPartPrefix = u"part-";
constexpr QStringView kAsidePrefix = u"old-";
// The size of each request to the kernel.
constexpr size_t kBlock = size_t(8) << 20;

std::atomic<quint64> g_counter{0};

QString FreshName(QStringView prefix) {
    static const QString pid = QString::number(::getpid());
    return prefix.toString() + pid + u'-' + QString::number(g_counter.fetch_add(1) + 1);
}

Failure NamedFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Path = path;
    return failure;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int Value = -1;
    ~Fd() {
        if (Value >= 0)
            ::close(Value);
    }
};

// The access and modification times given to a copy: both the source's modification time.
// exfat-fuse leaves the times as they were when the access time is left out (UTIME_OMIT).
struct Times {
    explicit Times(qint64 mtime) {
        Value[0].tv_sec = time_t(mtime / 1000000000LL);
        Value[0].tv_nsec = long(mtime % 1000000000LL);
        Value[1] = Value[0];
    }
    struct timespec Value[2];
};

// Which side of a copy an error came from.
struct CopyError {
    int Err;
    bool FromSource;
};

// Copies everything from in to out; throws CopyError. Whether a read or a write failed is
// told apart for copy_file_range by asking the source once more with a plain read. size is
// what the source held when it was opened: once that much is copied, the kernel is not asked
// once more only to hear that nothing is left. copied counts up the bytes copied, done too.
void CopyContents(int in, int out, qint64 size, std::atomic<qint64>* done, qint64& copied) {
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (kernel) {
            if (copied >= size)
                return;
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kBlock, 0);
            if (n > 0) {
                copied += n;
                if (done)
                    done->fetch_add(n, std::memory_order_relaxed);
                continue;
            }
            if (n == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF || errno == ETXTBSY) {
                kernel = false;
                continue;
            }
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                throw CopyError{errno, false};
            // EIO and the like: either side; the plain way below tells which.
            kernel = false;
            continue;
        }
        if (!buffer)
            buffer = std::make_unique<char[]>(
                size_t(std::min<qint64>(kBlock, std::max<qint64>(size, 65536))));
        const ssize_t n = ::read(in, buffer.get(),
                                 size_t(std::min<qint64>(kBlock, std::max<qint64>(size, 65536))));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CopyError{errno, true};
        }
        if (n == 0)
            return;
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(out, buffer.get() + off, size_t(n - off));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                throw CopyError{errno, false};
            }
            off += w;
        }
        copied += n;
        if (done)
            done->fetch_add(n, std::memory_order_relaxed);
    }
}

} // namespace

QString FileCopier::SetAsideName() {
    return FreshName(kAsidePrefix);
}

WrittenCopy FileCopier::Write(const QString& source, const QString& staging, qint64 mtime,
                              std::atomic<qint64>* bytesDone) {
    Fd in;
    in.Value = ::open(DiskBytes(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in.Value < 0)
        throw SourceUnreadable{NamedFailure(errno, source)};
    struct stat st;
    if (::fstat(in.Value, &st) != 0 || !S_ISREG(st.st_mode))
        throw SourceUnreadable{NamedFailure(errno ? errno : EINVAL, source)};
    if (st.st_size >= qint64(kBlock))
        ::posix_fadvise(in.Value, 0, 0, POSIX_FADV_SEQUENTIAL);

    WrittenCopy copy;
    copy.TemporaryPath = staging + u'/' + FreshName(kPartPrefix);
    const QByteArray temporary = DiskBytes(copy.TemporaryPath);
    Fd out;
    out.Value = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.Value < 0)
        throw NamedFailure(errno, copy.TemporaryPath);
    // What this copy counted, taken back when it fails: copies are written side by side.
    qint64 counted = 0;
    try {
        try {
            CopyContents(in.Value, out.Value, st.st_size, bytesDone, counted);
        } catch (const CopyError& error) {
            if (error.FromSource)
                throw SourceUnreadable{NamedFailure(error.Err, source)};
            throw NamedFailure(error.Err, copy.TemporaryPath);
        }
        const Times times(mtime);
        if (::futimens(out.Value, times.Value) != 0)
            throw NamedFailure(errno, copy.TemporaryPath);
        struct stat written;
        if (::fstat(out.Value, &written) != 0)
            throw NamedFailure(errno, copy.TemporaryPath);
        copy.Size = written.st_size;
        copy.DestMtime = qint64(written.st_mtim.tv_sec) * 1000000000LL + written.st_mtim.tv_nsec;
    } catch (...) {
        ::close(out.Value);
        out.Value = -1;
        ::unlink(temporary.constData());
        if (bytesDone)
            bytesDone->fetch_sub(counted);
        throw;
    }
    if (::close(out.Value) != 0) {
        out.Value = -1;
        const int err = errno;
        ::unlink(temporary.constData());
        throw NamedFailure(err, copy.TemporaryPath);
    }
    out.Value = -1;
    return copy;
}

void FileCopier::SetMtime(const QString& path, qint64 mtime) {
    const Times times(mtime);
    ::utimensat(AT_FDCWD, DiskBytes(path).constData(), times.Value, AT_SYMLINK_NOFOLLOW);
}
