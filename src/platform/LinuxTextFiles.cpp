// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

// Text files: read whole and checked line by line, written to a temporary file beside the
// old one that is renamed over it once every line is on disk.

using namespace linuxfs;

namespace {

Failure DamagedTextFailure(const QString& path, qsizetype line, const QString& problem) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Damaged text file \"%1\", line %2: %3")
                       .arg(path, QString::number(line), problem));
}

Failure NotPlainFileFailure(const QString& path) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("\"%1\" is not a plain file").arg(path));
}

bool WriteAll(int fd, const QByteArray& data, int& err) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A line of a text file holds no line break of its own and only characters with a UTF-8 form
// (the latter is checked while it is encoded).
bool IsWritableLine(const QString& line) {
    return !line.contains(u'\r') && !line.contains(u'\n');
}

// The bytes of a line hold no CR, LF or NUL: bytes of their own in UTF-8, never part of a
// longer sequence. Sixteen bytes at a time where the processor can.
bool IsWritableLineBytes(const char* bytes, qsizetype size) {
#if defined(__SSE2__)
    auto found = [](const char* at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i nul = _mm_cmpeq_epi8(x, _mm_setzero_si128());
        const __m128i cr = _mm_cmpeq_epi8(x, _mm_set1_epi8('\r'));
        const __m128i lf = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
        return _mm_movemask_epi8(_mm_or_si128(nul, _mm_or_si128(cr, lf))) != 0;
    };
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        if (found(bytes + i))
            return false;
    }
    if (i == size)
        return true;
    // The last few bytes, as the sixteen that end the line (those before them are checked
    // already), or alone, followed by bytes that are none of the three.
    if (size >= 16)
        return !found(bytes + size - 16);
    char few[16];
    std::memset(few, 'x', sizeof few);
    std::memcpy(few, bytes, size_t(size));
    return !found(few);
#else
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\0')
            return false;
    }
    return true;
#endif
}

Failure UnwritableLineFailure(const QString& path) {
    return Failure(FailureNumber::InvalidCall,
                   QStringLiteral("A line for \"%1\" holds a line break, a NUL or a "
                                  "character without a UTF-8 form")
                       .arg(path));
}

// The temporary file a text file is written to: closed, and removed unless Path was cleared
// after it took the place of the file, however the writing ends.
struct TempFile {
    QByteArray Path;
    int Fd = -1;

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Path.isEmpty())
            ::unlink(Path.constData());
    }
    int Close() {
        const int closed = ::close(Fd);
        Fd = -1;
        return closed;
    }
};

bool ReadAll(int fd, QByteArray& data, int& err) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data.append(buffer, n);
    }
}
} // namespace

namespace {

// The bytes of a text file, read whole and checked line by line; each line's start and
// length go to line.
template <typename Line> QByteArray ReadCheckedText(const QString& path, Line&& line) {
    // Not following a symbolic link: a text file is read where it lies, never from a device
    // or a file elsewhere that a link in the chosen folder points to.
    const int fd = ::open(EncodePath(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            throw NotPlainFileFailure(path);
        throw PathFailure(errno, path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NotPlainFileFailure(path);
    }
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    int err = 0;
    const bool read = ReadAll(fd, data, err);
    ::close(fd);
    if (!read)
        throw FailureFromErrno(err);

    // Line by line, each searched with memchr (a restore file of a large tree runs to tens of
    // megabytes): the first stray line feed or NUL before the line's carriage return is the
    // fault told.
    qsizetype lines = 0;
    qsizetype start = 0;
    const qsizetype size = data.size();
    const char* const bytes = data.constData();
    auto find = [&](char c, qsizetype from, qsizetype to) {
        const void* at = std::memchr(bytes + from, c, size_t(to - from));
        return at ? static_cast<const char*>(at) - bytes : to;
    };
    while (start < size) {
        const qsizetype end = find('\r', start, size);
        const qsizetype feed = find('\n', start, end);
        const qsizetype nul = find('\0', start, std::min(feed, end));
        if (nul < std::min(feed, end))
            throw DamagedTextFailure(path, lines + 1,
                                     QStringLiteral("a NUL byte, which is not text"));
        if (feed < end)
            throw DamagedTextFailure(path, lines + 1,
                                     QStringLiteral("a line feed without a carriage return"));
        if (end == size)
            break;
        if (end + 1 >= size || bytes[end + 1] != '\n')
            throw DamagedTextFailure(path, lines + 1,
                                     QStringLiteral("a carriage return without a line feed"));
        line(start, end - start);
        ++lines;
        start = end + 2;
    }
    if (start < size)
        throw DamagedTextFailure(path, lines + 1,
                                 QStringLiteral("the last line has no line end (the file "
                                                "may have been cut short)"));
    return data;
}

} // namespace

QStringList LinuxFileSystem::ReadTextLines(const QString& path) {
    MakeHeldRenames();
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const QByteArray data = ReadCheckedText(
        path, [&](qsizetype start, qsizetype length) { spans.emplace_back(start, length); });
    QStringList lines;
    lines.reserve(qsizetype(spans.size()));
    for (const auto& [start, length] : spans)
        lines.append(DecodeName(data.mid(start, length)));
    return lines;
}

void LinuxFileSystem::ReadTextLineBytes(const QString& path, const LineBytesSink& take) {
    MakeHeldRenames();
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const QByteArray data = ReadCheckedText(
        path, [&](qsizetype start, qsizetype length) { spans.emplace_back(start, length); });
    for (const auto& [start, length] : spans)
        take(QByteArray::fromRawData(data.constData() + start, length));
}

void LinuxFileSystem::WriteTextLines(const QString& path, const QStringList& lines) {
    MakeHeldRenames();
    // Every line is checked before anything is touched, so that a line that cannot be written
    // is reported as such even where the file could not have been written either.
    for (const QString& line : lines) {
        if (!IsWritableLine(line))
            throw UnwritableLineFailure(path);
    }
    qsizetype next = 0;
    WriteLines(path, [&](QString& line) {
        if (next == lines.size())
            return false;
        line = lines.at(next++);
        return true;
    });
}

void LinuxFileSystem::WriteTextLinesFrom(const QString& path, const LineSource& next) {
    MakeHeldRenames();
    WriteLines(path, next);
}

bool LinuxFileSystem::WriteTextLineBytesFrom(const QString& path, const LineBytesSource& next) {
    MakeHeldRenames();
    WriteBlocks(path, [&](QByteArray& block) {
        const qsizetype start = block.size();
        if (!next(block))
            return false;
        if (!IsWritableLineBytes(block.constData() + start, block.size() - start))
            throw UnwritableLineFailure(path);
        // The line's end written in place: QByteArray::append took a tenth of the writing.
        const qsizetype end = block.size();
        block.resize(end + 2);
        char* const at = block.data() + end;
        at[0] = '\r';
        at[1] = '\n';
        return true;
    });
    return true;
}

void LinuxFileSystem::WriteLines(const QString& path, const LineSource& next) {
    QString line;
    WriteBlocks(path, [&](QByteArray& block) {
        if (!next(line))
            return false;
        if (!IsWritableLine(line) || !AppendEncodedName(block, line))
            throw UnwritableLineFailure(path);
        block += "\r\n";
        // Emptied in place, so that a source that builds its lines in it reuses the room.
        if (line.isDetached())
            line.resize(0);
        else
            line = QString();
        return true;
    });
}

void LinuxFileSystem::WriteBlocks(const QString& path,
                                  const std::function<bool(QByteArray& block)>& more) {
    const FolderAndName split = Split(path);
    if (split.Name.isEmpty() || split.Name == u"." || split.Name == u"..")
        throw NumberedFailure(FailureNumber::BadFileName);

    const QByteArray target = EncodePath(path);
    struct stat old;
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw PathFailure(errno, path);
    // Only a plain file is replaced: a folder or a symbolic link of that name stays as it is.
    if (exists && !S_ISREG(old.st_mode))
        throw NotPlainFileFailure(path);

    // The lines go to a new file beside the old one, which is renamed over it only once they
    // are all on disk, so a full disk, a line that cannot be written or a crash leaves the
    // earlier file whole.
    TempFile temp;
    for (int attempt = 0; attempt < 100 && temp.Fd < 0; ++attempt) {
        temp.Path = EncodePath(split.Folder.toString() + QStringLiteral(".dorvane-") +
                               RandomSuffix() + QStringLiteral(".tmp"));
        temp.Fd = ::open(temp.Path.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (temp.Fd < 0 && errno != EEXIST)
            throw PathFailure(errno, path);
    }
    if (temp.Fd < 0)
        throw FailureFromErrno(EEXIST);

    if (exists) {
        // Keep the replaced file's permissions and owner; where the file system has no such
        // thing (FAT) this fails harmlessly.
        if (::fchmod(temp.Fd, old.st_mode & 07777) != 0) {
        }
        if (::fchown(temp.Fd, old.st_uid, old.st_gid) != 0) {
        }
    }

    // The bytes go out in blocks of about this size, whatever the number of lines.
    constexpr qsizetype BlockSize = qsizetype(1) << 20;
    QByteArray block;
    block.reserve(BlockSize + 4096);
    int err = 0;
    while (more(block)) {
        if (block.size() >= BlockSize) {
            if (!WriteAll(temp.Fd, block, err))
                throw FailureFromErrno(err);
            block.resize(0);
        }
    }
    if (!WriteAll(temp.Fd, block, err))
        throw FailureFromErrno(err);
    if (::fsync(temp.Fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw FailureFromErrno(errno);
    if (temp.Close() != 0)
        throw FailureFromErrno(errno);
    if (::rename(temp.Path.constData(), target.constData()) != 0)
        throw FailureFromErrno(errno);
    temp.Path.clear();

    const QString folder = split.Folder.isEmpty() ? QStringLiteral(".") : split.Folder.toString();
    const int folderFd = ::open(EncodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    d->Cache.NoteAdded(path, split, Kind::File);
}
