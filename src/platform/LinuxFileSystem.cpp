// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

using namespace linuxfs;

LinuxFileSystem::LinuxFileSystem() : d(std::make_unique<Impl>(*this)) {}

LinuxFileSystem::~LinuxFileSystem() {
    // A run makes what it held before it ends; what is left (a run ended by an exception
    // thrown past it) is made if its journal can still be told.
    try {
        MakeHeldRenames();
    } catch (...) {
    }
}

QString LinuxFileSystem::StartListing(const QString& folderPath) {
    return d->Cache.StartListing(folderPath);
}

QString LinuxFileSystem::NextName() {
    return d->Cache.NextName();
}

QStringList LinuxFileSystem::NamesAhead() {
    return d->Cache.NamesAhead();
}

bool LinuxFileSystem::SeekPastFolder(const QString& folderPath, int count) {
    return d->Cache.SeekPastFolder(folderPath, count);
}

int LinuxFileSystem::Attributes(const QString& path) {
    if (const auto kind = d->Cache.CursorKindOf(path))
        return *kind == Kind::Folder ? DirectoryBit : 0;

    MakeHeldRenames();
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
    // No listed name holds a '/', so a name that does is not found and goes to Attributes.
    if (const auto kind = d->Cache.CursorKindOf(folderPath, name))
        return *kind == Kind::Folder ? DirectoryBit : 0;
    return Attributes(folderPath + name);
}

QString LinuxFileSystem::KeptName(const QString& folderPath, const QString& name) {
    if (QString kept = d->Cache.CursorStoredName(folderPath, name); !kept.isEmpty())
        return kept;
    return name;
}

QString LinuxFileSystem::FindPlainFile(const QString& path) {
    MakeHeldRenames();
    // Finding a file lists its folder, which abandons the listing in progress.
    d->Cache.DropCursor();
    const FolderAndName split = Split(path);
    if (split.Name.isEmpty() || IsHiddenName(split.Name))
        return {};
    LinuxListingCache::KeptFolderPtr kept;
    try {
        kept = d->Cache.Fetch(split.Folder.toString());
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return {};
        throw;
    }
    return kept->Listing.FindIgnoringCase(split.Name.toString(), Kind::File);
}

void LinuxFileSystem::DeleteFile(const QString& path) {
    MakeHeldRenames();
    if (::unlink(EncodePath(path).constData()) != 0)
        throw PathFailure(errno, path);
    d->Cache.NoteRemoved(Split(path));
}

QString LinuxFileSystem::RealPath(const QString& path) {
    MakeHeldRenames();
    char* resolved = ::realpath(EncodePath(path).constData(), nullptr);
    if (!resolved)
        throw PathFailure(errno, path);
    const QString result = DecodeName(QByteArray(resolved));
    std::free(resolved);
    return result;
}

void LinuxFileSystem::ForgetListings() {
    MakeHeldRenames();
    d->Cache.ForgetAll();
    m_caseProbe.Forget();
}

void LinuxFileSystem::TrustKeptListings(bool trusted) {
    if (!trusted)
        MakeHeldRenames();
    d->Cache.Trust(trusted);
}

quint64 LinuxFileSystem::ListingStamp(const QString& folderPath) {
    const KeptFolder* kept = d->Cache.TrustedKept(folderPath);
    return kept ? kept->Stamp : 0;
}

qsizetype LinuxFileSystem::KeptCount(const QString& folderPath) {
    const KeptFolder* kept = d->Cache.TrustedKept(folderPath);
    return kept ? kept->Listing.Count() : -1;
}

bool LinuxFileSystem::ForEachKeptEntry(
    const QString& folderPath, const std::function<void(const QString&, bool, bool)>& each) {
    const KeptFolder* kept = d->Cache.TrustedKept(folderPath);
    if (!kept)
        return false;
    kept->Listing.ForEachEntry([&](const QString& name, FolderListing::Kind kind, bool met) {
        each(name, kind == FolderListing::Kind::Folder, met);
    });
    return true;
}

void LinuxFileSystem::CheckWritable(const QString& path) {
    MakeHeldRenames();
    CheckFileWritable(EncodePath(path));
}

bool LinuxFileSystem::IgnoresCase(const QString& folderPath) {
    MakeHeldRenames();
    return CanEncodeName(folderPath) && m_caseProbe.IgnoresCase(EncodeName(folderPath));
}

bool LinuxFileSystem::KeepsIdentities(const QString& folderPath) {
    // The file systems whose inode numbers belong to the entry for as long as it lives and
    // survive a remount; FAT, exFAT, NTFS and FUSE ones make theirs up as they go.
    constexpr long kExt = 0xEF53;
    constexpr long kXfs = 0x58465342;
    constexpr long kBtrfs = 0x9123683E;
    constexpr long kTmpfs = 0x01021994;
    struct statfs st;
    if (!CanEncodeName(folderPath) || ::statfs(EncodeName(folderPath).constData(), &st) != 0)
        return false;
    const long type = long(st.f_type);
    return type == kExt || type == kXfs || type == kBtrfs || type == kTmpfs;
}

EntryIdentity LinuxFileSystem::IdentityOf(const QString& path) {
    struct stat st;
    // A run asks just after renaming the entry: its folder's kept listing knows the inode the
    // folder's listing gave for it (the file systems that keep identities give the entry's
    // own), and the folder's device.
    const FolderAndName split = Split(path);
    if (d->Cache.Trusted() && !split.Folder.isEmpty() && !split.Name.isEmpty() &&
        split.Name != u"." && split.Name != u"..") {
        // A folder may be the root of another file system or of a Btrfs subvolume, whose
        // listed inode is not its own: a folder is looked at.
        if (const KeptFolder* kept = d->Cache.KeptUnder(split.Folder)) {
            const std::optional<Kind> kind = kept->Listing.Find(split.Name);
            const quint64 inode = kept->Listing.InodeOf(split.Name);
            if (kind && *kind != Kind::Folder && inode != 0)
                return EntryIdentity{quint64(kept->Id.Dev), inode};
        }
        if (const int folder = d->Cache.SlotDescriptor(split.Folder); folder >= 0) {
            QByteArray name;
            if (!AppendEncodedName(name, split.Name))
                return {};
            if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return {};
            return EntryIdentity{quint64(st.st_dev), quint64(st.st_ino)};
        }
    }
    if (!CanEncodeName(path) || ::lstat(EncodeName(path).constData(), &st) != 0)
        return {};
    return EntryIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool LinuxFileSystem::IsMountRoot(const QString& folderPath) {
    if (!CanEncodeName(folderPath))
        return false;
    QByteArray path = EncodeName(folderPath);
    if (!path.endsWith('/'))
        path += '/';
    struct stat folder;
    struct stat parent;
    if (::lstat(path.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        ::stat((path + "..").constData(), &parent) != 0)
        return false;
    // Another file system above, or the root of all (its ".." is itself).
    return folder.st_dev != parent.st_dev || folder.st_ino == parent.st_ino;
}
