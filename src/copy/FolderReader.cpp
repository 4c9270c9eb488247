// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FolderReader.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Lists a folder through the POSIX calls and turns what they tell of each entry into a DiskEntry.
// Read looks at the names relative to the open folder, Stat at a single path; both leave kind,
// size and time to Fill and throw a failure that carries the path they were given.
void Fill(DiskEntry& entry, const struct stat& st) {
    if (S_ISREG(st.st_mode))
        entry.Type = DiskEntry::Kind::File;
    else if (S_ISDIR(st.st_mode))
        entry.Type = DiskEntry::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        entry.Type = DiskEntry::Kind::Link;
    else
        entry.Type = DiskEntry::Kind::Special;
    entry.Size = st.st_size;
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    entry.Mtime = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

Failure NamedFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Path = path;
    return failure;
}

} // namespace

QByteArray DiskBytes(const QString& path) {
    return EncodeName(path);
}

std::vector<DiskEntry> FolderReader::Read(const QString& folder) {
    const int fd = ::open(DiskBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw NamedFailure(errno, folder);
    // On success the stream owns fd: closedir closes it, and until then fstatat may go on using
    // it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Saved first, since close may set errno itself.
        const int err = errno;
        ::close(fd);
        throw NamedFailure(err, folder);
    }
    std::vector<DiskEntry> entries;
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone between the listing and the look: not there.
            if (errno == ENOENT)
                continue;
            const int err = errno;
            ::closedir(dir);
            throw NamedFailure(err, folder);
        }
        DiskEntry entry;
        entry.Name = DecodeName(QByteArray(d->d_name));
        Fill(entry, st);
        entries.push_back(std::move(entry));
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        throw NamedFailure(err, folder);
    return entries;
}

bool FolderReader::Stat(const QString& path, DiskEntry& entry) {
    struct stat st;
    if (::lstat(DiskBytes(path).constData(), &st) != 0) {
        // ENOTDIR means a part before the last is no folder, as in "a.txt/b", so nothing can be
        // there.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw NamedFailure(errno, path);
    }
    // Name stays as the caller had it.
    Fill(entry, st);
    return true;
}
