// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TargetProbes.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>

namespace {

Failure PathFailure(int err, const QByteArray& path) {
    Failure failure = FailureFromErrno(err);
    failure.Path = DecodeName(path);
    return failure;
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// statfs types of the file systems that ignore case whatever their mount options.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kSmbMagic = 0x517B;

QByteArray OtherCase(const QByteArray& name) {
    QByteArray out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// Whether the disk finds `name` of `folder` under its name in the other case: nothing when
// the folder holds no entry with an ASCII letter to try, or holds both spellings.
std::optional<bool> Probe(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    std::set<QByteArray> names;
    QByteArray candidate;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.insert(name);
        if (candidate.isEmpty() && OtherCase(name) != name)
            candidate = name;
    }
    ::closedir(dir);
    if (candidate.isEmpty() || names.count(OtherCase(candidate)))
        return std::nullopt;
    // The folder does not list the other spelling, so when the disk finds it, it found the
    // entry itself. (FUSE file systems may give the two lookups different inode numbers.)
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    struct stat other {};
    if (::lstat((prefix + OtherCase(candidate)).constData(), &other) == 0)
        return true;
    return errno == ENOENT || errno == ENOTDIR ? std::optional<bool>(false) : std::nullopt;
}

} // namespace

void CheckFileWritable(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        throw PathFailure(EISDIR, path);
    // The file is replaced through a new file in its folder, so the folder decides.
    if (::faccessat(AT_FDCWD, FolderOf(path).constData(), W_OK | X_OK, AT_EACCESS) != 0)
        throw PathFailure(errno, path);
}

bool CaseProbe::IgnoresCase(const QByteArray& folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0)
        return false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_known.find(st.st_dev); it != m_known.end())
            return it->second;
    }
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    const long type = long(fs.f_type);
    std::optional<bool> answer;
    if (type == kMsdosMagic || type == kExfatMagic || type == kCifsMagic || type == kSmb2Magic ||
        type == kSmbMagic)
        answer = true;
    else
        answer = Probe(folder);
    // A folder with nothing to try tells nothing: the next one is asked again.
    if (!answer)
        return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_known[st.st_dev] = *answer;
    return *answer;
}

void CaseProbe::Forget() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_known.clear();
}
