// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FileCopier.h"
#include "copy/FolderReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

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
void CopyContents(int in, int out, qint64 size, std::atomic<qint64>* done, qint64& copied,
                  std::atomic<bool>* kernelWorks) {
    bool kernel = !kernelWorks || kernelWorks->load(std::memory_order_relaxed);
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
                // What the two file systems cannot do between them, they cannot for any file.
                if (kernelWorks && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP))
                    kernelWorks->store(false, std::memory_order_relaxed);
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
        // As for the kernel's way: what the source held when it was opened is copied.
        if (copied >= size)
            return;
    }
}

} // namespace

QString FileCopier::SetAsideName() {
    return FreshName(kAsidePrefix);
}

WrittenCopy FileCopier::Write(const QString& source, const QString& staging, qint64 mtime,
                              std::atomic<qint64>* bytesDone, const QString* unnamedIn,
                              WriteWays* ways) {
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
    Fd out;
    if (unnamedIn && (!ways || ways->Unnamed.load(std::memory_order_relaxed))) {
        out.Value =
            ::open(DiskBytes(*unnamedIn).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        // EMFILE: too many copies held open at once; this one goes the other way.
        if (out.Value < 0 && errno != EMFILE && ways)
            ways->Unnamed.store(false, std::memory_order_relaxed);
    }
    // The path failures name.
    const QString written = out.Value >= 0 ? *unnamedIn : staging + u'/' + FreshName(kPartPrefix);
    const QByteArray temporary = out.Value >= 0 ? QByteArray() : DiskBytes(written);
    if (out.Value < 0) {
        copy.TemporaryPath = written;
        out.Value = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out.Value < 0)
            throw NamedFailure(errno, written);
    }
    // What this copy counted, taken back when it fails: copies are written side by side.
    qint64 counted = 0;
    try {
        try {
            CopyContents(in.Value, out.Value, st.st_size, bytesDone, counted,
                         ways ? &ways->Kernel : nullptr);
        } catch (const CopyError& error) {
            if (error.FromSource)
                throw SourceUnreadable{NamedFailure(error.Err, source)};
            throw NamedFailure(error.Err, written);
        }
        const Times times(mtime);
        if (::futimens(out.Value, times.Value) != 0)
            throw NamedFailure(errno, written);
        struct stat made;
        if (::fstat(out.Value, &made) != 0)
            throw NamedFailure(errno, written);
        copy.Size = made.st_size;
        copy.DestMtime = qint64(made.st_mtim.tv_sec) * 1000000000LL + made.st_mtim.tv_nsec;
    } catch (...) {
        ::close(out.Value);
        out.Value = -1;
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        if (bytesDone)
            bytesDone->fetch_sub(counted);
        throw;
    }
    if (temporary.isEmpty()) {
        // Closed once it has its name: closed now, it would go.
        copy.Unnamed = std::exchange(out.Value, -1);
        return copy;
    }
    if (::close(out.Value) != 0) {
        out.Value = -1;
        const int err = errno;
        ::unlink(temporary.constData());
        throw NamedFailure(err, written);
    }
    out.Value = -1;
    return copy;
}

void FileCopier::Link(WrittenCopy& copy, const QString& path) {
    const QByteArray target = DiskBytes(path);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(copy.Unnamed);
    int linked =
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    // Without /proc, a privileged process can name the file by its descriptor.
    if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        linked = ::linkat(copy.Unnamed, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH);
    if (linked != 0)
        throw NamedFailure(errno, path);
    // The contents are on the device already: a close that fails loses nothing of them.
    ::close(std::exchange(copy.Unnamed, -1));
}

void FileCopier::Discard(WrittenCopy& copy) {
    if (copy.Unnamed >= 0)
        ::close(std::exchange(copy.Unnamed, -1));
    else if (!copy.TemporaryPath.isEmpty())
        ::unlink(DiskBytes(copy.TemporaryPath).constData());
}

void FileCopier::SetMtime(const QString& path, qint64 mtime) {
    const Times times(mtime);
    ::utimensat(AT_FDCWD, DiskBytes(path).constData(), times.Value, AT_SYMLINK_NOFOLLOW);
}
