// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxFileSystemParts.h"
#include "platform/NameCodec.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace linuxfs {

QByteArray EncodePath(const QString& path) {
    // One pass over the path, which checks each unit as it encodes it.
    QByteArray bytes;
    if (!AppendEncodedName(bytes, path))
        throw NumberedFailure(FailureNumber::BadFileName);
    return bytes;
}

qsizetype EncodePathInto(std::vector<char>& room, QStringView path) {
    if (const size_t need = size_t(path.size()) * 3 + 1; room.size() < need)
        room.resize(need);
    char* const end = EncodeNameAt(path, room.data());
    if (!end)
        throw NumberedFailure(FailureNumber::BadFileName);
    *end = '\0';
    return end - room.data();
}

bool IsFolder(QStringView path) {
    struct stat st;
    return ::stat(EncodeName(path.toString()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

Failure FolderFailure(int err) {
    if (err == ENOENT)
        return NumberedFailure(FailureNumber::PathNotFound);
    return FailureFromErrno(err);
}

int OpenFolder(const QByteArray& bytes, struct stat& st) {
    return OpenFolder(bytes.constData(), st);
}

int OpenFolder(const char* path, struct stat& st) {
    return OpenFolderAt(AT_FDCWD, path, st);
}

int OpenFolderAt(int folderFd, const char* path, struct stat& st) {
    const int fd = ::openat(folderFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

QString RandomSuffix() {
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace linuxfs

using namespace linuxfs;

LinuxFileSystem::LinuxFileSystem() : d(std::make_unique<Impl>()) {
    d->Self = this;
}

LinuxFileSystem::~LinuxFileSystem() {
    // A run makes what it held before it ends; what is left (a run ended by an exception
    // thrown past it) is made if its journal can still be told.
    try {
        MakeHeldRenames();
    } catch (...) {
    }
}

QString LinuxFileSystem::StartListing(const QString& folderPath) {
    d->Cursor.reset();
    d->CursorPath.clear();
    d->Cursor = d->Fetch(folderPath);
    d->CursorPath = folderPath;
    return d->Cursor->Listing.Start();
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
    d->Cursor = d->Fetch(folderPath);
    d->CursorPath = folderPath;
    return d->Cursor->Listing.SeekPastFolder(count);
}

int LinuxFileSystem::Attributes(const QString& path) {
    const QString& folder = d->CursorPath;
    if (d->Cursor && d->Cursor->StillKept && !folder.isEmpty() && path.size() > folder.size() &&
        path.startsWith(folder) && path.indexOf(u'/', folder.size()) < 0) {
        const auto kind = d->Cursor->Listing.Find(QStringView(path).mid(folder.size()));
        if (kind)
            return *kind == Kind::Folder ? DirectoryBit : 0;
    }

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
    if (d->Cursor && d->Cursor->StillKept && !d->CursorPath.isEmpty() && !name.isEmpty() &&
        d->CursorPath == folderPath) {
        if (const auto kind = d->Cursor->Listing.Find(name))
            return *kind == Kind::Folder ? DirectoryBit : 0;
    }
    return Attributes(folderPath + name);
}

QString LinuxFileSystem::KeptName(const QString& folderPath, const QString& name) {
    if (d->Cursor && d->Cursor->StillKept && !d->CursorPath.isEmpty() &&
        d->CursorPath == folderPath) {
        if (QString kept = d->Cursor->Listing.StoredName(name); !kept.isEmpty())
            return kept;
    }
    return name;
}

QString LinuxFileSystem::FindPlainFile(const QString& path) {
    MakeHeldRenames();
    // Finding a file lists its folder, which abandons the listing in progress.
    d->Cursor.reset();
    d->CursorPath.clear();
    const FolderAndName split = Split(path);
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

void LinuxFileSystem::DeleteFile(const QString& path) {
    MakeHeldRenames();
    if (::unlink(EncodePath(path).constData()) != 0)
        throw PathFailure(errno, path);
    d->NoteRemoved(Split(path));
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
    d->ForgetAll();
    m_caseProbe.Forget();
}

void LinuxFileSystem::Impl::ForgetAll() {
    // A restore forgets after each of its renames, most often with nothing kept: clear() would
    // wipe every bucket the maps grew to in an earlier run, on every call. Empty maps made anew
    // give that room back once.
    if (!ById.empty()) {
        ById.ForEachValue([](const KeptFolderPtr& kept) { kept->StillKept = false; });
        ById.Reset();
    }
    if (!ByPath.empty())
        ByPath.Reset();
    CursorPath.clear();
    CloseSlots();
}

void LinuxFileSystem::TrustKeptListings(bool trusted) {
    if (!trusted)
        MakeHeldRenames();
    d->TrustKept = trusted;
    if (!trusted)
        d->CloseSlots();
}

quint64 LinuxFileSystem::ListingStamp(const QString& folderPath) {
    const KeptFolder* kept = d->TrustedKept(folderPath);
    return kept ? kept->Stamp : 0;
}

qsizetype LinuxFileSystem::KeptCount(const QString& folderPath) {
    const KeptFolder* kept = d->TrustedKept(folderPath);
    return kept ? kept->Listing.Count() : -1;
}

bool LinuxFileSystem::ForEachKeptEntry(
    const QString& folderPath, const std::function<void(const QString&, bool, bool)>& each) {
    const KeptFolder* kept = d->TrustedKept(folderPath);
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
    if (d->TrustKept && !split.Folder.isEmpty() && !split.Name.isEmpty() && split.Name != u"." &&
        split.Name != u"..") {
        // A folder may be the root of another file system or of a Btrfs subvolume, whose
        // listed inode is not its own: a folder is looked at.
        if (const KeptFolder* kept = d->KeptUnder(split.Folder); kept && kept->StillKept) {
            const std::optional<Kind> kind = kept->Listing.Find(split.Name);
            const quint64 inode = kept->Listing.InodeOf(split.Name);
            if (kind && *kind != Kind::Folder && inode != 0)
                return EntryIdentity{quint64(kept->Id.Dev), inode};
        }
        if (const FolderSlot* slot = d->FindSlot(split.Folder); slot && slot->Fd >= 0) {
            QByteArray name;
            if (!AppendEncodedName(name, split.Name))
                return {};
            if (::fstatat(slot->Fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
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
