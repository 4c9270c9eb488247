#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

// The kept listings: found by the folder's identity and by path, brought up to date with the
// changes made through this object, and the two folders used last at hand in their slots.

using namespace linuxfs;

KeptFolderPtr LinuxFileSystem::Impl::Fetch(const QString& folderPath) {
    if (TrustKept)
        return FetchTrusted(folderPath);

    const QByteArray bytes = EncodePath(folderPath);
    struct stat st;
    if (::stat(bytes.constData(), &st) != 0)
        throw FolderFailure(errno);
    if (!S_ISDIR(st.st_mode))
        throw NumberedFailure(FailureNumber::PathNotFound);

    const auto it = ById.find(FolderId{st.st_dev, st.st_ino});
    if (it != ById.end()) {
        KeptFolderPtr kept = it->second;
        if (kept->TrustNextTimes || kept->Times == FolderTimes::Of(st)) {
            kept->Times = FolderTimes::Of(st);
            kept->TrustNextTimes = false;
            KeepPath(folderPath, kept);
            return kept;
        }
        Drop(kept);
    }
    int fd = -1;
    qsizetype pathBytes = 0;
    KeptFolderPtr kept = Read(folderPath, fd, pathBytes);
    if (const auto old = ById.find(kept->Id); old != ById.end())
        Drop(old->second);
    ById[kept->Id] = kept;
    KeepPath(folderPath, kept, fd, pathBytes);
    return kept;
}

// While a run is on: the kept listing under folderPath as it is, else the one kept of the
// folder under another path (it was renamed since), else the folder read afresh. The folder
// is opened rather than looked at first, since it is read or renamed in next.
KeptFolderPtr LinuxFileSystem::Impl::FetchTrusted(const QString& folderPath) {
    if (const RecentFolder* recent = FindRecent(folderPath);
        recent && recent->Kept && recent->Kept->Live)
        return recent->Kept;
    if (const auto it = PathIndex.constFind(folderPath);
        it != PathIndex.cend() && it.value()->Live) {
        const KeptFolderPtr kept = it.value();
        RememberRecent(folderPath, kept);
        return kept;
    }

    const QByteArray bytes = EncodePath(folderPath);
    struct stat st;
    const int fd = OpenFolder(bytes, st);
    if (const auto it = ById.find(FolderId{st.st_dev, st.st_ino}); it != ById.end()) {
        const KeptFolderPtr kept = it->second;
        KeepPath(folderPath, kept, fd, bytes.size());
        return kept;
    }
    int keptFd = -1;
    const KeptFolderPtr kept = ReadFolder(fd, st, keptFd);
    ById[kept->Id] = kept;
    KeepPath(folderPath, kept, keptFd, bytes.size());
    return kept;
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

// The listing of the folder open as fd (which it closes), whose times st holds.
KeptFolderPtr LinuxFileSystem::Impl::ReadFolder(int fd, const struct stat& st, int& keptFd) {
    auto kept = std::make_shared<KeptFolder>();
    kept->Id = FolderId{st.st_dev, st.st_ino};
    kept->Times = FolderTimes::Of(st);

    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        throw FailureFromErrno(err);
    }
    // Closing the listing closes its descriptor; while a run is on, a copy of it stays for the
    // renames.
    struct DescriptorCopy {
        int Fd;
        ~DescriptorCopy() {
            if (Fd >= 0)
                ::close(Fd);
        }
    } copy{TrustKept ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int err = errno;
            if (err == 0)
                break;
            ::closedir(dir);
            throw FailureFromErrno(err);
        }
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
            if (::fstatat(::dirfd(dir), entry->d_name, &est, AT_SYMLINK_NOFOLLOW) != 0) {
                const int err = errno;
                if (err == ENOENT)
                    continue;
                ::closedir(dir);
                throw FailureFromErrno(err);
            }
            kind = KindOf(est.st_mode);
            break;
        }
        default:
            break;
        }
        if (!kind)
            continue;
        kept->Listing.Insert(DecodeName(QByteArray::fromRawData(
                                 entry->d_name, qsizetype(std::strlen(entry->d_name)))),
                             *kind);
    }
    ::closedir(dir);
    keptFd = std::exchange(copy.Fd, -1);
    return kept;
}

void LinuxFileSystem::Impl::Drop(const KeptFolderPtr& folder) {
    folder->Live = false;
    const auto it = ById.find(folder->Id);
    if (it != ById.end() && it->second == folder)
        ById.erase(it);
}

// The kept, up-to-date listing of folderPath, or null. A listing kept under another spelling
// of the path cannot be brought up to date by name, so it is dropped instead.
KeptFolderPtr LinuxFileSystem::Impl::KeptListing(QStringView folderPath) {
    RecentFolder* recent = FindRecent(folderPath);
    if (recent && recent->Kept && recent->Kept->Live)
        return recent->Kept;
    const auto it = ByPath.find(folderPath);
    if (it != ByPath.end() && it->second->Live) {
        if (recent && !recent->Kept && recent->Id == it->second->Id)
            recent->Kept = it->second;
        return it->second;
    }
    const QString path = folderPath.toString();
    struct stat st;
    if (!CanEncodeName(path) || ::stat(EncodeName(path).constData(), &st) != 0)
        return nullptr;
    const auto kept = ById.find(FolderId{st.st_dev, st.st_ino});
    if (kept != ById.end())
        Drop(kept->second);
    return nullptr;
}

std::optional<Kind> LinuxFileSystem::Impl::NoteRemoved(const FolderAndName& split) {
    const KeptFolderPtr kept = KeptListing(split.Folder);
    if (!kept)
        return std::nullopt;
    kept->TrustNextTimes = true;
    return kept->Listing.Erase(split.Name);
}

void LinuxFileSystem::Impl::NoteAdded(const QString& path, const FolderAndName& split,
                                      std::optional<Kind> kind) {
    const KeptFolderPtr kept = KeptListing(split.Folder);
    if (!kept)
        return;
    if (IsHiddenName(split.Name)) {
        kept->TrustNextTimes = true;
        return;
    }
    if (!kind) {
        struct stat st;
        if (::lstat(EncodeName(path).constData(), &st) != 0) {
            Drop(kept);
            return;
        }
        kind = KindOf(st.st_mode);
    }
    kept->TrustNextTimes = true;
    if (kind)
        kept->Listing.Insert(split.Name.toString(), *kind);
}

void LinuxFileSystem::Impl::DropPathsUnder(const QString& prefix) {
    auto it = ByPath.lower_bound(prefix);
    while (it != ByPath.end() && it->first.startsWith(prefix)) {
        PathIndex.remove(it->first);
        it = ByPath.erase(it);
    }
    if (CursorPath.startsWith(prefix))
        CursorPath.clear();
    for (RecentFolder& slot : Recent) {
        if (slot.Path.startsWith(prefix))
            ForgetRecent(slot);
    }
}

// The slot of folderPath, made the one used last; null when there is none.
RecentFolder* LinuxFileSystem::Impl::FindRecent(QStringView folderPath) {
    if (!Recent[0].Path.isEmpty() && Recent[0].Path == folderPath)
        return &Recent[0];
    if (!Recent[1].Path.isEmpty() && Recent[1].Path == folderPath) {
        std::swap(Recent[0], Recent[1]);
        return &Recent[0];
    }
    return nullptr;
}

// A new slot for folderPath in place of the one used longest ago.
RecentFolder& LinuxFileSystem::Impl::AddRecent(const QString& folderPath, FolderId id) {
    ForgetRecent(Recent[1]);
    std::swap(Recent[0], Recent[1]);
    Recent[0].Path = folderPath;
    Recent[0].Id = id;
    return Recent[0];
}

void LinuxFileSystem::Impl::ForgetRecent(RecentFolder& slot) {
    if (slot.Fd >= 0)
        ::close(slot.Fd);
    slot = RecentFolder();
}

void LinuxFileSystem::Impl::ForgetRecent() {
    for (RecentFolder& slot : Recent)
        ForgetRecent(slot);
}

// Keeps kept as the listing of folderPath, with fd (which it then owns) as its descriptor
// when it has none yet.
void LinuxFileSystem::Impl::KeepPath(const QString& folderPath, const KeptFolderPtr& kept, int fd,
                                     qsizetype pathBytes) {
    KeptFolderPtr& indexed = PathIndex[folderPath];
    if (indexed != kept) {
        indexed = kept;
        ByPath[folderPath] = kept;
    }
    RememberRecent(folderPath, kept, fd, pathBytes);
}

// Makes folderPath, whose listing ByPath keeps as kept, the folder used last.
void LinuxFileSystem::Impl::RememberRecent(const QString& folderPath, const KeptFolderPtr& kept,
                                           int fd, qsizetype pathBytes) {
    RecentFolder* recent = FindRecent(folderPath);
    // Another folder under the path than the slot was filled for: what it held is wrong now.
    if (recent && recent->Id != kept->Id) {
        ForgetRecent(*recent);
        recent = nullptr;
    }
    if (!recent)
        recent = &AddRecent(folderPath, kept->Id);
    recent->Kept = kept;
    if (fd >= 0 && recent->Fd < 0) {
        recent->Fd = fd;
        recent->PathBytes = pathBytes;
    } else if (fd >= 0) {
        ::close(fd);
    }
}
