// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Drives.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Upper case unit by unit, so that a name keeps its length ("ß" stays "ß").
QString UpperUnits(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

bool IsFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a path lies once its symbolic links are resolved, so that a link into another mount
// counts for the drive it leads to. A path that does not resolve is taken as written.
QString ResolvedPath(const QString& path) {
    const QString clean = CleanFolderPath(path);
    char buffer[PATH_MAX];
    if (::realpath(EncodeName(clean).constData(), buffer) == nullptr)
        return clean;
    return DecodeName(QByteArray(buffer));
}

} // namespace

QList<DriveEntry> Drives::List() const {
    QList<DriveEntry> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A mount that is going away while it is read (a FUSE server ending) can come back
        // without a root; it is no drive a user could pick.
        if (!volume.isValid() || !volume.rootPath().startsWith(u'/'))
            continue;
        if (IsPseudoFileSystem(volume.fileSystemType(), volume.rootPath()))
            continue;
        DriveEntry entry{volume.rootPath(), volume.name()};
        if (!drives.contains(entry))
            drives.append(entry);
    }
    std::sort(drives.begin(), drives.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.Root < b.Root; });
    return drives;
}

bool Drives::IsReady(const QString& root) const {
    DIR* dir = ::opendir(EncodeName(root).constData());
    if (dir == nullptr)
        return false;
    // A stale network mount or a dead FUSE server may open and then fail on the first read.
    errno = 0;
    ::readdir(dir);
    const bool readable = errno == 0;
    ::closedir(dir);
    return readable;
}

QString Drives::WorkingFolder() const {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return QStringLiteral("/");
    return DecodeName(QByteArray(buffer));
}

QByteArray Drives::MountsStamp() const {
    // The kernel makes the text afresh on every read, so a plain read sees every change; a
    // file watcher sees none, as /proc files do not change on disk.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return table.readAll();
}

QString Drives::DriveOf(const QString& path) const {
    QStringList roots;
    for (const DriveEntry& drive : List())
        roots.append(drive.Root);
    if (roots.contains(path))
        return path;
    return DriveOfPath(ResolvedPath(path), roots);
}

QString Drives::CurrentFolder(const QString& drive) const {
    const QString working = WorkingFolder();
    if (DriveOf(working) == drive)
        return CleanFolderPath(working);
    return CleanFolderPath(drive);
}

void Drives::EnsureReady(const QString& root) const {
    if (root.isEmpty() || !IsReady(root))
        throw NumberedFailure(FailureNumber::DeviceUnavailable);
}

QString DriveDisplayName(const DriveEntry& drive) {
    if (drive.Label.isEmpty())
        return drive.Root;
    return drive.Root + QStringLiteral(" [") + drive.Label + u']';
}

bool IsPseudoFileSystem(const QByteArray& type, const QString& root) {
    static const QList<QByteArray> pseudoTypes = {
        "autofs",          "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",         "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",          "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
        "securityfs",      "selinuxfs",   "sysfs",    "tracefs",  "rootfs",  "nfsd",
        "fuse.gvfsd-fuse", "fuse.portal"};
    if (pseudoTypes.contains(type))
        return true;
    // What lives below these is the system's own bookkeeping, whatever its type; removable
    // media mounted below /run/media are the user's.
    auto below = [&root](const QString& folder) {
        return root == folder || root.startsWith(folder + u'/');
    };
    if (below(QStringLiteral("/run/media")))
        return false;
    for (const char16_t* folder :
         {u"/proc", u"/sys", u"/dev", u"/run", u"/snap", u"/var/lib/snapd"}) {
        if (below(QString::fromUtf16(folder)))
            return true;
    }
    return false;
}

QString DriveOfPath(const QString& path, const QStringList& roots) {
    QString best;
    for (const QString& root : roots) {
        const bool holds =
            root == u"/" ? path.startsWith(u'/') : path == root || path.startsWith(root + u'/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best;
}

QString CleanFolderPath(const QString& path) {
    // QDir::cleanPath only works on the text, so escaped bytes in names survive it.
    QString absolute = path;
    if (!absolute.startsWith(u'/')) {
        char buffer[PATH_MAX];
        const QString working =
            ::getcwd(buffer, sizeof buffer) ? DecodeName(QByteArray(buffer)) : QStringLiteral("/");
        absolute = working + u'/' + absolute;
    }
    return QDir::cleanPath(absolute);
}

QStringList ListSubfolders(const QString& folder) {
    QStringList names;
    const QByteArray base = EncodeName(CleanFolderPath(folder));
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.constData()), ::closedir);
    if (!dir)
        return names;
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        const bool folderEntry =
            entry->d_type == DT_DIR ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && IsFolder(prefix + name));
        if (folderEntry)
            names.append(DecodeName(name));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString ua = UpperUnits(a);
        const QString ub = UpperUnits(b);
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

bool FolderExists(const QString& path) {
    return IsFolder(EncodeName(CleanFolderPath(path)));
}
