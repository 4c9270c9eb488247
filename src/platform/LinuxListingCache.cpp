// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

// The kept listings: found by the folder's identity and by path, brought up to date with the
// changes made through this object, and the two folders used last at hand in their slots.

using namespace linuxfs;

KeptFolderPtr LinuxFileSystem::Impl::Fetch(const QString& folderPath) {
    if (TrustKept)
        return FetchUnchecked(folderPath);

    const QByteArray bytes = EncodePath(folderPath);
    struct stat st;
    if (::stat(bytes.constData(), &st) != 0)
        throw FolderFailure(errno);
    if (!S_ISDIR(st.st_mode))
        throw NumberedFailure(FailureNumber::PathNotFound);

    if (const KeptFolderPtr* found = ById.find(FolderId{st.st_dev, st.st_ino})) {
        KeptFolderPtr kept = *found;
        if (kept->TimesMovedByOwnChange || kept->Times == FolderTimes::Of(st)) {
            kept->Times = FolderTimes::Of(st);
            kept->TimesMovedByOwnChange = false;
            IndexUnderPath(folderPath, kept);
            return kept;
        }
        Drop(kept);
    }
    int fd = -1;
    qsizetype pathBytes = 0;
    KeptFolderPtr kept = Read(folderPath, fd, pathBytes);
    if (const KeptFolderPtr* old = ById.find(kept->Id))
        Drop(*old);
    *ById.try_emplace(kept->Id).first = kept;
    IndexUnderPath(folderPath, kept, fd, pathBytes);
    return kept;
}

// While a run is on: the kept listing under folderPath as it is, else the one kept of the
// folder under another path (it was renamed since), else the folder read afresh. The folder
// is opened rather than looked at first, since it is read or renamed in next.
KeptFolderPtr LinuxFileSystem::Impl::FetchUnchecked(const QString& folderPath) {
    if (const FolderSlot* slot = FindSlot(folderPath); slot && slot->Kept && slot->Kept->StillKept)
        return slot->Kept;
    if (const KeptPath* path = ByPath.find(folderPath);
        path && path->Kept && path->Kept->StillKept) {
        const KeptFolderPtr& kept = path->Kept;
        PutInSlot(folderPath, kept);
        return kept;
    }

    qsizetype pathBytes = 0;
    struct stat st;
    const int fd = OpenFolderFromSlot(folderPath, st, pathBytes);
    if (const KeptFolderPtr* found = ById.find(FolderId{st.st_dev, st.st_ino})) {
        const KeptFolderPtr kept = *found;
        IndexUnderPath(folderPath, kept, fd, pathBytes);
        return kept;
    }
    // A folder with renames held back, read afresh, must show them.
    if (!Held.empty() && HeldFds.count(FolderId{st.st_dev, st.st_ino}) != 0) {
        try {
            Self->MakeHeldRenames();
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    int keptFd = -1;
    const KeptFolderPtr kept = ReadFolder(fd, st, keptFd);
    *ById.try_emplace(kept->Id).first = kept;
    IndexUnderPath(folderPath, kept, keptFd, pathBytes);
    return kept;
}

// Opens folderPath, each folder of which comes here once as the walk enters it under its new
// name: relative to the descriptor of the folder it is in where a slot holds one (that folder
// was used just before), so that the kernel looks up one name rather than every folder of the
// path; else by the full path. pathBytes gets the length of the full path's bytes either way.
int LinuxFileSystem::Impl::OpenFolderFromSlot(const QString& folderPath, struct stat& st,
                                              qsizetype& pathBytes) {
    const QStringView path(folderPath);
    const qsizetype slash = path.endsWith(u'/') ? path.chopped(1).lastIndexOf(u'/') : -1;
    const QStringView name = slash >= 0 ? path.sliced(slash + 1).chopped(1) : QStringView();
    // A folder renamed by a held rename, or one below it, is where its old path leads still:
    // by its old name in the same folder (the walk enters it just after renaming it), or by
    // its old path.
    QString physical;
    if (!HeldFolderMoves.empty()) {
        physical = PhysicalPath(folderPath);
        if (physical == folderPath) {
            physical.clear();
        } else if (slash < 0 || !physical.startsWith(path.first(slash + 1)) ||
                   physical.indexOf(u'/', slash + 1) != physical.size() - 1) {
            pathBytes = EncodePathInto(PathRoom, folderPath);
            return OpenFolder(EncodePath(physical), st);
        }
    }
    if (!name.isEmpty() && name != u"." && name != u"..") {
        const QStringView parent = path.first(slash + 1);
        for (const FolderSlot& slot : Slots) {
            if (slot.Fd < 0 || slot.Path.isEmpty() || !SameText(slot.Path, parent))
                continue;
            // The name and its '/' as the full path would end.
            qsizetype nameBytes = EncodePathInto(PathRoom, path.sliced(slash + 1));
            if (!physical.isEmpty()) {
                const qsizetype physicalBytes =
                    EncodePathInto(PathRoom, QStringView(physical).sliced(slash + 1));
                nameBytes = std::max(nameBytes, physicalBytes);
            }
            // A path the kernel would refuse whole is opened whole, and refused.
            if (slot.PathBytes + nameBytes >= PATH_MAX)
                break;
            const int fd = OpenFolderAt(slot.Fd, PathRoom.data(), st);
            pathBytes = slot.PathBytes + nameBytes;
            return fd;
        }
    }
    if (!physical.isEmpty()) {
        pathBytes = EncodePathInto(PathRoom, folderPath);
        return OpenFolder(EncodePath(physical), st);
    }
    pathBytes = EncodePathInto(PathRoom, folderPath);
    return OpenFolder(PathRoom.data(), st);
}

// Reads folderPath afresh. keptFd gets a descriptor of the folder (or -1) for the renames of
// its entries that usually follow, pathBytes the length of the path's bytes.
KeptFolderPtr LinuxFileSystem::Impl::Read(const QString& folderPath, int& keptFd,
                                          qsizetype& pathBytes) {
    const QByteArray bytes = EncodePath(folderPath);
    // The times are taken before the entries are read: a change made while reading then
    // shows as a changed folder at the next listing.
    struct stat st;
    const int fd = OpenFolder(bytes, st);
    pathBytes = bytes.size();
    return ReadFolder(fd, st, keptFd);
}

// The listing of the folder open as fd (which it closes), whose times st holds. The entries
// are read straight from the kernel into a buffer of the stack, without a directory stream
// (which took two more system calls and a buffer from the heap for every folder), gathered,
// and put in the listing at once.
KeptFolderPtr LinuxFileSystem::Impl::ReadFolder(int fd, const struct stat& st, int& keptFd) {
    // Closes the folder if the reading fails, or when no run is on; while one is, the
    // descriptor stays for the renames, which do not mind where the reading left it.
    struct Descriptor {
        int Fd;
        ~Descriptor() {
            if (Fd >= 0)
                ::close(Fd);
        }
    } read{fd};

    auto kept = std::make_shared<KeptFolder>();
    kept->Stamp = ++LastStamp;
    kept->Id = FolderId{st.st_dev, st.st_ino};
    kept->Times = FolderTimes::Of(st);

    // Kept from one folder to the next, so that reading one takes no room of its own; let go
    // after a large one.
    static thread_local std::vector<FolderListing::NewEntry> entries;
    struct Release {
        ~Release() {
            entries.clear();
            if (entries.capacity() > 4096)
                std::vector<FolderListing::NewEntry>().swap(entries);
        }
    } release;

    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0)
            throw FailureFromErrno(errno);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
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
            case DT_UNKNOWN: {
                struct stat est;
                if (::fstatat(fd, entry->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0) {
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
    kept->Listing.InsertAll(entries);
    if (TrustKept)
        keptFd = std::exchange(read.Fd, -1);
    return kept;
}

void LinuxFileSystem::Impl::Drop(const KeptFolderPtr& folder) {
    Drop(*folder);
}

void LinuxFileSystem::Impl::Drop(KeptFolder& folder) {
    folder.StillKept = false;
    if (const KeptFolderPtr* kept = ById.find(folder.Id); kept && kept->get() == &folder)
        ById.erase(folder.Id);
}

KeptFolder* LinuxFileSystem::Impl::KeptUnder(QStringView folderPath) {
    const KeptPath* path = ByPath.find(Borrowed(folderPath));
    return path ? path->Kept.get() : nullptr;
}

const KeptFolder* LinuxFileSystem::Impl::TrustedKept(const QString& folderPath) {
    if (!TrustKept)
        return nullptr;
    for (const FolderSlot& slot : Slots) {
        if (!slot.Path.isEmpty() && slot.Path == folderPath && slot.Kept)
            return slot.Kept->StillKept ? slot.Kept.get() : nullptr;
    }
    const KeptFolder* kept = KeptUnder(folderPath);
    return kept && kept->StillKept ? kept : nullptr;
}

// The kept, up-to-date listing of folderPath, or null. A listing kept under another spelling
// of the path cannot be brought up to date by name, so it is dropped instead.
KeptFolder* LinuxFileSystem::Impl::KeptListing(QStringView folderPath) {
    return KeptListing(folderPath, FindSlot(folderPath));
}

// slot is what FindSlot answers for folderPath.
KeptFolder* LinuxFileSystem::Impl::KeptListing(QStringView folderPath, FolderSlot* slot) {
    if (slot && slot->Kept && slot->Kept->StillKept)
        return slot->Kept.get();
    if (const KeptPath* path = ByPath.find(Borrowed(folderPath));
        path && path->Kept && path->Kept->StillKept) {
        if (slot && !slot->Kept && slot->Id == path->Kept->Id)
            slot->Kept = path->Kept;
        return path->Kept.get();
    }
    const QString path = folderPath.toString();
    struct stat st;
    if (!CanEncodeName(path) || ::stat(EncodeName(path).constData(), &st) != 0)
        return nullptr;
    if (const KeptFolderPtr* kept = ById.find(FolderId{st.st_dev, st.st_ino}))
        Drop(*kept);
    return nullptr;
}

std::optional<Kind> LinuxFileSystem::Impl::NoteRemoved(const FolderAndName& split) {
    return NoteRemoved(KeptListing(split.Folder), split.Name);
}

// kept is what KeptListing answers for the folder the entry was removed from.
std::optional<Kind> LinuxFileSystem::Impl::NoteRemoved(KeptFolder* kept, QStringView name) {
    if (!kept)
        return std::nullopt;
    kept->TimesMovedByOwnChange = true;
    kept->Stamp = ++LastStamp;
    return kept->Listing.Erase(name);
}

void LinuxFileSystem::Impl::NoteAdded(const QString& path, const FolderAndName& split,
                                      std::optional<Kind> kind) {
    NoteAdded(KeptListing(split.Folder), path, split.Name, kind);
}

// kept is what KeptListing answers for the folder of path, whose last name is name.
void LinuxFileSystem::Impl::NoteAdded(KeptFolder* kept, const QString& path, QStringView name,
                                      std::optional<Kind> kind) {
    if (!kept)
        return;
    if (IsHiddenName(name)) {
        kept->TimesMovedByOwnChange = true;
        return;
    }
    if (!kind) {
        struct stat st;
        if (::lstat(EncodeName(path).constData(), &st) != 0) {
            Drop(*kept);
            return;
        }
        kind = KindOf(st.st_mode);
    }
    kept->TimesMovedByOwnChange = true;
    kept->Stamp = ++LastStamp;
    if (kind)
        kept->Listing.Insert(name, *kind);
}

// Drops every path that starts with folderPath and a '/'.
void LinuxFileSystem::Impl::DropPathsUnder(QStringView folderPath) {
    // Written into the room kept for it, without the appends' checks.
    QString& prefix = PrefixRoom;
    prefix.resize(folderPath.size() + 1);
    QChar* const units = prefix.data();
    if (!folderPath.isEmpty())
        std::memcpy(units, folderPath.data(), size_t(folderPath.size()) * sizeof(QChar));
    units[folderPath.size()] = u'/';
    // Every path kept that starts with the prefix is the prefix or lies below it, and the paths
    // above a kept path are kept too: without the prefix kept there is nothing to drop.
    if (KeptPath* const top = ByPath.find(prefix)) {
        std::vector<QString> pending = std::move(top->Below);
        ByPath.erase(prefix);
        while (!pending.empty()) {
            const QString path = std::move(pending.back());
            pending.pop_back();
            KeptPath* const kept = ByPath.find(path);
            if (!kept)
                continue;
            for (QString& below : kept->Below)
                pending.push_back(std::move(below));
            ByPath.erase(path);
        }
    }
    if (StartsWithText(CursorPath, prefix))
        CursorPath.clear();
    for (FolderSlot& slot : Slots) {
        if (StartsWithText(slot.Path, prefix))
            CloseSlot(slot);
    }
}

// The slot of folderPath, made the one used last; null when there is none.
FolderSlot* LinuxFileSystem::Impl::FindSlot(QStringView folderPath) {
    if (!Slots[0].Path.isEmpty() && SameText(Slots[0].Path, folderPath))
        return &Slots[0];
    if (!Slots[1].Path.isEmpty() && SameText(Slots[1].Path, folderPath)) {
        std::swap(Slots[0], Slots[1]);
        return &Slots[0];
    }
    return nullptr;
}

// A new slot for folderPath in place of the one used longest ago.
FolderSlot& LinuxFileSystem::Impl::NewSlot(const QString& folderPath, FolderId id) {
    // The walk takes a new slot at nearly every folder it enters: the one used last moves on
    // to second place over the one it replaces, without a swap of whole slots.
    if (Slots[1].Fd >= 0)
        ::close(Slots[1].Fd);
    Slots[1] = std::move(Slots[0]);
    FolderSlot& slot = Slots[0];
    slot.Path = folderPath;
    slot.Id = id;
    slot.Kept.reset();
    slot.Fd = -1;
    slot.PathBytes = 0;
    return slot;
}

void LinuxFileSystem::Impl::CloseSlot(FolderSlot& slot) {
    if (slot.Fd >= 0)
        ::close(slot.Fd);
    slot = FolderSlot();
}

void LinuxFileSystem::Impl::CloseSlots() {
    for (FolderSlot& slot : Slots)
        CloseSlot(slot);
}

// Keeps kept as the listing of folderPath, with fd (which it then owns) as its descriptor
// when it has none yet.
void LinuxFileSystem::Impl::IndexUnderPath(const QString& folderPath, const KeptFolderPtr& kept,
                                           int fd, qsizetype pathBytes) {
    const auto [entry, added] = ByPath.try_emplace(folderPath);
    if (entry->Kept != kept)
        entry->Kept = kept;
    // A path new to ByPath is named in its parent's Below, the parent (and the paths above it)
    // kept first where they are not.
    for (QString path = added ? folderPath : QString(); !path.isEmpty();) {
        // The path up to the '/' before its last name, itself at the end or not.
        const QStringView parent = Split(QStringView(path).chopped(1)).Folder;
        if (parent.isEmpty())
            break;
        if (KeptPath* const above = ByPath.find(Borrowed(parent))) {
            above->Below.push_back(std::move(path));
            break;
        }
        QString parentPath = parent.toString();
        ByPath.try_emplace(parentPath).first->Below.push_back(std::move(path));
        path = std::move(parentPath);
    }
    PutInSlot(folderPath, kept, fd, pathBytes);
}

// Makes folderPath, whose listing ByPath keeps as kept, the folder used last.
void LinuxFileSystem::Impl::PutInSlot(const QString& folderPath, const KeptFolderPtr& kept, int fd,
                                      qsizetype pathBytes) {
    FolderSlot* slot = FindSlot(folderPath);
    // Another folder under the path than the slot was filled for: what it held is wrong now.
    if (slot && slot->Id != kept->Id) {
        CloseSlot(*slot);
        slot = nullptr;
    }
    if (!slot)
        slot = &NewSlot(folderPath, kept->Id);
    slot->Kept = kept;
    if (fd >= 0 && slot->Fd < 0) {
        slot->Fd = fd;
        slot->PathBytes = pathBytes;
    } else if (fd >= 0) {
        ::close(fd);
    }
}
