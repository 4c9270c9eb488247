// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

struct CloseFolder {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using FolderStream = std::unique_ptr<DIR, CloseFolder>;

// The folder open at `fd` as a stream, which takes the descriptor over; null, the descriptor
// closed, when it cannot be read (fd < 0 among them).
FolderStream StreamOf(int fd) {
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return FolderStream(dir);
}

// Reads the folder open at `fd`, which the scan takes over and closes.
std::optional<bool> ScanFolder(int fd, const QByteArray& name) {
    const FolderStream dir = StreamOf(fd);
    if (!dir)
        return std::nullopt;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (name == entry->d_name)
            return true;
    }
    return false;
}

} // namespace

std::optional<bool> DiskFolderHolds(int folder, const QByteArray& name) {
    // Opening "." anew gives the scan its own read position and leaves the caller's descriptor
    // open.
    return ScanFolder(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), name);
}

std::optional<bool> DiskFolderHolds(const QByteArray& folderPath, const QByteArray& name) {
    return ScanFolder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), name);
}

std::optional<QSet<QByteArray>> NamesIn(int fd) {
    const FolderStream dir = StreamOf(fd);
    if (!dir)
        return std::nullopt;
    QSet<QByteArray> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    return names;
}
