// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of LinuxFileSystem shared by its files: LinuxFileSystem.cpp (the interface's
// listing operations and the failures they share), LinuxListingCache.cpp (the kept listings
// with their indexes and folder-descriptor slots), LinuxRenames.cpp (no-replace renames,
// case-only renames through a temporary name, the fallback for file systems that cannot
// refuse a replace) and LinuxTextFiles.cpp (reading and atomically writing text files).
// Only those files include it.

#include "platform/Failure.h"
#include "platform/FilteredMap.h"
#include "platform/FolderListing.h"
#include "platform/LinuxFileSystem.h"
#include "platform/Paths.h"

#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

// What a run reads of a kept folder each time it comes back to it (the identity, the stamp,
// whether it is still kept, and the cursor's part of the listing) stands first, in the cache
// line of the count of its holders: in a large tree the folder is long out of the cache by then.
struct KeptFolder {
    FolderId Id;
    // Taken anew from Impl::LastStamp when the folder is read and at every change to the
    // listing, so that no two states of any kept listing share one (ListingStamp).
    quint64 Stamp = 0;
    // Set when this object changed the folder and brought the listing up to date itself:
    // the folder's new times are then taken over at the next listing instead of re-reading.
    bool TimesMovedByOwnChange = false;
    // Cleared when the listing is dropped; a cursor may still walk what it held.
    bool StillKept = true;
    FolderListing Listing;
    FolderTimes Times;
};

using KeptFolderPtr = std::shared_ptr<KeptFolder>;

using Paths::FolderAndName;
using Paths::IsHiddenName;
using Paths::Split;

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

// A folder path the listings are kept under, or one above such paths. Every path kept has its
// parent path (the path up to the '/' before its last name) kept as well, listing or not, and
// is named in the parent's Below: the paths that start with a folder path are then found by
// going down from that path alone, and when it is not kept none are.
struct KeptPath {
    // The listing kept under the path; null for a path kept only for the ones below it.
    KeptFolderPtr Kept;
    // The paths one name longer kept since this one was. Some may have been dropped since (and
    // some taken again, then named twice): each is looked up before it is followed.
    std::vector<QString> Below;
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
// Opens a folder to read or rename in, and takes its status through the descriptor. The
// caller closes the descriptor returned.
int OpenFolder(const QByteArray& bytes, struct stat& st);
int OpenFolder(const char* path, struct stat& st);
// The same, path taken relative to the folder open as folderFd (or AT_FDCWD).
int OpenFolderAt(int folderFd, const char* path, struct stat& st);
std::optional<Kind> KindOf(mode_t mode);
QString RandomSuffix();

// The slot of a folder used lately, by the path it was named by. The walk goes back and forth
// between a folder and the subfolder it is in, and renames the entries of one folder in turn, so
// the two folders used last are kept at hand with their kept listings (found without a search among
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
struct FolderSlot {
    QString Path;
    FolderId Id;
    // The listing kept under Path, null until looked up.
    KeptFolderPtr Kept;
    // A descriptor of the folder, -1 until one is opened or left over from reading it.
    int Fd = -1;
    qsizetype PathBytes = 0;
};

} // namespace linuxfs

struct LinuxFileSystem::Impl {
    using Kind = linuxfs::Kind;
    using KeptFolder = linuxfs::KeptFolder;
    using KeptFolderPtr = linuxfs::KeptFolderPtr;
    using FolderId = linuxfs::FolderId;
    using FolderIdHash = linuxfs::FolderIdHash;
    using FolderSlot = linuxfs::FolderSlot;
    using FolderAndName = Paths::FolderAndName;

    // Kept listings by the folder's identity, so that every spelling of a path and every
    // later name of a renamed folder finds the same one.
    FilteredMap<FolderId, KeptFolderPtr, FolderIdHash> ById;
    // The same listings by the folder path they were last listed under, for the changes made
    // through this object, which name their folder by path. A folder's rename drops every path
    // below its old name by going down from that name's path (KeptPath::Below).
    FilteredMap<QString, linuxfs::KeptPath, linuxfs::PathHash, linuxfs::PathEqual> ByPath;

    KeptFolderPtr Cursor;
    // The path the cursor's folder was listed under; Attributes answers entries of this
    // folder from the listing. Cleared when that path stops naming the folder.
    QString CursorPath;

    // The two folders used last, the one used last first.
    std::array<FolderSlot, 2> Slots;
    // The bytes of the names of the rename in progress, kept to reuse their room.
    std::vector<char> NameRoom;
    // The bytes of the folder path FetchUnchecked opens, likewise.
    std::vector<char> PathRoom;
    // The path DropPathsUnder looks for, kept to reuse its room.
    QString PrefixRoom;
    // Set while a run is on: kept listings are then served without asking the disk.
    bool TrustKept = false;
    // The last stamp given to a kept listing.
    quint64 LastStamp = 0;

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
    QString PhysicalPath(const QString& path) const;
    // Set while the held renames are being made.
    bool MakingHeld = false;
    // The object this is the inside of, which makes the held renames.
    LinuxFileSystem* Self = nullptr;
    // Every listing and slot dropped, as when another program may have changed anything.
    void ForgetAll();
    // Makes one held rename; answers 0 or the errno.
    int MakeHeld(const HeldRename& rename);

    ~Impl() { CloseSlots(); }

    // LinuxListingCache.cpp: the kept listings and the folder slots.
    KeptFolderPtr Fetch(const QString& folderPath);
    KeptFolderPtr FetchUnchecked(const QString& folderPath);
    int OpenFolderFromSlot(const QString& folderPath, struct stat& st, qsizetype& pathBytes);
    KeptFolderPtr Read(const QString& folderPath, int& fd, qsizetype& pathBytes);
    KeptFolderPtr ReadFolder(int fd, const struct stat& st, int& keptFd);
    // The listing kept under folderPath, or null.
    KeptFolder* KeptUnder(QStringView folderPath);
    // What FetchUnchecked would serve of folderPath without reading the folder, while kept
    // listings are trusted; null when it would read it.
    const KeptFolder* TrustedKept(const QString& folderPath);
    KeptFolder* KeptListing(QStringView folderPath);
    KeptFolder* KeptListing(QStringView folderPath, FolderSlot* slot);
    void Drop(const KeptFolderPtr& folder);
    void Drop(KeptFolder& folder);
    std::optional<Kind> NoteRemoved(const FolderAndName& split);
    std::optional<Kind> NoteRemoved(KeptFolder* kept, QStringView name);
    void NoteAdded(const QString& path, const FolderAndName& split, std::optional<Kind> kind);
    void NoteAdded(KeptFolder* kept, const QString& path, QStringView name,
                   std::optional<Kind> kind);
    void DropPathsUnder(QStringView folderPath);
    FolderSlot* FindSlot(QStringView folderPath);
    FolderSlot& NewSlot(const QString& folderPath, FolderId id);
    void CloseSlot(FolderSlot& slot);
    void CloseSlots();
    void IndexUnderPath(const QString& folderPath, const KeptFolderPtr& kept, int fd = -1,
                        qsizetype pathBytes = 0);
    void PutInSlot(const QString& folderPath, const KeptFolderPtr& kept, int fd = -1,
                   qsizetype pathBytes = 0);

    // LinuxRenames.cpp.
    FolderSlot* SlotWithDescriptor(QStringView folderPath);
    bool FolderHoldsExactly(QStringView folderPath, QStringView name);
    void RenameCaseOnly(const QString& oldPath, const QString& newPath, const QByteArray& oldBytes,
                        const QByteArray& newBytes, const CaseOnlySteps* steps);
};
