// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What LinuxFileSystem and its kept listings (LinuxListingCache) share to reach the disk:
// paths as the kernel takes them, folders opened and read, the identities and times of
// folders, and the failures errno numbers turn into.

#include "platform/Failure.h"
#include "platform/Fd.h"
#include "platform/FolderListing.h"

#include <QHash>
#include <QString>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace linuxfs {

using Kind = FolderListing::Kind;

struct FolderId {
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<unsigned long long>{}(static_cast<unsigned long long>(id.Ino) * 1000003u ^
                                               static_cast<unsigned long long>(id.Dev));
    }
};

// What a folder's listing was read against: any entry added, removed or renamed in the
// folder moves its modification time.
struct FolderTimes {
    timespec Modified{};
    timespec Changed{};

    static FolderTimes Of(const struct stat& st) { return {st.st_mtim, st.st_ctim}; }
    bool operator==(const FolderTimes& o) const {
        return Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
               Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

// Whether two texts hold the same units. The folder paths compared per rename and per visit
// are mostly equal or of other lengths: the bytes compared inline cost a fraction of the
// general comparison.
inline bool SameText(QStringView a, QStringView b) {
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0);
}

// Whether text starts with prefix.
inline bool StartsWithText(QStringView text, QStringView prefix) {
    return text.size() >= prefix.size() && SameText(text.first(prefix.size()), prefix);
}

// Folder paths hashed and compared by their UTF-16 units, looked up by views without a copy.
struct PathHash {
    using is_transparent = void;
    // Any seed but 0, which would choose Qt's slowest way to hash.
    size_t operator()(QStringView path) const { return qHash(path, size_t(0x9e3779b97f4a7c15)); }
};

struct PathEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return SameText(a, b); }
};

// A path that holds a NUL or a stray surrogate has no byte form: passing on what EncodeName
// makes of it would touch an entry of another name.
QByteArray EncodePath(const QString& path);
// The same bytes, NUL-terminated, written at the start of room (grown as needed); answers their
// count.
qsizetype EncodePathInto(std::vector<char>& room, QStringView path);
// ENOENT for path: the entry is missing (53), or already a folder on the way to it (76).
Failure MissingPathFailure(const QString& path);
Failure PathFailure(int err, const QString& path);
// A folder that is not there is a path not found, whichever part of it is missing.
Failure FolderFailure(int err);
// Opens a folder to read or rename in, and takes its status through the descriptor.
Fd OpenFolder(const QByteArray& bytes, struct stat& st);
Fd OpenFolder(const char* path, struct stat& st);
// The same, path taken relative to the folder open as folderFd (or AT_FDCWD).
Fd OpenFolderAt(int folderFd, const char* path, struct stat& st);
// Appends the entries of the folder open as fd to entries, but hidden ones and those neither
// file, folder nor link.
void ReadFolderEntries(int fd, std::vector<FolderListing::NewEntry>& entries);
std::optional<Kind> KindOf(mode_t mode);
QString RandomSuffix();

} // namespace linuxfs
