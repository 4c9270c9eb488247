// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FilteredMap.h"
#include "platform/FolderListing.h"
#include "platform/LinuxDisk.h"
#include "platform/Paths.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace linuxfs {

// What a run reads of a kept folder each time it comes back to it (the identity, the stamp,
// whether it is still kept, and the cursor's part of the listing) stands first, in the cache
// line of the count of its holders: in a large tree the folder is long out of the cache by then.
struct KeptFolder {
    FolderId Id;
    // Taken anew from the cache's last stamp when the folder is read and at every change to
    // the listing, so that no two states of any kept listing share one (ListingStamp).
    quint64 Stamp = 0;
    // Set when the file system changed the folder and brought the listing up to date itself:
    // the folder's new times are then taken over at the next listing instead of re-reading.
    bool TimesMovedByOwnChange = false;
    // Cleared when the listing is dropped; a cursor may still walk what it held.
    bool StillKept = true;
    FolderListing Listing;
    FolderTimes Times;
};

using KeptFolderPtr = std::shared_ptr<KeptFolder>;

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

// The slot of a folder used lately, by the path it was named by. The walk goes back and forth
// between a folder and the subfolder it is in, and renames the entries of one folder in turn, so
// the two folders used last are kept at hand with their kept listings (found without a search
// among every folder path) and a descriptor of each, relative to which its entries are renamed:
// naming each by its full path made the kernel look up every folder of the path twice per
// rename. Descriptors are kept only while a run is on, so that between runs no folder of a
// drive is held open (the drive could not be unmounted). A slot is right while its path names
// the folder it was filled for. It is dropped when the file system renames by full paths
// (which may move a folder, or a link, on the way to it under any spelling), when a folder
// rename drops the paths below it, when a listing finds another folder under the path, and
// when the listings are forgotten, which every run starts with. Within a run only the run
// changes the tree; a folder on the path moved by another program meanwhile is not noticed by
// the renames in it.
struct FolderSlot {
    QString Path;
    FolderId Id;
    // The listing kept under Path, null until looked up.
    KeptFolderPtr Kept;
    // The folder, closed until one is opened or left over from reading it.
    Fd Descriptor;
    qsizetype PathBytes = 0;
};

} // namespace linuxfs

// The sorted listings LinuxFileSystem keeps of the folders it listed, served again while a
// folder is unchanged: a change made through the file system is noted here and updates the
// kept listing in place, and one made by anyone else is seen through the folder's times when
// it is listed next, unless a run is on (Trust). Also the cursor that walks one listing.
//
// Four indexes lead to a kept listing, and every change here keeps them agreeing: by the
// folder's identity (every spelling of a path and every later name of a renamed folder finds
// the same listing), by the folder path it was last listed under (the changes name their
// folder by path), the two folders used last in their slots, and the cursor with the path it
// was started under.
class LinuxListingCache {
public:
    using Kind = FolderListing::Kind;
    using KeptFolder = linuxfs::KeptFolder;
    using KeptFolderPtr = linuxfs::KeptFolderPtr;
    using FolderSlot = linuxfs::FolderSlot;

    // What the listings need of the renames their file system holds back: where a folder is
    // on the disk until they are made, and to make those in a folder it is about to read.
    class HeldRenames {
    public:
        // Whether a held rename moved any folder.
        virtual bool MovesFolders() const = 0;
        // Where folderPath (ending in '/') is on the disk while the held renames are not made.
        virtual QString PhysicalPath(const QString& folderPath) const = 0;
        // Makes the held renames if any is in the folder of that identity.
        virtual void MakeBeforeReading(linuxfs::FolderId folder) = 0;

    protected:
        ~HeldRenames() = default;
    };

    explicit LinuxListingCache(HeldRenames& held) : m_held(held) {}

    // While trusted a run is on: kept listings are then served without asking the disk, and
    // the slots keep descriptors. Trust(false) closes them.
    void Trust(bool trusted);
    bool Trusted() const { return m_trusted; }
    // Every listing and slot dropped, as when another program may have changed anything. The
    // cursor goes on through the listing it holds.
    void ForgetAll();
    void DropCursor();

    // The cursor, over the listing of folderPath (read, or served from what is kept).
    QString StartListing(const QString& folderPath);
    QString NextName();
    bool SeekPastFolder(const QString& folderPath, int count);
    QStringList NamesAhead() const;
    // The kind of the entry at path as the listing the cursor walks holds it, when path is of
    // an entry of its folder and the listing is kept still; nothing otherwise.
    std::optional<Kind> CursorKindOf(const QString& path) const;
    // The same for the entry name of folderPath; name holds no '/'.
    std::optional<Kind> CursorKindOf(const QString& folderPath, const QString& name) const;
    // The stored name of the entry name of folderPath as the cursor's listing holds it; ""
    // when it is not there.
    QString CursorStoredName(const QString& folderPath, const QString& name) const;

    // The listing of folderPath, read or served from what is kept.
    KeptFolderPtr Fetch(const QString& folderPath);
    // What Fetch would serve of folderPath without reading the folder, while trusted; null
    // when it would read it.
    const KeptFolder* TrustedKept(const QString& folderPath);
    // The listing kept under folderPath and not dropped since, or null.
    KeptFolder* KeptUnder(QStringView folderPath);
    // The kept, up-to-date listing of folderPath, or null. A listing kept under another
    // spelling of the path cannot be brought up to date by name, so it is dropped instead.
    KeptFolder* KeptListing(QStringView folderPath);
    // slot is what SlotWithDescriptor answered for folderPath.
    KeptFolder* KeptListing(QStringView folderPath, FolderSlot* slot);

    // The changes the file system made. Split is the path's folder and name.
    std::optional<Kind> NoteRemoved(const Paths::FolderAndName& split);
    // kept is what KeptListing answers for the folder the entry was removed from.
    std::optional<Kind> NoteRemoved(KeptFolder* kept, QStringView name);
    void NoteAdded(const QString& path, const Paths::FolderAndName& split,
                   std::optional<Kind> kind);
    // kept is what KeptListing answers for the folder of path, whose last name is name.
    void NoteAdded(KeptFolder* kept, const QString& path, QStringView name,
                   std::optional<Kind> kind);
    // Drops every path that starts with folderPath and a '/'.
    void DropPathsUnder(QStringView folderPath);

    // The slot of folderPath with a descriptor for renames of its entries, or null when none is
    // to be had (or kept: while not trusted); the caller then names the entries by their full
    // paths, which fails as it should.
    FolderSlot* SlotWithDescriptor(QStringView folderPath);
    // The descriptor of the slot of folderPath, -1 when there is none.
    int SlotDescriptor(QStringView folderPath);
    void CloseSlots();

private:
    KeptFolderPtr FetchUnchecked(const QString& folderPath);
    Fd OpenFolderFromSlot(const QString& folderPath, struct stat& st, qsizetype& pathBytes);
    KeptFolderPtr Read(const QString& folderPath, Fd& fd, qsizetype& pathBytes);
    KeptFolderPtr ReadFolder(Fd& fd, const struct stat& st);
    KeptFolder* KeptUnderAny(QStringView folderPath);
    void Drop(KeptFolder& folder);
    FolderSlot* FindSlot(QStringView folderPath);
    FolderSlot& NewSlot(const QString& folderPath, linuxfs::FolderId id);
    static void CloseSlot(FolderSlot& slot);
    void IndexUnderPath(const QString& folderPath, const KeptFolderPtr& kept, Fd fd = Fd(),
                        qsizetype pathBytes = 0);
    void PutInSlot(const QString& folderPath, const KeptFolderPtr& kept, Fd fd = Fd(),
                   qsizetype pathBytes = 0);
    void StartCursor(const QString& folderPath);

    HeldRenames& m_held;
    // Kept listings by the folder's identity.
    FilteredMap<linuxfs::FolderId, KeptFolderPtr, linuxfs::FolderIdHash> m_byId;
    // The same listings by the folder path they were last listed under. A folder's rename
    // drops every path below its old name by going down from that name's path
    // (KeptPath::Below).
    FilteredMap<QString, linuxfs::KeptPath, linuxfs::PathHash, linuxfs::PathEqual> m_byPath;
    // The two folders used last, the one used last first.
    std::array<FolderSlot, 2> m_slots;
    KeptFolderPtr m_cursor;
    // The path the cursor's folder was listed under; the cursor's entries are answered from
    // the listing under this path. Cleared when that path stops naming the folder.
    QString m_cursorPath;
    bool m_trusted = false;
    // The last stamp given to a kept listing.
    quint64 m_lastStamp = 0;
    // The bytes of the folder path FetchUnchecked opens, kept to reuse their room.
    std::vector<char> m_pathRoom;
    // The path DropPathsUnder looks for, likewise.
    QString m_prefixRoom;
};
