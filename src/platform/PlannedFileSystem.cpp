#include "platform/PlannedFileSystem.h"
#include "platform/Failure.h"
#include "platform/Paths.h"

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

} // namespace

PlannedFileSystem::PlannedFileSystem(FileSystem& disk) : m_disk(disk) {}
PlannedFileSystem::~PlannedFileSystem() = default;

QString PlannedFileSystem::DiskPath(const QString& planned) const {
    for (QString q = planned;; q = ParentOf(q)) {
        const auto it = m_moved.find(q);
        if (it != m_moved.end())
            return it->second + planned.mid(q.size());
        if (q == u"/")
            return planned;
    }
}

// The kind of the entry at path as the plan sees it; nothing when the plan holds no such
// entry. Hidden entries are not listed and are taken from the disk.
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
        return Folder(ParentOf(path)).Find(name);
    } catch (const Failure& failure) {
        if (failure.Number == FailureNumber::PathNotFound)
            return std::nullopt;
        throw;
    }
}

FolderListing& PlannedFileSystem::Folder(const QString& folderPath) {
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

    auto listing = std::make_unique<FolderListing>();
    const QString diskFolder = DiskPath(key);
    const QString prefix = diskFolder == u"/" ? diskFolder : diskFolder + u'/';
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
// stood there. The keys below a folder are one run of the ordered map (they share the prefix
// "from/"), so the cost follows what the plan holds below the folder, not the whole plan.
template <typename Map> void MoveKeys(Map& map, const QString& from, const QString& to) {
    std::vector<typename Map::node_type> moved;
    if (auto node = map.extract(from))
        moved.push_back(std::move(node));
    const QString prefix = from + u'/';
    for (auto it = map.lower_bound(prefix); it != map.end() && it->first.startsWith(prefix);)
        moved.push_back(map.extract(it++));
    for (auto& node : moved) {
        node.key() = to + node.key().mid(from.size());
        map.erase(node.key());
        map.insert(std::move(node));
    }
}

} // namespace

void PlannedFileSystem::MoveKeysUnder(const QString& from, const QString& to) {
    MoveKeys(m_folders, from, to);
    MoveKeys(m_moved, from, to);
    MoveKeys(m_written, from, to);
}

void PlannedFileSystem::Rename(const QString& oldPath, const QString& newPath) {
    const QString from = Normal(oldPath);
    const QString to = Normal(newPath);
    const QString newName = NameOf(to);
    if (newName.isEmpty() || newName == u"." || newName == u"..")
        throw NumberedFailure(FailureNumber::BadFileName);

    const auto kind = KindInPlan(from);
    if (!kind)
        throw NumberedFailure(FailureNumber::FileNotFound);
    FolderListing& target = Folder(ParentOf(to));
    if (KindInPlan(to))
        throw NumberedFailure(FailureNumber::FileExists);
    if (*kind == Kind::Folder && IsUnder(to, from))
        throw FailureFromErrno(EINVAL);

    const QString onDisk = DiskPath(from);
    if (!IsHiddenName(NameOf(from)))
        Folder(ParentOf(from)).Erase(NameOf(from));
    if (!IsHiddenName(newName))
        target.Insert(newName, *kind);
    MoveKeysUnder(from, to);
    m_moved[to] = onDisk;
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

void PlannedFileSystem::WriteTextLines(const QString& path, const QStringList& lines) {
    const QString p = Normal(path);
    FolderListing& folder = Folder(ParentOf(p));
    if (KindInPlan(p) == Kind::Folder)
        throw FailureFromErrno(EISDIR);
    m_written[p] = lines;
    if (!IsHiddenName(NameOf(p)))
        folder.Insert(NameOf(p), Kind::File);
}

QString PlannedFileSystem::RealPath(const QString& path) {
    return m_disk.RealPath(DiskPath(Normal(path)));
}
