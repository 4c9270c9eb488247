// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxDisk.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"

#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace linuxfs {

// Turns paths into the bytes the kernel takes, opens folders and reads their entries, and turns
// errno numbers into the failures thrown. A folder is opened first, and its descriptor then serves
// for its status and for reading its entries, so both concern the same folder even if its path is
// renamed meanwhile.
QByteArray EncodePath(const QString& path) {
    // One pass over the path, which checks each unit as it encodes it.
    QByteArray bytes;
    if (!AppendEncodedName(bytes, path))
        throw NumberedFailure(FailureNumber::BadFileName);
    return bytes;
}

qsizetype EncodePathInto(std::vector<char>& room, QStringView path) {
    // Room for three bytes per unit and the closing NUL: a path of 10 units asks for 31. The room
    // never shrinks, and the next call overwrites what it holds.
    if (const size_t need = size_t(path.size()) * 3 + 1; room.size() < need)
        room.resize(need);
    char* const end = EncodeNameAt(path, room.data());
    if (!end)
        throw NumberedFailure(FailureNumber::BadFileName);
    *end = '\0';
    // The NUL is not counted.
    return end - room.data();
}

namespace {

// Follows links, so a link to a folder counts as one; a failed stat answers false, whatever its
// cause.
bool IsFolder(QStringView path) {
    struct stat st;
    return ::stat(EncodeName(path.toString()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

Failure MissingPathFailure(const QString& path) {
    const QStringView folder = Paths::Split(path).Folder;
    // A bare name has no folder part to look for, so only the file can be missing.
    if (folder.isEmpty() || IsFolder(folder))
        return NumberedFailure(FailureNumber::FileNotFound);
    return NumberedFailure(FailureNumber::PathNotFound);
}

// Takes errno by value because looking for the folder makes a system call that may change it.
Failure PathFailure(int err, const QString& path) {
    if (err == ENOENT)
        return MissingPathFailure(path);
    return FailureFromErrno(err);
}

Failure FolderFailure(int err) {
    if (err == ENOENT)
        return NumberedFailure(FailureNumber::PathNotFound);
    return FailureFromErrno(err);
}

Fd OpenFolder(const QByteArray& bytes, struct stat& st) {
    return OpenFolder(bytes.constData(), st);
}

Fd OpenFolder(const char* path, struct stat& st) {
    return OpenFolderAt(AT_FDCWD, path, st);
}

Fd OpenFolderAt(int folderFd, const char* path, struct stat& st) {
    // O_DIRECTORY makes anything but a folder fail with ENOTDIR rather than be opened.
    Fd fd(::openat(folderFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        throw FolderFailure(errno);
    if (::fstat(fd.get(), &st) != 0)
        throw FailureFromErrno(errno);
    return fd;
}

// The entries are read straight from the kernel into a buffer of the stack, without a
// directory stream (which took two more system calls and a buffer from the heap for every
// folder).
void ReadFolderEntries(int fd, std::vector<FolderListing::NewEntry>& entries) {
    // Aligned because the records are read in place as dirent64.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0)
            throw FailureFromErrno(errno);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Stepped before any continue below, which would otherwise meet the same record
            // forever.
            at += entry->d_reclen;
            // Drops "." and ".." along with the hidden names.
            if (entry->d_name[0] == '.')
                continue;
            std::optional<Kind> kind;
            switch (entry->d_type) {
            case DT_DIR:
                kind = Kind::Folder;
                break;
            case DT_REG:
                kind = Kind::File;
                break;
            case DT_LNK:
                kind = Kind::Link;
                break;
            // Some file systems leave the type out; the entry itself is then asked, links not
            // followed so that they stay links.
            case DT_UNKNOWN: {
                struct stat est;
                if (::fstatat(fd, entry->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0) {
                    // The entry went away after the kernel listed it, so it is skipped rather than
                    // failing the whole folder.
                    if (errno == ENOENT)
                        continue;
                    throw FailureFromErrno(errno);
                }
                kind = KindOf(est.st_mode);
                break;
            }
            default:
                break;
            }
            if (!kind)
                continue;
            // An ASCII name's bytes are its units.
            const qsizetype size = qsizetype(std::strlen(entry->d_name));
            const quint64 inode = quint64(entry->d_ino);
            if (IsAsciiName(entry->d_name, size))
                entries.push_back({QString::fromLatin1(entry->d_name, size), *kind, inode});
            else
                entries.push_back(
                    {DecodeName(QByteArray::fromRawData(entry->d_name, size)), *kind, inode});
        }
    }
}

std::optional<Kind> KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISREG(mode))
        return Kind::File;
    // Met only with a mode taken without following links.
    if (S_ISLNK(mode))
        return Kind::Link;
    return std::nullopt;
}

QString RandomSuffix() {
    // Hexadecimal without leading zeros, so 1 to 16 digits: 255 gives "ff".
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace linuxfs
