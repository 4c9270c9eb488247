// LinuxFileSystem::RenameBeneath: the renames of a restore, whose paths come from a file
// anyone may have left in the chosen folder. Each folder on the way is opened beneath a
// descriptor of the chosen folder without following a symbolic link, and the rename is made
// relative to the descriptors so opened: a link swapped in at any moment cannot lead it out.

#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/FolderListing.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"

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

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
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

// The folder `parts` names below root, opened beneath it and never through a symbolic link.
Fd OpenBeneath(int root, const QStringList& parts) {
    if (parts.isEmpty())
        return Fd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    QByteArray relative;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u".." || !CanEncodeName(part))
            throw Outside();
        if (!relative.isEmpty())
            relative += '/';
        relative += EncodeName(part);
    }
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
    Fd folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : parts) {
        const QByteArray bytes = EncodeName(part);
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

int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // File systems that cannot refuse a replace themselves (FUSE ones among them).
    struct stat st;
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

bool HoldsExactly(int folder, const QByteArray& name) {
    return DiskFolderHolds(folder, name).value_or(true);
}

} // namespace

void LinuxFileSystem::ResolveByComponents(bool always) {
    g_noOpenat2 = always;
}

void LinuxFileSystem::RenameBeneath(const QString& folder, const QString& oldRelative,
                                    const QString& newRelative) {
    if (!CanEncodeName(folder))
        throw Numbered(FailureNumber::BadFileName);
    const Fd root(::open(EncodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        throw WayFailure(errno == ELOOP ? ENOENT : errno);

    QStringList fromParts = oldRelative.split(u'/');
    QStringList toParts = newRelative.split(u'/');
    const QString fromName = fromParts.takeLast();
    const QString toName = toParts.takeLast();
    for (const QString* name : {&fromName, &toName}) {
        if (name->isEmpty() || *name == u"." || *name == u"..")
            throw Outside();
        if (!CanEncodeName(*name))
            throw Numbered(FailureNumber::BadFileName);
    }
    const Fd from = OpenBeneath(root.get(), fromParts);
    // Nearly every restore keeps the entry in its folder: that folder is opened once, so both
    // names are taken in the very same folder.
    const Fd toCopy = fromParts == toParts ? Fd() : OpenBeneath(root.get(), toParts);
    const Fd& to = fromParts == toParts ? from : toCopy;
    const QByteArray fromBytes = EncodeName(fromName);
    const QByteArray toBytes = EncodeName(toName);

    int err = RenameNoReplace(from.get(), fromBytes.constData(), to.get(), toBytes.constData());
    if (err == EEXIST && fromName != toName && FolderListing::EqualIgnoringCase(fromName, toName) &&
        SameFolder(from.get(), to.get()) && !HoldsExactly(to.get(), toBytes)) {
        // Only the letter case changes, on a file system that ignores it: through a temporary
        // name, each step refusing to replace.
        QByteArray temp;
        err = EEXIST;
        const QString fromFolder =
            fromParts.isEmpty() ? folder : folder + u'/' + fromParts.join(u'/');
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            temp = ".dorvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            // The temporary name is journaled before the entry takes it.
            if (CaseSteps && CaseSteps->BeforeFirstStep)
                CaseSteps->BeforeFirstStep(fromFolder + u'/' + fromName,
                                           fromFolder + u'/' + DecodeName(temp),
                                           fromFolder + u'/' + toName);
            err = RenameNoReplace(from.get(), fromBytes.constData(), from.get(), temp.constData());
        }
        if (err == 0 && CaseSteps && CaseSteps->BetweenSteps)
            CaseSteps->BetweenSteps(fromFolder + u'/' + DecodeName(temp));
        if (err == 0) {
            err = RenameNoReplace(from.get(), temp.constData(), to.get(), toBytes.constData());
            if (err != 0 && RenameNoReplace(from.get(), temp.constData(), from.get(),
                                            fromBytes.constData()) != 0) {
                Failure failure = FailureFromErrno(err);
                fromParts.append(DecodeName(temp));
                failure.Text += QStringLiteral(" (the entry is left as \"%1\")")
                                    .arg(folder + u'/' + fromParts.join(u'/'));
                throw failure;
            }
        }
    }
    ForgetListings();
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
