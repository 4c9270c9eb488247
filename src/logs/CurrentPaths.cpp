#include "logs/CurrentPaths.h"
#include "logs/FileCollection.h"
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
// is kept and made again only when the folder changes. The folder is kept as a copy, as the
// paths may be read into one buffer after another.
class PathHasher {
public:
    explicit PathHasher(quint64 start) : m_start(start) {}

    quint64 operator()(QStringView path) {
        const qsizetype slash = Paths::LastSlash(path);
        if (slash < 0)
            return Joined(m_start, path);
        const QStringView folder = path.left(slash);
        if (!m_known || folder != m_folder) {
            m_folder.resize(0);
            m_folder.append(folder);
            m_folderHash = HashOf(folder, m_start, [](qsizetype, quint64) { return false; });
            m_known = true;
        }
        return Joined(m_folderHash, path.mid(slash + 1));
    }

private:
    const quint64 m_start;
    bool m_known = false;
    QString m_folder;
    quint64 m_folderHash = 0;
};

// The records looked at, newest first, as a list of records held as text.
class TextRecords {
public:
    explicit TextRecords(const std::vector<OriginalFile>& records) : m_records(records) {}
    qsizetype Count() const { return qsizetype(m_records.size()); }
    // A path of record i; the slot does not matter, as the records hold their paths.
    QStringView Path(qsizetype i, bool current, int) const {
        const OriginalFile& record = m_records[size_t(i)];
        return current ? record.CurrentFileName : record.OriginalFileName;
    }

private:
    const std::vector<OriginalFile>& m_records;
};

// The records looked at, newest first, as a FileCollection holds them: each read as text when
// it is asked for, into one of a few slots, so that the step at hand and the two sides of a
// comparison each have their own.
class CollectionRecords {
public:
    explicit CollectionRecords(const FileCollection& records) : m_records(records) {}
    qsizetype Count() const { return m_records.Count(); }
    QStringView Path(qsizetype i, bool current, int slot) {
        Slot& s = m_slots[slot];
        if (s.Record != i) {
            m_records.PathsAt(int(i) + 1, s.Original, s.Current);
            s.Record = i;
        }
        return current ? s.Current : s.Original;
    }

private:
    struct Slot {
        qsizetype Record = -1;
        QString Original;
        QString Current;
    };
    const FileCollection& m_records;
    Slot m_slots[3];
};

// The slot of the step at hand, and those of the two sides of a comparison.
constexpr int StepSlot = 0;

// The leading Length units of a path of a record, with their hash: the records outlive the
// look, so a key holds where its path stands rather than the path.
template <typename Records> struct PathKey {
    Records* Source;
    quint64 Hash;
    qint32 Record;
    // The units, and in the top bit whether the path is the record's current one.
    quint32 LengthAndSide;

    static constexpr quint32 CurrentSide = 0x80000000u;
    PathKey(Records& source, quint64 hash, qsizetype record, qsizetype length, bool current)
        : Source(&source), Hash(hash), Record(qint32(record)),
          LengthAndSide(quint32(length) | (current ? CurrentSide : 0)) {}
    qsizetype Length() const { return qsizetype(LengthAndSide & ~CurrentSide); }
    QStringView PathIn(int slot) const {
        return Source->Path(Record, LengthAndSide & CurrentSide, slot).left(Length());
    }
    bool operator==(const PathKey& other) const {
        return Hash == other.Hash && Length() == other.Length() &&
               PathIn(StepSlot + 1) == other.PathIn(StepSlot + 2);
    }
};

template <typename Records> size_t qHash(const PathKey<Records>& key, size_t) {
    return size_t(key.Hash);
}

// The entry standing under a current path: its record's line, and the step of the replay at
// which it took the path.
struct Holder {
    qsizetype Line = 0;
    qsizetype Step = 0;
};

// Whether the current path of record i, taken at step `since`, is taken still: neither the
// path itself nor any folder above it has been freed after that step.
template <typename Records>
bool StillTaken(Records& records, qsizetype i, QStringView path, quint64 start, qsizetype since,
                const QHash<PathKey<Records>, qsizetype>& freedAt) {
    auto freedSince = [&](qsizetype length, quint64 hash) {
        const auto it = freedAt.constFind(PathKey<Records>(records, hash, i, length, true));
        return it != freedAt.cend() && *it > since;
    };
    bool freed = false;
    const quint64 hash = HashOf(path, start, [&](qsizetype length, quint64 hash) {
        return freed = freedSince(length, hash);
    });
    return !freed && !freedSince(path.size(), hash);
}

template <typename Records>
std::optional<std::pair<qsizetype, qsizetype>> FirstTakenTwice(Records& records) {
    using Key = PathKey<Records>;
    const qsizetype count = records.Count();
    // The last step at which each path was freed: a record renames the entry at its earlier
    // path away, and with it everything below that path.
    QHash<Key, qsizetype> freedAt;
    QHash<Key, Holder> takenBy;
    const quint64 start = quint64(QHashSeed::globalSeed());
    PathHasher originalHash(start);
    PathHasher currentHash(start);
    freedAt.reserve(count);
    takenBy.reserve(count);
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = count - 1 - step;
        const QStringView original = records.Path(i, false, StepSlot);
        const QStringView current = records.Path(i, true, StepSlot);
        // Freed before the path is taken again: a rename may give an entry back the path it
        // had.
        freedAt.insert(Key(records, originalHash(original), i, original.size(), false), step);
        const Key key(records, currentHash(current), i, current.size(), true);
        const auto it = takenBy.find(key);
        if (it == takenBy.end()) {
            takenBy.insert(key, Holder{i + 1, step});
            continue;
        }
        if (StillTaken(records, i, current, start, it->Step, freedAt))
            return std::pair{it->Line, i + 1};
        *it = Holder{i + 1, step};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const std::vector<OriginalFile>& records) {
    TextRecords text(records);
    return FirstTakenTwice(text);
}

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const FileCollection& newestFirst) {
    CollectionRecords held(newestFirst);
    return FirstTakenTwice(held);
}
