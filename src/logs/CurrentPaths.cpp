#include "logs/CurrentPaths.h"
#include "platform/Paths.h"

#include <QHash>
#include <QStringView>

#include <cstring>

namespace {

// A path's hash is made from its components' hashes, each component a few units at a step,
// so that the hash of every leading part of a path that ends before a "/" comes on the way to
// the hash of the whole. The process's hash seed goes in first.
quint64 PartHash(QStringView part) {
    const char* data = reinterpret_cast<const char*>(part.utf16());
    const qsizetype size = part.size() * qsizetype(sizeof(char16_t));
    quint64 hash = 0x9E3779B97F4A7C15ull ^ quint64(size);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    quint64 tail = 0;
    if (i < size)
        std::memcpy(&tail, data + i, size_t(size - i));
    return (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
}

quint64 Joined(quint64 hash, QStringView part) {
    hash = (hash ^ PartHash(part)) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// Calls seen(length, hash) for every leading part of path that ends before a "/", shortest
// first, and answers the hash of the whole path.
template <typename Seen> quint64 HashOf(QStringView path, quint64 start, Seen&& seen) {
    quint64 hash = start;
    qsizetype from = 0;
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', from)) {
        hash = Joined(hash, path.mid(from, slash - from));
        if (seen(slash, hash))
            return 0;
        from = slash + 1;
    }
    return Joined(hash, path.mid(from));
}

// HashOf for a run of paths, most of them in the folder of the one before: the folder's hash
// is kept and made again only when the folder changes.
class PathHasher {
public:
    explicit PathHasher(quint64 start) : m_start(start) {}

    quint64 operator()(QStringView path) {
        const qsizetype slash = Paths::LastSlash(path);
        if (slash < 0)
            return Joined(m_start, path);
        const QStringView folder = path.left(slash);
        if (!m_known || folder != m_folder) {
            m_folder = folder;
            m_folderHash = HashOf(folder, m_start, [](qsizetype, quint64) { return false; });
            m_known = true;
        }
        return Joined(m_folderHash, path.mid(slash + 1));
    }

private:
    const quint64 m_start;
    bool m_known = false;
    QStringView m_folder;
    quint64 m_folderHash = 0;
};

// A path, viewed in a record that outlives the look, with its hash.
struct PathKey {
    QStringView Path;
    quint64 Hash = 0;

    bool operator==(const PathKey& other) const { return Hash == other.Hash && Path == other.Path; }
};

size_t qHash(const PathKey& key, size_t) {
    return size_t(key.Hash);
}

// The entry standing under a current path: its record's line, and the step of the replay at
// which it took the path.
struct Holder {
    qsizetype Line = 0;
    qsizetype Step = 0;
};

// Whether a path taken at step `since` is taken still: neither the path itself nor any folder
// above it has been freed after that step.
bool StillTaken(QStringView path, quint64 start, qsizetype since,
                const QHash<PathKey, qsizetype>& freedAt) {
    auto freedSince = [&](qsizetype length, quint64 hash) {
        const auto it = freedAt.constFind(PathKey{path.left(length), hash});
        return it != freedAt.cend() && *it > since;
    };
    bool freed = false;
    const quint64 hash = HashOf(path, start, [&](qsizetype length, quint64 hash) {
        return freed = freedSince(length, hash);
    });
    return !freed && !freedSince(path.size(), hash);
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const std::vector<OriginalFile>& records) {
    const qsizetype count = qsizetype(records.size());
    // The last step at which each path was freed: a record renames the entry at its earlier
    // path away, and with it everything below that path.
    QHash<PathKey, qsizetype> freedAt;
    QHash<PathKey, Holder> takenBy;
    const quint64 start = quint64(QHashSeed::globalSeed());
    PathHasher originalHash(start);
    PathHasher currentHash(start);
    freedAt.reserve(count);
    takenBy.reserve(count);
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = count - 1 - step;
        const OriginalFile& record = records[size_t(i)];
        const QStringView original = record.OriginalFileName;
        const QStringView current = record.CurrentFileName;
        // Freed before the path is taken again: a rename may give an entry back the path it
        // had.
        freedAt.insert(PathKey{original, originalHash(original)}, step);
        const PathKey key{current, currentHash(current)};
        const auto it = takenBy.find(key);
        if (it == takenBy.end()) {
            takenBy.insert(key, Holder{i + 1, step});
            continue;
        }
        if (StillTaken(current, start, it->Step, freedAt))
            return std::pair{it->Line, i + 1};
        *it = Holder{i + 1, step};
    }
    return std::nullopt;
}
