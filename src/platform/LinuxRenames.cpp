// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskFolder.h"
#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"
#include "platform/RenameNoReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

// Renames: never replacing an entry, relative to a kept folder descriptor while a run is on,
// a change of letter case alone through a temporary name, and a checked plain rename where
// the file system cannot refuse a replace itself.

using namespace linuxfs;

namespace {

int RenameNoReplace(const QByteArray& oldPath, const QByteArray& newPath) {
    return ::RenameNoReplace(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData());
}

Failure RenameFailure(int err, const QString& oldPath, const QByteArray& oldBytes) {
    if (err == EEXIST)
        return NumberedFailure(FailureNumber::FileExists);
    if (err == ENOENT) {
        struct stat st;
        // The entry is there, so a folder of the new path is missing.
        if (::lstat(oldBytes.constData(), &st) == 0)
            return NumberedFailure(FailureNumber::PathNotFound);
        return MissingPathFailure(oldPath);
    }
    return FailureFromErrno(err);
}
} // namespace

bool LinuxFileSystem::Impl::FolderHoldsExactly(QStringView folderPath, QStringView name) {
    if (!IsHiddenName(name)) {
        if (const KeptFolder* kept = Cache.KeptUnder(folderPath))
            return kept->Listing.Find(name).has_value();
    }
    const QString folder = folderPath.isEmpty() ? QStringLiteral(".") : folderPath.toString();
    // When the folder cannot be read, assume the worst: the name is taken.
    return DiskFolderHolds(EncodeName(folder), EncodeName(name.toString())).value_or(true);
}

// The no-replace rename said the new name exists. On a case-insensitive file system that is
// the entry itself when only the letter case changes; it then goes through a temporary name.
// Both steps refuse to replace, so even a wrong guess here never costs an entry.
void LinuxFileSystem::Impl::RenameCaseOnly(const QString& oldPath, const QString& newPath,
                                           const QByteArray& oldBytes, const QByteArray& newBytes,
                                           const CaseOnlySteps* steps) {
    const FolderAndName from = Split(oldPath);
    const FolderAndName to = Split(newPath);
    if (from.Folder != to.Folder || from.Name == to.Name ||
        !FolderListing::EqualIgnoringCase(from.Name, to.Name) ||
        FolderHoldsExactly(to.Folder, to.Name))
        throw NumberedFailure(FailureNumber::FileExists);

    QString tempName;
    QByteArray tempBytes;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        tempName = QStringLiteral(".dorvane-") + RandomSuffix();
        tempBytes = EncodeName(from.Folder.toString() + tempName);
        // The temporary name is journaled before the entry takes it, so that a run killed
        // between the two steps leaves a way back.
        if (steps && steps->BeforeFirstStep)
            steps->BeforeFirstStep(oldPath, from.Folder.toString() + tempName, newPath);
        err = RenameNoReplace(oldBytes, tempBytes);
    }
    if (err != 0)
        throw RenameFailure(err, oldPath, oldBytes);
    if (steps && steps->BetweenSteps)
        steps->BetweenSteps(from.Folder.toString() + tempName);

    err = RenameNoReplace(tempBytes, newBytes);
    if (err == 0)
        return;
    const Failure failure =
        err == EEXIST ? NumberedFailure(FailureNumber::FileExists) : FailureFromErrno(err);
    if (RenameNoReplace(tempBytes, oldBytes) == 0)
        throw failure;
    throw Failure(failure.Number, failure.Text + QStringLiteral(" (the entry is left as \"%1\")")
                                                     .arg(from.Folder.toString() + tempName));
}

bool LinuxFileSystem::CanHoldRename(const QString& oldPath, const QString& newPath) {
    if (!WriteAhead || !d->Cache.Trusted() || d->MakingHeld)
        return false;
    const FolderAndName from = Split(oldPath);
    const FolderAndName to = Split(newPath);
    if (from.Folder.isEmpty() || !SameText(from.Folder, to.Folder) || from.Name.isEmpty() ||
        to.Name.isEmpty() || IsHiddenName(from.Name) || IsHiddenName(to.Name) || to.Name == u".." ||
        from.Name == u"..")
        return false;
    // An entry renamed within a folder whose listing is kept, to a name no entry bears in any
    // letter case: the rename cannot meet a name taken. No two held renames touch one path,
    // and no folder is renamed after a held rename below it, so that each one's fate can be
    // told from the disk alone.
    KeptFolder* const kept = d->Cache.KeptListing(from.Folder);
    // The last test: a folder with held renames below it (no file's path is one).
    const size_t oldHash = PathHash{}(oldPath);
    if (!kept || kept->Listing.HoldsIgnoringCase(to.Name) || d->HeldPaths.contains(oldHash) ||
        d->HeldPaths.contains(PathHash{}(newPath)) || d->HeldBelow.contains(oldHash))
        return false;
    // A batch that is full is made before this rename is announced, which starts the next.
    if (d->Held.size() >= kMostHeld) {
        MakeHeldRenames();
        return CanHoldRename(oldPath, newPath);
    }
    d->HoldingIn = kept;
    return true;
}

void LinuxFileSystem::HoldRename(const QString& oldPath, const QString& newPath) {
    const FolderAndName from = Split(oldPath);
    const FolderAndName to = Split(newPath);
    KeptFolder* const kept = std::exchange(d->HoldingIn, nullptr);
    if (!kept)
        throw Failure(FailureNumber::PathFileAccess,
                      QStringLiteral("A rename was held back without being asked about"));
    // The walk renames what it listed: an entry the listing lacks is taken for a file.
    const Kind kind = d->Cache.NoteRemoved(kept, from.Name).value_or(Kind::File);
    d->Cache.NoteAdded(kept, newPath, to.Name, kind);
    // The renames of a folder go through one descriptor of it for the whole batch, which
    // leads to it wherever its path does.
    auto [folder, added] = d->HeldFds.try_emplace(kept->Id, -1, 0);
    if (added) {
        if (const FolderSlot* slot = d->Cache.SlotWithDescriptor(from.Folder);
            slot && slot->Descriptor.IsOpen()) {
            folder->second.first = ::fcntl(slot->Descriptor.get(), F_DUPFD_CLOEXEC, 0);
            folder->second.second = slot->PathBytes;
        }
    }
    d->Held.push_back({oldPath, newPath, folder->second.first, folder->second.second});
    d->HeldPaths.insert(PathHash{}(oldPath));
    d->HeldPaths.insert(PathHash{}(newPath));
    // The first rename of a batch in this folder: it and every folder above it hold one.
    if (added) {
        const QStringView path = from.Folder;
        for (qsizetype slash = path.indexOf(u'/', 1); slash > 0;
             slash = path.indexOf(u'/', slash + 1))
            d->HeldBelow.insert(PathHash{}(path.first(slash)));
    }
    if (kind == Kind::Folder) {
        // The walk goes on into the folder under its new path, which leads to it on the disk
        // once the rename is made; until then its old path does.
        d->HeldFolderMoves.insert_or_assign(newPath + u'/', oldPath + u'/');
        d->Cache.DropPathsUnder(oldPath);
        d->Cache.DropPathsUnder(newPath);
    }
}

QString LinuxFileSystem::Impl::PhysicalPath(const QString& path) const {
    QString physical = path;
    // From the longest folder path down: a folder renamed inside a renamed one maps onto the
    // outer one's new path, which maps on in turn.
    for (qsizetype end = physical.size(); end > 0;) {
        const qsizetype slash = physical.lastIndexOf(u'/', end - 1);
        if (slash < 0)
            break;
        const auto it = HeldFolderMoves.find(QStringView(physical).first(slash + 1));
        if (it != HeldFolderMoves.end()) {
            physical = it->second + physical.sliced(slash + 1);
            end = it->second.size() - 1;
        } else {
            end = slash;
        }
    }
    return physical;
}

int LinuxFileSystem::Impl::MakeHeld(const HeldRename& rename) {
    const FolderAndName from = Split(rename.Old);
    const FolderAndName to = Split(rename.New);
    const size_t newAt = size_t(from.Name.size()) * 3 + 1;
    if (const size_t need = newAt + size_t(to.Name.size()) * 3 + 1; NameRoom.size() < need)
        NameRoom.resize(need);
    char* const oldEnd = EncodeNameAt(from.Name, NameRoom.data());
    char* const newEnd = oldEnd ? EncodeNameAt(to.Name, NameRoom.data() + newAt) : nullptr;
    if (!newEnd)
        return ENAMETOOLONG;
    *oldEnd = '\0';
    *newEnd = '\0';
    const char* const oldName = NameRoom.data();
    const char* const newName = NameRoom.data() + newAt;
    if (rename.Folder >= 0 &&
        rename.FolderBytes + std::max(oldEnd - oldName, newEnd - newName) < PATH_MAX)
        return ::RenameNoReplace(rename.Folder, oldName, rename.Folder, newName);
    return RenameNoReplace(EncodePath(rename.Old), EncodePath(rename.New));
}

void LinuxFileSystem::MakeHeldRenames() {
    if (d->Held.empty() || d->MakingHeld)
        return;
    std::vector<Impl::HeldRename> held = std::move(d->Held);
    d->Held.clear();
    d->HeldPaths.clear();
    // Closed once the batch is made, however that ends.
    std::unordered_map<FolderId, std::pair<int, qsizetype>, FolderIdHash> fds =
        std::move(d->HeldFds);
    d->HeldFds.clear();
    struct Closer {
        std::unordered_map<FolderId, std::pair<int, qsizetype>, FolderIdHash>& Fds;
        ~Closer() {
            for (const auto& [id, fd] : Fds) {
                if (fd.first >= 0)
                    ::close(fd.first);
            }
        }
    } closer{fds};
    d->HeldFolderMoves.clear();
    d->HeldBelow.clear();
    d->MakingHeld = true;
    size_t made = 0;
    try {
        // Their journal lines go to stable storage first, all in one sync.
        if (!WriteAhead)
            throw Failure(FailureNumber::PathFileAccess,
                          QStringLiteral("No journal to announce the renames held back in"));
        (*WriteAhead)();
        for (; made < held.size(); ++made) {
            if (const int err = d->MakeHeld(held[made]); err != 0) {
                Failure refused = err == EEXIST ? NumberedFailure(FailureNumber::FileExists)
                                                : FailureFromErrno(err);
                refused.Path = held[made].Old;
                throw refused;
            }
        }
    } catch (...) {
        d->MakingHeld = false;
        // What the listings were told of the renames not made is wrong now.
        for (size_t i = made; i < held.size(); ++i)
            d->Unmade.emplace_back(std::move(held[i].Old), std::move(held[i].New));
        d->Cache.DropCursor();
        d->Cache.ForgetAll();
        throw;
    }
    d->MakingHeld = false;
}

std::vector<std::pair<QString, QString>> LinuxFileSystem::TakeUnmadeRenames() {
    return std::exchange(d->Unmade, {});
}

void LinuxFileSystem::Rename(const QString& oldPath, const QString& newPath) {
    MakeHeldRenames();
    const FolderAndName to = Split(newPath);
    if (to.Name.isEmpty() || to.Name == u"." || to.Name == u"..")
        throw NumberedFailure(FailureNumber::BadFileName);
    const FolderAndName from = Split(oldPath);

    // Within one folder, while a run is on, the entries are named relative to the folder's
    // descriptor. Where that could answer otherwise than the full paths would (no name, "." or
    // "..", a path too long for the kernel to take) the full paths are used.
    const bool oneFolder = SameText(from.Folder, to.Folder);
    int folderFd = -1;
    FolderSlot* folder = nullptr;
    const char* oldName = nullptr;
    const char* newName = nullptr;
    if (oneFolder && !from.Folder.isEmpty() && !from.Name.isEmpty() && from.Name != u"." &&
        from.Name != u"..") {
        // Both names are encoded into the room kept for them, each followed by its NUL: at
        // most three bytes a unit.
        std::vector<char>& room = d->NameRoom;
        const size_t newAt = size_t(from.Name.size()) * 3 + 1;
        if (const size_t need = newAt + size_t(to.Name.size()) * 3 + 1; room.size() < need)
            room.resize(need);
        char* const oldEnd = EncodeNameAt(from.Name, room.data());
        char* const newEnd = oldEnd ? EncodeNameAt(to.Name, room.data() + newAt) : nullptr;
        if (!newEnd)
            throw NumberedFailure(FailureNumber::BadFileName);
        *oldEnd = '\0';
        *newEnd = '\0';
        oldName = room.data();
        newName = room.data() + newAt;
        folder = d->Cache.SlotWithDescriptor(from.Folder);
        if (folder && folder->PathBytes + std::max(oldEnd - oldName, newEnd - newName) < PATH_MAX)
            folderFd = folder->Descriptor.get();
    }

    QByteArray oldBytes;
    QByteArray newBytes;
    int err;
    if (folderFd >= 0) {
        err = ::RenameNoReplace(folderFd, oldName, folderFd, newName);
        if (err != 0) {
            oldBytes = EncodeName(oldPath);
            newBytes = EncodeName(newPath);
        }
    } else {
        oldBytes = EncodePath(oldPath);
        newBytes = EncodePath(newPath);
        err = RenameNoReplace(oldBytes, newBytes);
    }
    if (err == EEXIST)
        d->RenameCaseOnly(oldPath, newPath, oldBytes, newBytes, CaseSteps);
    else if (err != 0)
        throw RenameFailure(err, oldPath, oldBytes);

    // A rename by full paths may have moved a folder (or a link) on the way to the kept
    // descriptor's folder, even under another spelling of its path; one made through the
    // descriptor renamed an entry inside that folder, which leaves the way to it as it was.
    if (folderFd < 0)
        d->Cache.CloseSlots();

    // Within one folder both changes go to the one listing, looked up once.
    // The slot renamed through is the folder's (and made the one used last) still.
    KeptFolder* const fromKept = folderFd >= 0 ? d->Cache.KeptListing(from.Folder, folder)
                                               : d->Cache.KeptListing(from.Folder);
    // The entry keeps its inode under its new name: what its record is told (IdentityOf).
    const quint64 inode = fromKept ? fromKept->Listing.InodeOf(from.Name) : 0;
    const std::optional<Kind> kind = d->Cache.NoteRemoved(fromKept, from.Name);
    KeptFolder* const toKept = oneFolder ? fromKept : d->Cache.KeptListing(to.Folder);
    d->Cache.NoteAdded(toKept, newPath, to.Name, kind);
    if (toKept && inode != 0)
        toKept->Listing.SetInode(to.Name, inode);
    if (!kind || *kind == Kind::Folder) {
        // Paths below the old name lead nowhere now. The folder's own listing is still
        // right and is found again by its identity under the new name.
        d->Cache.DropPathsUnder(oldPath);
        d->Cache.DropPathsUnder(newPath);
    }
}
