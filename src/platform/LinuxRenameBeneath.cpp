// SPDX-License-Identifier: GPL-3.0-or-later
// LinuxFileSystem::RenameBeneath: the renames of a restore, whose paths come from a file
// anyone may have left in the chosen folder. Each folder on the way is opened beneath a
// descriptor of the chosen folder without following a symbolic link, and the rename is made
// relative to the descriptors so opened: a link swapped in at any moment cannot lead it out.

#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/Fd.h"
#include "platform/FolderListing.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"

#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

#ifndef RESOLVE_BENEATH
struct open_how {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};
constexpr std::uint64_t RESOLVE_NO_MAGICLINKS = 0x02;
constexpr std::uint64_t RESOLVE_NO_SYMLINKS = 0x04;
constexpr std::uint64_t RESOLVE_BENEATH = 0x08;
#endif

Failure Numbered(int number) {
    return Failure(number, FailureText(number));
}

Failure Outside() {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Path lies outside the chosen folder"));
}

// A relative path taken apart at its last separator: the folders on the way (none when the
// entry lies in the chosen folder itself) and the entry's name.
struct Way {
    bool HasFolders = false;
    QStringView Folders;
    QStringView Name;

    explicit Way(QStringView relative) {
        const qsizetype slash = Paths::LastSlash(relative);
        HasFolders = slash >= 0;
        Folders = HasFolders ? relative.left(slash) : QStringView();
        Name = relative.mid(slash + 1);
    }
    bool SameFolders(const Way& other) const {
        return HasFolders == other.HasFolders && Folders == other.Folders;
    }
};

// Set once the kernel has said it has no openat2 (before Linux 5.6).
bool g_noOpenat2 = false;

Failure WayFailure(int err) {
    if (err == ELOOP || err == EXDEV)
        return Outside();
    if (err == ENOENT || err == ENOTDIR)
        return Numbered(FailureNumber::PathNotFound);
    return FailureFromErrno(err);
}

// The folder the way names below root, opened beneath it and never through a symbolic link;
// root itself, lent, for an entry of root.
Fd OpenBeneath(int root, const Way& way) {
    if (!way.HasFolders)
        return Fd(root, false);
    QByteArray relative;
    relative.reserve(way.Folders.size() + 16);
    for (const QStringView part : way.Folders.tokenize(u'/')) {
        if (!relative.isEmpty())
            relative += '/';
        if (part.isEmpty() || part == u"." || part == u".." || !AppendEncodedName(relative, part))
            throw Outside();
    }
    // An empty way ("/x" below root) is a way out, too.
    if (relative.isEmpty())
        throw Outside();
    if (!g_noOpenat2) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd;
        do
            fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
        while (fd < 0 && (errno == EAGAIN || errno == EINTR));
        if (fd >= 0)
            return Fd(int(fd));
        if (errno != ENOSYS)
            throw WayFailure(errno);
        g_noOpenat2 = true;
    }
    // Without openat2: one component at a time, each opened without following a link.
    Fd folder(root, false);
    for (const QByteArray& bytes : relative.split('/')) {
        const int next = ::openat(folder.get(), bytes.constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            // A link is no folder to this open: it is the way out that openat2 calls ELOOP.
            struct stat st;
            if (err == ENOTDIR &&
                ::fstatat(folder.get(), bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                throw WayFailure(ELOOP);
            throw WayFailure(err);
        }
        folder = Fd(next);
    }
    return folder;
}

bool SameFolder(int a, int b) {
    struct stat sa;
    struct stat sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool HoldsExactly(int folder, const QByteArray& name) {
    return DiskFolderHolds(folder, name).value_or(true);
}

// The folder a held restore renamed in last, kept open: a restore undoes the renames of one
// folder one after another, and opening the way again for each costs as much as the rename.
// The descriptor is the folder itself, reached beneath the chosen folder without a link when
// it was opened, so a link swapped in at its path later cannot lead a rename out through it;
// renames through it stay in that one folder. It is let go when a rename of the restore's own
// moves its path or a folder above it, so that a path is never taken for another folder's.
struct LastFolder {
    QString Folders;
    Fd Folder;

    void Forget() {
        Folder = Fd();
        Folders.clear();
    }
    // Whether the path relative lies at or above the kept folder's path.
    bool LiesAtOrAbove(QStringView relative) const {
        return Folder.get() >= 0 && (Folders == relative || (Folders.startsWith(relative) &&
                                                             Folders.at(relative.size()) == u'/'));
    }
};

// The rename of oldRelative to newRelative beneath root, the descriptor of the chosen folder
// (folder is its path, for the texts that name an entry).
void RenameBeneathRoot(LinuxFileSystem& fs, int root, const QString& folder,
                       QStringView oldRelative, QStringView newRelative, LastFolder* last = nullptr,
                       const EntryIdentity* expected = nullptr) {
    const Way fromWay(oldRelative);
    const Way toWay(newRelative);
    const QStringView fromName = fromWay.Name;
    const QStringView toName = toWay.Name;
    QByteArray fromBytes;
    QByteArray toBytes;
    for (const auto& [name, bytes] : {std::pair{fromName, &fromBytes}, {toName, &toBytes}}) {
        if (name.isEmpty() || name == u"." || name == u"..")
            throw Outside();
        if (!AppendEncodedName(*bytes, name))
            throw Numbered(FailureNumber::BadFileName);
    }
    Fd opened;
    if (!last || !fromWay.HasFolders || last->Folder.get() < 0 || last->Folders != fromWay.Folders)
        opened = OpenBeneath(root, fromWay);
    if (last && fromWay.HasFolders && opened.get() >= 0) {
        last->Folders = fromWay.Folders.toString();
        last->Folder = std::move(opened);
    }
    const Fd from = last && fromWay.HasFolders ? Fd(last->Folder.get(), false) : std::move(opened);
    // Whatever the rename's end, the kept folder goes when its path may name another now.
    struct ForgetMoved {
        LastFolder* Last;
        QStringView From;
        QStringView To;
        ~ForgetMoved() {
            if (Last && (Last->LiesAtOrAbove(From) || Last->LiesAtOrAbove(To)))
                Last->Forget();
        }
    } forgetMoved{last, oldRelative, newRelative};
    // Nearly every restore keeps the entry in its folder: that folder is opened once, so both
    // names are taken in the very same folder.
    // The entry must be the one recorded: looked at in the very folder it is renamed from.
    if (expected && expected->Known()) {
        struct stat st;
        if (::fstatat(from.get(), fromBytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !expected->Matches(EntryIdentity{quint64(st.st_dev), quint64(st.st_ino)}))
            throw ChangedSinceTheRun();
    }
    const bool sameWay = fromWay.SameFolders(toWay);
    const Fd toCopy = sameWay ? Fd() : OpenBeneath(root, toWay);
    const Fd& to = sameWay ? from : toCopy;

    int err = RenameNoReplace(from.get(), fromBytes.constData(), to.get(), toBytes.constData());
    if (err == EEXIST && fromName != toName && FolderListing::EqualIgnoringCase(fromName, toName) &&
        SameFolder(from.get(), to.get()) && !HoldsExactly(to.get(), toBytes)) {
        // Only the letter case changes, on a file system that ignores it: through a temporary
        // name, each step refusing to replace.
        const FileSystem::CaseOnlySteps* steps = fs.CaseSteps;
        QByteArray temp;
        err = EEXIST;
        const QString fromFolder =
            fromWay.HasFolders ? folder + u'/' + fromWay.Folders.toString() : folder;
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            temp = ".dorvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            // The temporary name is journaled before the entry takes it.
            if (steps && steps->BeforeFirstStep)
                steps->BeforeFirstStep(fromFolder + u'/' + fromName.toString(),
                                       fromFolder + u'/' + DecodeName(temp),
                                       fromFolder + u'/' + toName.toString());
            err = RenameNoReplace(from.get(), fromBytes.constData(), from.get(), temp.constData());
        }
        if (err == 0 && steps && steps->BetweenSteps)
            steps->BetweenSteps(fromFolder + u'/' + DecodeName(temp));
        if (err == 0) {
            err = RenameNoReplace(from.get(), temp.constData(), to.get(), toBytes.constData());
            if (err != 0 && RenameNoReplace(from.get(), temp.constData(), from.get(),
                                            fromBytes.constData()) != 0) {
                Failure failure = FailureFromErrno(err);
                failure.Text += QStringLiteral(" (the entry is left as \"%1\")")
                                    .arg(fromFolder + u'/' + DecodeName(temp));
                throw failure;
            }
        }
    }
    fs.ForgetListings();
    if (err == 0)
        return;
    if (err == EEXIST)
        throw Numbered(FailureNumber::FileExists);
    if (err == ENOENT) {
        struct stat st;
        if (::fstatat(from.get(), fromBytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw Numbered(FailureNumber::FileNotFound);
        throw Numbered(FailureNumber::PathNotFound);
    }
    throw FailureFromErrno(err);
}

// Whether the entry relative lies beneath root under exactly that name, its way opened as a
// rename's is; nothing when its folder cannot be read.
std::optional<bool> HoldsBeneathRoot(int root, QStringView relative) {
    const Way way(relative);
    if (way.Name.isEmpty() || way.Name == u"." || way.Name == u"..")
        throw Outside();
    QByteArray name;
    if (!AppendEncodedName(name, way.Name))
        throw Numbered(FailureNumber::BadFileName);
    Fd folder;
    try {
        folder = OpenBeneath(root, way);
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return false;
        throw;
    }
    return DiskFolderHolds(folder.get(), name);
}

// The chosen folder's descriptor, opened by its path (a link to it is followed, as a folder
// chosen through a link is meant); a failure to open it is the failure of every rename.
int OpenChosenFolder(const QString& folder) {
    if (!CanEncodeName(folder))
        throw Numbered(FailureNumber::BadFileName);
    const int root = ::open(EncodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        throw WayFailure(errno == ELOOP ? ENOENT : errno);
    return root;
}

// The chosen folder opened once for a whole restore: every rename goes beneath this very
// folder, so a folder renamed, or swapped for a link, at its path meanwhile leads nowhere
// else; the ways below it are looked up again at every rename, but for the folder renamed in
// last (LastFolder).
class HeldBeneath : public FileSystem::HeldFolder {
public:
    HeldBeneath(LinuxFileSystem& fs, const QString& folder, int root)
        : m_fs(fs), m_folder(folder), m_root(root) {}
    void Rename(QStringView oldRelative, QStringView newRelative,
                const EntryIdentity* expected) override {
        RenameBeneathRoot(m_fs, m_root.get(), m_folder, oldRelative, newRelative, &m_last,
                          expected);
    }
    std::optional<bool> Holds(QStringView relative) override {
        return HoldsBeneathRoot(m_root.get(), relative);
    }
    std::optional<QSet<QByteArray>> Names(QStringView relativeFolder) override {
        // The way to a name in the folder is the way to the folder.
        const QString inside = relativeFolder.isEmpty()
                                   ? QStringLiteral("x")
                                   : relativeFolder.toString() + QStringLiteral("/x");
        const Way way(inside);
        Fd folder;
        try {
            folder = OpenBeneath(m_root.get(), way);
        } catch (const Failure& failure) {
            if (failure.Number == FailureNumber::PathNotFound)
                return std::nullopt;
            throw;
        }
        return NamesIn(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

private:
    LinuxFileSystem& m_fs;
    const QString m_folder;
    const Fd m_root;
    LastFolder m_last;
};

} // namespace

void LinuxFileSystem::ResolveByComponents(bool always) {
    g_noOpenat2 = always;
}

void LinuxFileSystem::RenameBeneath(const QString& folder, const QString& oldRelative,
                                    const QString& newRelative) {
    MakeHeldRenames();
    const Fd root(OpenChosenFolder(folder));
    RenameBeneathRoot(*this, root.get(), folder, oldRelative, newRelative);
}

std::unique_ptr<FileSystem::HeldFolder> LinuxFileSystem::HoldFolder(const QString& folder) {
    MakeHeldRenames();
    try {
        return std::make_unique<HeldBeneath>(*this, folder, OpenChosenFolder(folder));
    } catch (const Failure&) {
        // A folder that cannot be opened now is looked up at every rename, each failing as a
        // single rename does.
        return FileSystem::HoldFolder(folder);
    }
}
