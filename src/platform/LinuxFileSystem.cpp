#include "platform/LinuxFileSystem.h"
#include "platform/Failure.h"
#include "platform/FolderListing.h"
#include "platform/NameCodec.h"

#include <QHash>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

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

struct KeptFolder {
    FolderListing Listing;
    FolderId Id;
    FolderTimes Times;
    // Set when this object changed the folder and brought the listing up to date itself:
    // the folder's new times are then taken over at the next listing instead of re-reading.
    bool TrustNextTimes = false;
    // Cleared when the listing is dropped; a cursor may still walk what it held.
    bool Live = true;
};
using KeptFolderPtr = std::shared_ptr<KeptFolder>;

// A path's folder part, up to and with its last "/", and the name after it. Views into the
// path, which must outlive them.
struct SplitPath {
    QStringView Folder;
    QStringView Name;
};

SplitPath Split(QStringView path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return {path.left(slash + 1), path.mid(slash + 1)};
}

// Orders folder paths by their UTF-16 units, so that all paths below a folder stand together.
struct PathLess {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a.compare(b) < 0; }
};

bool IsHiddenName(QStringView name) {
    return name.startsWith(u'.');
}

Failure NumberedFailure(int number) {
    return Failure(number, FailureText(number));
}

// A path that holds a NUL or a stray surrogate has no byte form: passing on what EncodeName
// makes of it would touch an entry of another name.
QByteArray EncodePath(const QString& path) {
    if (!CanEncodeName(path))
        throw NumberedFailure(FailureNumber::BadFileName);
    return EncodeName(path);
}

bool IsFolder(QStringView path) {
    struct stat st;
    return ::stat(EncodeName(path.toString()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT for path: the entry is missing (53), or already a folder on the way to it (76).
Failure MissingPathFailure(const QString& path) {
    const QStringView folder = Split(path).Folder;
    if (folder.isEmpty() || IsFolder(folder))
        return NumberedFailure(FailureNumber::FileNotFound);
    return NumberedFailure(FailureNumber::PathNotFound);
}

Failure PathFailure(int err, const QString& path) {
    if (err == ENOENT)
        return MissingPathFailure(path);
    return FailureFromErrno(err);
}

// A folder that is not there is a path not found, whichever part of it is missing.
Failure FolderFailure(int err) {
    if (err == ENOENT)
        return NumberedFailure(FailureNumber::PathNotFound);
    return FailureFromErrno(err);
}

// Opens a folder to read or rename in, and takes its status through the descriptor. The
// caller closes the descriptor returned.
int OpenFolder(const QByteArray& bytes, struct stat& st) {
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FolderFailure(errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw FailureFromErrno(err);
    }
    return fd;
}

std::optional<Kind> KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISLNK(mode))
        return Kind::Link;
    return std::nullopt;
}

// renameat2 with RENAME_NOREPLACE, both paths relative to folder (AT_FDCWD for full paths);
// answers 0 or the errno. File systems that cannot refuse a replace themselves (FUSE ones
// among them) answer EINVAL: the target is then checked first and a plain rename made only
// when there is none.
int RenameNoReplaceAt(int folder, const char* oldPath, const char* newPath) {
    if (::renameat2(folder, oldPath, folder, newPath, RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    struct stat st;
    if (::fstatat(folder, newPath, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (::renameat(folder, oldPath, folder, newPath) == 0)
        return 0;
    return errno;
}

int RenameNoReplace(const QByteArray& oldPath, const QByteArray& newPath) {
    return RenameNoReplaceAt(AT_FDCWD, oldPath.constData(), newPath.constData());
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

Failure DamagedTextFailure(const QString& path, qsizetype line, const QString& problem) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Damaged text file \"%1\", line %2: %3")
                       .arg(path, QString::number(line), problem));
}

Failure NotPlainFileFailure(const QString& path) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("\"%1\" is not a plain file").arg(path));
}

QString RandomSuffix() {
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool WriteAll(int fd, const QByteArray& data, int& err) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A line of a text file holds no line break of its own and only characters with a UTF-8 form
// (the latter is checked while it is encoded).
bool IsWritableLine(const QString& line) {
    return !line.contains(u'\r') && !line.contains(u'\n');
}

Failure UnwritableLineFailure(const QString& path) {
    return Failure(FailureNumber::InvalidCall,
                   QStringLiteral("A line for \"%1\" holds a line break, a NUL or a "
                                  "character without a UTF-8 form")
                       .arg(path));
}

// The temporary file a text file is written to: closed, and removed unless Path was cleared
// after it took the place of the file, however the writing ends.
struct TempFile {
    QByteArray Path;
    int Fd = -1;

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Path.isEmpty())
            ::unlink(Path.constData());
    }
    int Close() {
        const int closed = ::close(Fd);
        Fd = -1;
        return closed;
    }
};

bool ReadAll(int fd, QByteArray& data, int& err) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data.append(buffer, n);
    }
}

} // namespace

// A folder used lately, by the path it was named by. The walk goes back and forth between a
// folder and the subfolder it is in, and renames the entries of one folder in turn, so the two
// folders used last are kept at hand with their kept listings (found without a search among
// every folder path) and a descriptor of each, relative to which its entries are renamed:
// naming each by its full path made the kernel look up every folder of the path twice per
// rename. Descriptors are kept only while a run is on, so that between runs no folder of a
// drive is held open (the drive could not be unmounted). A slot is right while its path names
// the folder it was filled for. It is dropped
// when this object renames by full paths (which may move a folder, or a link, on the way to it
// under any spelling), when a folder rename drops the paths below it, when a listing finds
// another folder under the path, and when the listings are forgotten, which every run starts
// with. Within a run only the run changes the tree; a folder on the path moved by another
// program meanwhile is not noticed by the renames in it.
struct RecentFolder {
    QString Path;
    FolderId Id;
    // The listing kept under Path, null until looked up.
    KeptFolderPtr Kept;
    // A descriptor of the folder, -1 until one is opened or left over from reading it.
    int Fd = -1;
    qsizetype PathBytes = 0;
};

struct LinuxFileSystem::Impl {
    // Kept listings by the folder's identity, so that every spelling of a path and every
    // later name of a renamed folder finds the same one.
    std::unordered_map<FolderId, KeptFolderPtr, FolderIdHash> ById;
    // The same listings by the folder path they were last listed under, for the changes made
    // through this object, which name their folder by path. Ordered, so that a folder's
    // rename can drop every path below its old name at once.
    std::map<QString, KeptFolderPtr, PathLess> ByPath;
    // ByPath again, for looking a path up without a comparison of whole paths per level.
    QHash<QString, KeptFolderPtr> PathIndex;

    KeptFolderPtr Cursor;
    // The path the cursor's folder was listed under; Attributes answers entries of this
    // folder from the listing. Cleared when that path stops naming the folder.
    QString CursorPath;

    // The one used last first.
    std::array<RecentFolder, 2> Recent;
    // The names of the rename in progress, kept to reuse their room.
    QByteArray OldName;
    QByteArray NewName;
    // Set while a run is on: kept listings are then served without asking the disk.
    bool TrustKept = false;

    ~Impl() { ForgetRecent(); }
    RecentFolder* FindRecent(QStringView folderPath);
    RecentFolder& AddRecent(const QString& folderPath, FolderId id);
    void ForgetRecent(RecentFolder& slot);
    void ForgetRecent();
    const RecentFolder* RenameFolder(QStringView folderPath);
    void KeepPath(const QString& folderPath, const KeptFolderPtr& kept, int fd = -1,
                  qsizetype pathBytes = 0);
    void RememberRecent(const QString& folderPath, const KeptFolderPtr& kept, int fd = -1,
                        qsizetype pathBytes = 0);

    KeptFolderPtr Fetch(const QString& folderPath);
    KeptFolderPtr FetchTrusted(const QString& folderPath);
    KeptFolderPtr Read(const QString& folderPath, int& fd, qsizetype& pathBytes);
    KeptFolderPtr ReadFolder(int fd, const struct stat& st, int& keptFd);
    KeptFolderPtr KeptListing(QStringView folderPath);
    void Drop(const KeptFolderPtr& folder);
    std::optional<Kind> NoteRemoved(const SplitPath& split);
    void NoteAdded(const QString& path, const SplitPath& split, std::optional<Kind> kind);
    void DropPathsUnder(const QString& prefix);
    bool FolderHoldsExactly(QStringView folderPath, QStringView name);
    void RenameCaseOnly(const QString& oldPath, const QString& newPath, const QByteArray& oldBytes,
                        const QByteArray& newBytes);
};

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

std::optional<Kind> LinuxFileSystem::Impl::NoteRemoved(const SplitPath& split) {
    const KeptFolderPtr kept = KeptListing(split.Folder);
    if (!kept)
        return std::nullopt;
    kept->TrustNextTimes = true;
    return kept->Listing.Erase(split.Name);
}

void LinuxFileSystem::Impl::NoteAdded(const QString& path, const SplitPath& split,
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

// The slot of folderPath with a descriptor for renames of its entries, or null when none is
// to be had (or kept: outside a run); the caller then names the entries by their full paths,
// which fails as it should.
const RecentFolder* LinuxFileSystem::Impl::RenameFolder(QStringView folderPath) {
    if (!TrustKept)
        return nullptr;
    RecentFolder* recent = FindRecent(folderPath);
    if (recent && recent->Fd >= 0)
        return recent;
    const QString path = folderPath.toString();
    if (!CanEncodeName(path))
        return nullptr;
    const QByteArray bytes = EncodeName(path);
    const int fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (recent && recent->Id != id) {
        ForgetRecent(*recent);
        recent = nullptr;
    }
    if (!recent)
        recent = &AddRecent(path, id);
    recent->Fd = fd;
    recent->PathBytes = bytes.size();
    return recent;
}

bool LinuxFileSystem::Impl::FolderHoldsExactly(QStringView folderPath, QStringView name) {
    if (!IsHiddenName(name)) {
        const auto it = ByPath.find(folderPath);
        if (it != ByPath.end() && it->second->Live)
            return it->second->Listing.Find(name).has_value();
    }
    const QByteArray wanted = EncodeName(name.toString());
    const QString folder = folderPath.isEmpty() ? QStringLiteral(".") : folderPath.toString();
    DIR* dir = ::opendir(EncodeName(folder).constData());
    // When the folder cannot be read, assume the worst: the name is taken.
    if (!dir)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (wanted == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The no-replace rename said the new name exists. On a case-insensitive file system that is
// the entry itself when only the letter case changes; it then goes through a temporary name.
// Both steps refuse to replace, so even a wrong guess here never costs an entry.
void LinuxFileSystem::Impl::RenameCaseOnly(const QString& oldPath, const QString& newPath,
                                           const QByteArray& oldBytes, const QByteArray& newBytes) {
    const SplitPath from = Split(oldPath);
    const SplitPath to = Split(newPath);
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
        err = RenameNoReplace(oldBytes, tempBytes);
    }
    if (err != 0)
        throw RenameFailure(err, oldPath, oldBytes);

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

LinuxFileSystem::LinuxFileSystem() : d(std::make_unique<Impl>()) {}

LinuxFileSystem::~LinuxFileSystem() = default;

QString LinuxFileSystem::StartListing(const QString& folderPath) {
    d->Cursor.reset();
    d->CursorPath.clear();
    KeptFolderPtr kept = d->Fetch(folderPath);
    d->Cursor = kept;
    d->CursorPath = folderPath;
    return kept->Listing.Start();
}

QString LinuxFileSystem::NextName() {
    if (!d->Cursor)
        return {};
    return d->Cursor->Listing.Next();
}

QStringList LinuxFileSystem::NamesAhead() {
    return d->Cursor ? d->Cursor->Listing.NamesAhead() : QStringList();
}

bool LinuxFileSystem::SeekPastFolder(const QString& folderPath, int count) {
    d->Cursor.reset();
    d->CursorPath.clear();
    KeptFolderPtr kept = d->Fetch(folderPath);
    d->Cursor = kept;
    d->CursorPath = folderPath;
    return kept->Listing.SeekPastFolder(count);
}

int LinuxFileSystem::Attributes(const QString& path) {
    const QString& folder = d->CursorPath;
    if (d->Cursor && d->Cursor->Live && !folder.isEmpty() && path.size() > folder.size() &&
        path.startsWith(folder) && path.indexOf(u'/', folder.size()) < 0) {
        const auto kind = d->Cursor->Listing.Find(QStringView(path).mid(folder.size()));
        if (kind)
            return *kind == Kind::Folder ? DirectoryBit : 0;
    }

    struct stat st;
    if (::lstat(EncodePath(path).constData(), &st) != 0)
        throw PathFailure(errno, path);
    int bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= DirectoryBit;
    else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        bits |= SystemBit;
    if (IsHiddenName(Split(path).Name))
        bits |= HiddenBit;
    return bits;
}

int LinuxFileSystem::EntryAttributes(const QString& folderPath, const QString& name) {
    if (d->Cursor && d->Cursor->Live && !d->CursorPath.isEmpty() && !name.isEmpty() &&
        d->CursorPath == folderPath && !name.contains(u'/')) {
        if (const auto kind = d->Cursor->Listing.Find(name))
            return *kind == Kind::Folder ? DirectoryBit : 0;
    }
    return Attributes(folderPath + name);
}

QString LinuxFileSystem::FindPlainFile(const QString& path) {
    // Finding a file lists its folder, which abandons the listing in progress.
    d->Cursor.reset();
    d->CursorPath.clear();
    const SplitPath split = Split(path);
    if (split.Name.isEmpty() || IsHiddenName(split.Name))
        return {};
    KeptFolderPtr kept;
    try {
        kept = d->Fetch(split.Folder.toString());
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return {};
        throw;
    }
    return kept->Listing.FindIgnoringCase(split.Name.toString(), Kind::File);
}

void LinuxFileSystem::Rename(const QString& oldPath, const QString& newPath) {
    const SplitPath to = Split(newPath);
    if (to.Name.isEmpty() || to.Name == u"." || to.Name == u"..")
        throw NumberedFailure(FailureNumber::BadFileName);
    const SplitPath from = Split(oldPath);

    // Within one folder, while a run is on, the entries are named relative to the folder's
    // descriptor. Where that could answer otherwise than the full paths would (no name, "." or
    // "..", a path too long for the kernel to take) the full paths are used.
    int folderFd = -1;
    if (from.Folder == to.Folder && !from.Folder.isEmpty() && !from.Name.isEmpty() &&
        from.Name != u"." && from.Name != u"..") {
        d->OldName.resize(0);
        d->NewName.resize(0);
        if (!AppendEncodedName(d->OldName, from.Name) || !AppendEncodedName(d->NewName, to.Name))
            throw NumberedFailure(FailureNumber::BadFileName);
        const RecentFolder* folder = d->RenameFolder(from.Folder);
        if (folder && folder->PathBytes + std::max(d->OldName.size(), d->NewName.size()) < PATH_MAX)
            folderFd = folder->Fd;
    }

    QByteArray oldBytes;
    QByteArray newBytes;
    int err;
    if (folderFd >= 0) {
        err = RenameNoReplaceAt(folderFd, d->OldName.constData(), d->NewName.constData());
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
        d->RenameCaseOnly(oldPath, newPath, oldBytes, newBytes);
    else if (err != 0)
        throw RenameFailure(err, oldPath, oldBytes);

    // A rename by full paths may have moved a folder (or a link) on the way to the kept
    // descriptor's folder, even under another spelling of its path; one made through the
    // descriptor renamed an entry inside that folder, which leaves the way to it as it was.
    if (folderFd < 0)
        d->ForgetRecent();

    const std::optional<Kind> kind = d->NoteRemoved(from);
    d->NoteAdded(newPath, to, kind);
    if (!kind || *kind == Kind::Folder) {
        // Paths below the old name lead nowhere now. The folder's own listing is still
        // right and is found again by its identity under the new name.
        d->DropPathsUnder(oldPath + u'/');
        d->DropPathsUnder(newPath + u'/');
    }
}

void LinuxFileSystem::DeleteFile(const QString& path) {
    if (::unlink(EncodePath(path).constData()) != 0)
        throw PathFailure(errno, path);
    d->NoteRemoved(Split(path));
}

QStringList LinuxFileSystem::ReadTextLines(const QString& path) {
    // Not following a symbolic link: a text file is read where it lies, never from a device
    // or a file elsewhere that a link in the chosen folder points to.
    const int fd = ::open(EncodePath(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            throw NotPlainFileFailure(path);
        throw PathFailure(errno, path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NotPlainFileFailure(path);
    }
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    int err = 0;
    const bool read = ReadAll(fd, data, err);
    ::close(fd);
    if (!read)
        throw FailureFromErrno(err);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = data.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data.at(i);
        if (c == '\r') {
            if (i + 1 >= size || data.at(i + 1) != '\n')
                throw DamagedTextFailure(path, lines.size() + 1,
                                         QStringLiteral("a carriage return without a line feed"));
            lines.append(DecodeName(data.mid(start, i - start)));
            ++i;
            start = i + 1;
        } else if (c == '\n') {
            throw DamagedTextFailure(path, lines.size() + 1,
                                     QStringLiteral("a line feed without a carriage return"));
        } else if (c == '\0') {
            throw DamagedTextFailure(path, lines.size() + 1,
                                     QStringLiteral("a NUL byte, which is not text"));
        }
    }
    if (start < size)
        throw DamagedTextFailure(path, lines.size() + 1,
                                 QStringLiteral("the last line has no line end (the file "
                                                "may have been cut short)"));
    return lines;
}

void LinuxFileSystem::WriteTextLines(const QString& path, const QStringList& lines) {
    // Every line is checked before anything is touched, so that a line that cannot be written
    // is reported as such even where the file could not have been written either.
    for (const QString& line : lines) {
        if (!IsWritableLine(line))
            throw UnwritableLineFailure(path);
    }
    qsizetype next = 0;
    WriteLines(path, [&](QString& line) {
        if (next == lines.size())
            return false;
        line = lines.at(next++);
        return true;
    });
}

void LinuxFileSystem::WriteTextLinesFrom(const QString& path, const LineSource& next) {
    WriteLines(path, next);
}

void LinuxFileSystem::WriteLines(const QString& path, const LineSource& next) {
    const SplitPath split = Split(path);
    if (split.Name.isEmpty() || split.Name == u"." || split.Name == u"..")
        throw NumberedFailure(FailureNumber::BadFileName);

    const QByteArray target = EncodePath(path);
    struct stat old;
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        throw PathFailure(errno, path);
    // Only a plain file is replaced: a folder or a symbolic link of that name stays as it is.
    if (exists && !S_ISREG(old.st_mode))
        throw NotPlainFileFailure(path);

    // The lines go to a new file beside the old one, which is renamed over it only once they
    // are all on disk, so a full disk, a line that cannot be written or a crash leaves the
    // earlier file whole.
    TempFile temp;
    for (int attempt = 0; attempt < 100 && temp.Fd < 0; ++attempt) {
        temp.Path = EncodePath(split.Folder.toString() + QStringLiteral(".dorvane-") +
                               RandomSuffix() + QStringLiteral(".tmp"));
        temp.Fd = ::open(temp.Path.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (temp.Fd < 0 && errno != EEXIST)
            throw PathFailure(errno, path);
    }
    if (temp.Fd < 0)
        throw FailureFromErrno(EEXIST);

    if (exists) {
        // Keep the replaced file's permissions and owner; where the file system has no such
        // thing (FAT) this fails harmlessly.
        if (::fchmod(temp.Fd, old.st_mode & 07777) != 0) {
        }
        if (::fchown(temp.Fd, old.st_uid, old.st_gid) != 0) {
        }
    }

    // The bytes go out in blocks of about this size, whatever the number of lines.
    constexpr qsizetype BlockSize = qsizetype(1) << 20;
    QByteArray block;
    block.reserve(BlockSize + 4096);
    QString line;
    int err = 0;
    while (next(line)) {
        if (!IsWritableLine(line) || !AppendEncodedName(block, line))
            throw UnwritableLineFailure(path);
        block += "\r\n";
        // Emptied in place, so that a source that builds its lines in it reuses the room.
        if (line.isDetached())
            line.resize(0);
        else
            line = QString();
        if (block.size() >= BlockSize) {
            if (!WriteAll(temp.Fd, block, err))
                throw FailureFromErrno(err);
            block.resize(0);
        }
    }
    if (!WriteAll(temp.Fd, block, err))
        throw FailureFromErrno(err);
    if (::fsync(temp.Fd) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw FailureFromErrno(errno);
    if (temp.Close() != 0)
        throw FailureFromErrno(errno);
    if (::rename(temp.Path.constData(), target.constData()) != 0)
        throw FailureFromErrno(errno);
    temp.Path.clear();

    const QString folder = split.Folder.isEmpty() ? QStringLiteral(".") : split.Folder.toString();
    const int folderFd = ::open(EncodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    d->NoteAdded(path, split, Kind::File);
}

QString LinuxFileSystem::RealPath(const QString& path) {
    char* resolved = ::realpath(EncodePath(path).constData(), nullptr);
    if (!resolved)
        throw PathFailure(errno, path);
    const QString result = DecodeName(QByteArray(resolved));
    std::free(resolved);
    return result;
}

void LinuxFileSystem::ForgetListings() {
    for (auto& [id, kept] : d->ById)
        kept->Live = false;
    d->ById.clear();
    d->ByPath.clear();
    d->PathIndex.clear();
    d->CursorPath.clear();
    d->ForgetRecent();
}

void LinuxFileSystem::TrustKeptListings(bool trusted) {
    d->TrustKept = trusted;
    if (!trusted)
        d->ForgetRecent();
}
