// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlannedFileSystem.h"
#include "platform/Failure.h"
#include "platform/Paths.h"
#include "platform/NameCodec.h"

#include <cerrno>
#include <vector>

namespace {

using Kind = FolderListing::Kind;

using Paths::IsHiddenName;
using Paths::NameOf;
using Paths::Normal;
using Paths::ParentOf;

bool IsUnder(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder == u"/" ? folder : folder + u'/');
}

// path as moves maps the nearest folder above it (or path itself) that it holds; path as it is
// when it holds none. The moves are kept by their bytes on disk.
QString MappedBelowNearest(const std::map<QByteArray, QByteArray>& moves, const QString& path) {
    if (moves.empty())
        return path;
    for (QString q = path;; q = ParentOf(q)) {
        const auto it = moves.find(EncodeName(q));
        if (it != moves.end())
            return DecodeName(it->second).append(QStringView(path).sliced(q.size()));
        if (q == u"/")
            return path;
    }
}

} // namespace

PlannedFileSystem::PlannedFileSystem(FileSystem& disk, WrittenText written)
    : m_disk(disk), m_keepText(written) {}
PlannedFileSystem::~PlannedFileSystem() = default;

QString PlannedFileSystem::DiskPath(const QString& planned) const {
    return MappedBelowNearest(m_moved, planned);
}

// The planned path of the entry at diskPath: below the nearest folder the plan moved, or
// where it is when nothing above it moved.
QString PlannedFileSystem::PlannedPath(const QString& disk) const {
    return MappedBelowNearest(m_plannedOf, disk);
}

// The kind of the entry at path as the plan sees it; nothing when the plan holds no such
// entry. Hidden entries are not listed and are taken from the disk. In a folder that ignores
// case, an entry of the name in another case is found, as the disk would find it.
std::optional<Kind> PlannedFileSystem::KindInPlan(const QString& path) {
    if (path == u"/")
        return Kind::Folder;
    const QString name = NameOf(path);
    if (IsHiddenName(name)) {
        try {
            const int bits = m_disk.Attributes(DiskPath(path));
            return (bits & DirectoryBit) ? Kind::Folder : Kind::File;
        } catch (const Failure&) {
            return std::nullopt;
        }
    }
    // As on the disk, an entry whose folder is gone is not found.
    try {
        const PlannedFolder& folder = Folder(ParentOf(path));
        if (const auto kind = folder.Find(name); kind || !folder.IgnoresCase)
            return kind;
        const QStringList others = folder.NamesIgnoringCase(name);
        if (others.isEmpty())
            return std::nullopt;
        return folder.Find(others.front());
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return std::nullopt;
        throw;
    }
}

PlannedFileSystem::PlannedFolder& PlannedFileSystem::Folder(const QString& folderPath) {
    const QString key = Normal(folderPath);
    if (const auto it = m_folders.find(key); it != m_folders.end())
        return *it->second;
    // A folder the plan renamed away, or never had, must not be read from the disk under
    // the name it had there. The nearest listed folder above it tells: below that level the
    // plan changed nothing.
    for (QString q = key; q != u"/"; q = ParentOf(q)) {
        const auto parent = m_folders.find(ParentOf(q));
        if (parent == m_folders.end())
            continue;
        if (!IsHiddenName(NameOf(q)) && parent->second->Find(NameOf(q)) != Kind::Folder)
            throw NumberedFailure(FailureNumber::PathNotFound);
        break;
    }

    auto listing = std::make_unique<PlannedFolder>();
    const QString diskFolder = DiskPath(key);
    const QString prefix = diskFolder == u"/" ? diskFolder : diskFolder + u'/';
    listing->IgnoresCase = m_disk.IgnoresCase(prefix);
    QStringList names;
    for (QString name = m_disk.StartListing(prefix); !name.isEmpty(); name = m_disk.NextName())
        names << name;
    for (const QString& name : names) {
        if (name == u"." || name == u"..")
            continue;
        const int bits = m_disk.Attributes(prefix + name);
        listing->Insert(name, (bits & DirectoryBit) ? Kind::Folder : Kind::File);
    }
    return *m_folders.emplace(key, std::move(listing)).first->second;
}

QString PlannedFileSystem::StartListing(const QString& folderPath) {
    m_cursor = nullptr;
    m_cursor = &Folder(folderPath);
    return m_cursor->Start();
}

QString PlannedFileSystem::NextName() {
    return m_cursor ? m_cursor->Next() : QString();
}

bool PlannedFileSystem::SeekPastFolder(const QString& folderPath, int count) {
    m_cursor = nullptr;
    m_cursor = &Folder(folderPath);
    m_cursor->Start();
    return m_cursor->SeekPastFolder(count);
}

bool PlannedFileSystem::IsMountRoot(const QString& folderPath) {
    try {
        return m_disk.IsMountRoot(folderPath);
    } catch (const Failure&) {
        return false;
    }
}

int PlannedFileSystem::Attributes(const QString& path) {
    const QString p = Normal(path);
    const auto kind = KindInPlan(p);
    if (!kind)
        throw NumberedFailure(FailureNumber::FileNotFound);
    int bits = *kind == Kind::Folder ? DirectoryBit : 0;
    if (IsHiddenName(NameOf(p)))
        bits |= HiddenBit;
    return bits;
}

QString PlannedFileSystem::FindPlainFile(const QString& path) {
    m_cursor = nullptr;
    const QString p = Normal(path);
    const QString name = NameOf(p);
    if (name.isEmpty() || IsHiddenName(name))
        return {};
    try {
        return Folder(ParentOf(p)).FindIgnoringCase(name, Kind::File);
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return {};
        throw;
    }
}

namespace {

// Moves the key `from` and every key below it to the same place below `to`, replacing what
// stood there, and tells `moved` of each node moved. The keys below a folder are one run of
// the ordered map (they share the prefix "from/"), so the cost follows what the plan holds
// below the folder, not the whole plan.
QString WithSlash(const QString& path) {
    return path + u'/';
}

QByteArray WithSlash(const QByteArray& path) {
    return path + '/';
}

template <typename Map, typename Moved>
void MoveKeys(Map& map, const typename Map::key_type& from, const typename Map::key_type& to,
              Moved moved) {
    std::vector<typename Map::node_type> nodes;
    if (auto node = map.extract(from))
        nodes.push_back(std::move(node));
    const typename Map::key_type prefix = WithSlash(from);
    for (auto it = map.lower_bound(prefix); it != map.end() && it->first.startsWith(prefix);)
        nodes.push_back(map.extract(it++));
    for (auto& node : nodes) {
        node.key() = to + node.key().mid(from.size());
        moved(node.key(), node.mapped());
        map.erase(node.key());
        map.insert(std::move(node));
    }
}

} // namespace

void PlannedFileSystem::MoveKeysUnder(const QString& from, const QString& to) {
    const auto nothing = [](const QString&, const auto&) {};
    MoveKeys(m_folders, from, to, nothing);
    // Each entry moved below the folder has its place on the disk pointing at its new path.
    MoveKeys(
        m_moved, EncodeName(from), EncodeName(to),
        [this](const QByteArray& planned, const QByteArray& disk) { m_plannedOf[disk] = planned; });
    MoveKeys(m_written, from, to, nothing);
}

// Whether the name `to` is taken, as the disk would tell: by an entry of exactly that name,
// or, where the folder ignores case, of that name in any case other than the entry `from`
// itself (a change of case alone is a rename the disk makes).
bool PlannedFileSystem::Taken(const QString& to, const QString& from) {
    const QString name = NameOf(to);
    if (IsHiddenName(name))
        return KindInPlan(to).has_value();
    PlannedFolder& folder = Folder(ParentOf(to));
    if (folder.Find(name))
        return true;
    if (!folder.IgnoresCase)
        return false;
    const bool sameFolder = ParentOf(to) == ParentOf(from);
    const QString fromName = NameOf(from);
    for (const QString& other : folder.NamesIgnoringCase(name)) {
        if (!sameFolder || other != fromName)
            return true;
    }
    return false;
}

void PlannedFileSystem::Rename(const QString& oldPath, const QString& newPath) {
    const QString from = Normal(oldPath);
    const QString to = Normal(newPath);
    const QString newName = NameOf(to);
    // A name the disk cannot hold: no bytes for it, or more than Linux takes.
    if (newName.isEmpty() || newName == u"." || newName == u".." || !CanEncodeName(newName) ||
        EncodedNameSize(newName) > kMaxNameBytes)
        throw NumberedFailure(FailureNumber::BadFileName);

    const auto kind = KindInPlan(from);
    if (!kind)
        throw NumberedFailure(FailureNumber::FileNotFound);
    FolderListing& target = Folder(ParentOf(to));
    if (Taken(to, from))
        throw NumberedFailure(FailureNumber::FileExists);
    if (*kind == Kind::Folder && IsUnder(to, from))
        throw FailureFromErrno(EINVAL);

    const QString onDisk = DiskPath(from);
    if (!IsHiddenName(NameOf(from)))
        Folder(ParentOf(from)).Erase(NameOf(from));
    if (!IsHiddenName(newName))
        target.Insert(newName, *kind);
    MoveKeysUnder(from, to);
    const QByteArray toBytes = EncodeName(to);
    const QByteArray diskBytes = EncodeName(onDisk);
    m_moved[toBytes] = diskBytes;
    m_plannedOf[diskBytes] = toBytes;
}

void PlannedFileSystem::DeleteFile(const QString& path) {
    const QString p = Normal(path);
    const auto kind = KindInPlan(p);
    if (!kind)
        throw NumberedFailure(FailureNumber::FileNotFound);
    if (*kind == Kind::Folder)
        throw FailureFromErrno(EISDIR);
    Folder(ParentOf(p)).Erase(NameOf(p));
    m_written.erase(p);
}

QStringList PlannedFileSystem::ReadTextLines(const QString& path) {
    const QString p = Normal(path);
    if (const auto it = m_written.find(p); it != m_written.end())
        return it->second;
    if (!KindInPlan(p))
        throw NumberedFailure(FailureNumber::FileNotFound);
    return m_disk.ReadTextLines(DiskPath(p));
}

void PlannedFileSystem::Written(const QString& path, QStringList lines) {
    const QString p = Normal(path);
    FolderListing& folder = Folder(ParentOf(p));
    if (KindInPlan(p) == Kind::Folder)
        throw FailureFromErrno(EISDIR);
    m_written[p] = std::move(lines);
    if (!IsHiddenName(NameOf(p)))
        folder.Insert(NameOf(p), Kind::File);
}

void PlannedFileSystem::WriteTextLines(const QString& path, const QStringList& lines) {
    Written(path, m_keepText == WrittenText::Kept ? lines : QStringList());
}

void PlannedFileSystem::WriteTextLinesFrom(const QString& path, const LineSource& next) {
    if (m_keepText == WrittenText::Kept) {
        FileSystem::WriteTextLinesFrom(path, next);
        return;
    }
    // Every line is still asked for, as a write would ask, and let go at once.
    for (QString line; next(line); line = QString()) {
    }
    Written(path, {});
}

// Whether the plan moved away the entry at path or a folder on the way to it. The nearest
// folder above it that the plan has loaded tells (every rename loads both folders it
// touches): below that level the plan changed nothing, and the disk answers. Folders the plan
// never looked at are not read for this.
bool PlannedFileSystem::GoneInPlan(const QString& path) {
    for (QString q = path; q != u"/"; q = ParentOf(q)) {
        const auto parent = m_folders.find(ParentOf(q));
        if (parent == m_folders.end())
            continue;
        if (IsHiddenName(NameOf(q)))
            return false;
        const auto kind = KindInPlan(q);
        return !kind || (q != path && *kind != Kind::Folder);
    }
    return false;
}

// The disk resolves the links and "." and ".." of the path where the entry lies on it; the
// answer is then the resolved entry's planned path. A path the plan knows to be gone is not
// found, as on the disk after the planned changes.
QString PlannedFileSystem::RealPath(const QString& path) {
    const QString p = Normal(path);
    const bool plain = !p.contains(QStringLiteral("/./")) && !p.contains(QStringLiteral("/../")) &&
                       !p.endsWith(QStringLiteral("/.")) && !p.endsWith(QStringLiteral("/.."));
    if (plain && GoneInPlan(p)) {
        // As the disk tells them apart: the entry is missing (53), or a folder on the way.
        const QString folder = path.endsWith(u'/') ? p : ParentOf(p);
        const bool folderThere =
            folder == u"/" || (!GoneInPlan(folder) && KindInPlan(folder) == Kind::Folder);
        throw NumberedFailure(folderThere ? FailureNumber::FileNotFound
                                          : FailureNumber::PathNotFound);
    }
    return PlannedPath(m_disk.RealPath(DiskPath(p)));
}

void PlannedFileSystem::CheckWritable(const QString& path) {
    const QString p = Normal(path);
    if (KindInPlan(p) == Kind::Folder) {
        Failure isFolder = FailureFromErrno(EISDIR);
        isFolder.Path = path;
        throw isFolder;
    }
    m_disk.CheckWritable(DiskPath(p));
}

bool PlannedFileSystem::KeepsIdentities(const QString& folderPath) {
    return m_disk.KeepsIdentities(DiskPath(Normal(folderPath)));
}

EntryIdentity PlannedFileSystem::IdentityOf(const QString& path) {
    // An entry the plan renamed is the one on the disk at its earlier path; one the plan
    // removed, or that no listing holds, has none.
    const QString p = Normal(path);
    if (!KindInPlan(p))
        return {};
    return m_disk.IdentityOf(DiskPath(p));
}

bool PlannedFileSystem::IgnoresCase(const QString& folderPath) {
    return m_disk.IgnoresCase(DiskPath(Normal(folderPath)));
}
