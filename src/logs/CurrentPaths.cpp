#include "logs/CurrentPaths.h"

#include <QHash>
#include <QStringView>

namespace {

// FNV-1a over the UTF-16 units, so that the hash of every leading part of a path comes on the
// way to the hash of the whole.
constexpr size_t HashStart = 0xcbf29ce484222325ull;

size_t HashStep(size_t hash, QChar unit) {
    return (hash ^ unit.unicode()) * 0x100000001b3ull;
}

size_t HashOf(QStringView path) {
    size_t hash = HashStart;
    for (const QChar unit : path)
        hash = HashStep(hash, unit);
    return hash;
}

// A path, viewed in a record that outlives the look, with its hash.
struct PathKey {
    QStringView Path;
    size_t Hash = 0;

    bool operator==(const PathKey& other) const { return Hash == other.Hash && Path == other.Path; }
};

size_t qHash(const PathKey& key, size_t seed) {
    return key.Hash ^ seed;
}

// The entry standing under a current path: its record's line, and the step of the replay at
// which it took the path.
struct Holder {
    qsizetype Line = 0;
    qsizetype Step = 0;
};

// Whether a path taken at step `since` is taken still: neither the path itself nor any folder
// above it has been freed after that step.
bool StillTaken(QStringView path, qsizetype since, const QHash<PathKey, qsizetype>& freedAt) {
    size_t hash = HashStart;
    auto freedSince = [&](qsizetype length) {
        const auto it = freedAt.constFind(PathKey{path.left(length), hash});
        return it != freedAt.cend() && *it > since;
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == u'/' && freedSince(i))
            return false;
        hash = HashStep(hash, path.at(i));
    }
    return !freedSince(path.size());
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const std::vector<OriginalFile>& records) {
    const qsizetype count = qsizetype(records.size());
    // The last step at which each path was freed: a record renames the entry at its earlier
    // path away, and with it everything below that path.
    QHash<PathKey, qsizetype> freedAt;
    QHash<PathKey, Holder> takenBy;
    freedAt.reserve(count);
    takenBy.reserve(count);
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = count - 1 - step;
        const OriginalFile& record = records[size_t(i)];
        const QStringView original = record.OriginalFileName;
        const QStringView current = record.CurrentFileName;
        // Freed before the path is taken again: a rename may give an entry back the path it
        // had.
        freedAt.insert(PathKey{original, HashOf(original)}, step);
        const PathKey key{current, HashOf(current)};
        const auto it = takenBy.find(key);
        if (it == takenBy.end()) {
            takenBy.insert(key, Holder{i + 1, step});
            continue;
        }
        if (StillTaken(current, it->Step, freedAt))
            return std::pair{it->Line, i + 1};
        *it = Holder{i + 1, step};
    }
    return std::nullopt;
}
