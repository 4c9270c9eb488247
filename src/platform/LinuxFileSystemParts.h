// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of LinuxFileSystem shared by its files: LinuxFileSystem.cpp (the interface's
// listing operations), LinuxRenames.cpp (no-replace renames, case-only renames through a
// temporary name, the fallback for file systems that cannot refuse a replace, the renames held
// back) and LinuxTextFiles.cpp (reading and atomically writing text files). The kept listings
// are LinuxListingCache's. Only those files include it.

#include "platform/LinuxDisk.h"
#include "platform/LinuxFileSystem.h"
#include "platform/LinuxListingCache.h"
#include "platform/Paths.h"

#include <QSet>

#include <memory>
#include <unordered_map>
#include <vector>

namespace linuxfs {
using Paths::FolderAndName;
using Paths::IsHiddenName;
using Paths::Split;
} // namespace linuxfs

struct LinuxFileSystem::Impl final : LinuxListingCache::HeldRenames {
    using Kind = linuxfs::Kind;
    using KeptFolder = linuxfs::KeptFolder;
    using FolderId = linuxfs::FolderId;
    using FolderIdHash = linuxfs::FolderIdHash;
    using FolderSlot = linuxfs::FolderSlot;
    using FolderAndName = Paths::FolderAndName;

    explicit Impl(LinuxFileSystem& self) : Self(&self) {}

    LinuxListingCache Cache{*this};
    // The bytes of the names of the rename in progress, kept to reuse their room.
    std::vector<char> NameRoom;

    // The renames held back (FileSystem::HoldRename), oldest first, with every path they
    // touch and the folders they are in; and those a refusal left unmade.
    struct HeldRename {
        QString Old;
        QString New;
        // A descriptor of the folder (-1 for none) and the length of its path's bytes.
        int Folder = -1;
        qsizetype FolderBytes = 0;
    };
    std::vector<HeldRename> Held;
    // By their hashes: two paths of one hash only make a rename wait for the batch before it.
    QSet<size_t> HeldPaths;
    // The folders of the held renames, each with a descriptor of its own for the batch and
    // the length of its path's bytes.
    std::unordered_map<FolderId, std::pair<int, qsizetype>, FolderIdHash> HeldFds;
    std::vector<std::pair<QString, QString>> Unmade;
    // The folders renamed by held renames: the new path -> the old one, both with their '/'.
    std::unordered_map<QString, QString, linuxfs::PathHash, linuxfs::PathEqual> HeldFolderMoves;
    // The hashes of the folders the held renames are in and of every folder above them, each
    // path without its closing '/'.
    QSet<size_t> HeldBelow;
    // The listing CanHoldRename found for the rename it let through, for HoldRename.
    KeptFolder* HoldingIn = nullptr;
    // Where path (of a folder, ending in '/') is on the disk while the held renames are not
    // made yet.
    QString PhysicalPath(const QString& path) const override;
    bool MovesFolders() const override { return !HeldFolderMoves.empty(); }
    // A folder with renames held back, read afresh, must show them.
    void MakeBeforeReading(FolderId folder) override {
        if (!Held.empty() && HeldFds.count(folder) != 0)
            Self->MakeHeldRenames();
    }
    // Set while the held renames are being made.
    bool MakingHeld = false;
    // The object this is the inside of, which makes the held renames.
    LinuxFileSystem* Self = nullptr;
    // Makes one held rename; answers 0 or the errno.
    int MakeHeld(const HeldRename& rename);

    // LinuxRenames.cpp.
    bool FolderHoldsExactly(QStringView folderPath, QStringView name);
    void RenameCaseOnly(const QString& oldPath, const QString& newPath, const QByteArray& oldBytes,
                        const QByteArray& newBytes, const CaseOnlySteps* steps);
};
