// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads the folder open at `fd`, which the scan takes over and closes.
std::optional<bool> ScanFolder(int fd, const QByteArray& name) {
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::optional<bool> DiskFolderHolds(int folder, const QByteArray& name) {
    return ScanFolder(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), name);
}

std::optional<bool> DiskFolderHolds(const QByteArray& folderPath, const QByteArray& name) {
    return ScanFolder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), name);
}

std::optional<QSet<QByteArray>> DiskFolderNames(const QByteArray& folderPath) {
    DIR* dir = ::opendir(folderPath.constData());
    if (!dir)
        return std::nullopt;
    QSet<QByteArray> names;
    while (const dirent* entry = ::readdir(dir))
        names.insert(QByteArray(entry->d_name));
    ::closedir(dir);
    return names;
}

std::optional<QSet<QByteArray>> NamesIn(int fd) {
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QSet<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}
