// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>

#include <optional>

// Whether a folder holds an entry of exactly the name `name`, byte for byte, read from the
// disk itself: on a file system that ignores case, a name that exists in another case is not
// this one. The folder is given by a descriptor (the descriptor stays open) or by its path;
// nullopt when it cannot be read.
std::optional<bool> DiskFolderHolds(int folder, const QByteArray& name);
std::optional<bool> DiskFolderHolds(const QByteArray& folderPath, const QByteArray& name);

// Every name the folder open for reading at fd holds, byte for byte ("." and ".." left out);
// the descriptor is taken over and closed. Nothing when it cannot be read (fd < 0 among them).
std::optional<QSet<QByteArray>> NamesIn(int fd);
