// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/CurrentPaths.h"
#include "logs/FileCollection.h"
#include "logs/WordHash.h"
#include "platform/NameCodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstring>
#include <vector>

namespace {

// The paths are looked at in the byte form PackedPaths keeps them in (EncodeWholeUnits), which
// gives each text bytes of its own and a '/' as the byte '/' alone: two paths are equal, or one
// leads the other up to a '/', exactly when their byte forms are or do. A packed record is so
// looked at where it lies, its folder's hash kept once for all the records in it.

// A path's hash is made from its components' hashes (WordHash), so that the hash of every
// leading part of a path that ends before a "/" comes on the way to the hash of the whole. The
// process's hash seed goes in first.
quint64 Joined(quint64 hash, const char* part, qsizetype size) {
    hash = (hash ^ WordHash(part, size)) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// Goes on from hash, the hash of what comes before bytes, over the components of bytes: calls
// seen(length, hash) for every leading part of bytes that ends before a "/", shortest first
// (a true answer stops the look, answering 0), and answers the hash of the whole.
template <typename Seen>
quint64 HashOn(quint64 hash, const char* bytes, qsizetype size, Seen&& seen) {
    qsizetype from = 0;
    for (;;) {
        const void* found = std::memchr(bytes + from, '/', size_t(size - from));
        if (!found)
            return Joined(hash, bytes + from, size - from);
        const qsizetype slash = static_cast<const char*>(found) - bytes;
        hash = Joined(hash, bytes + from, slash - from);
        if (seen(slash, hash))
            return 0;
        from = slash + 1;
    }
}

// A path of a record: the folder it lies in (0 for none: the path is whole) and its bytes past
// that folder's path.
struct PathBytes {
    quint32 Folder = 0;
    const char* Rest = nullptr;
    qsizetype Size = 0;
};

// The slot of the step at hand, and those of the two sides of a comparison.
constexpr int StepSlot = 0;
constexpr int LeftSlot = 1;
constexpr int RightSlot = 2;
constexpr int Slots = 3;

// The records looked at, newest first: the records of a FileCollection, or records held as
// text (each path then made bytes when it is looked at). A path made bytes goes into one of a
// few slots, so that the step at hand and the two sides of a comparison each have their own.
class RecordBytes {
public:
    explicit RecordBytes(const FileCollection& records) : m_collection(&records) {}
    explicit RecordBytes(const std::vector<OriginalFile>& records) : m_text(&records) {}

    // What every hash starts from: the process's hash seed.
    const quint64 Start = quint64(QHashSeed::globalSeed());

    qsizetype Count() const {
        return m_collection ? m_collection->Count() : qsizetype(m_text->size());
    }

    PathBytes Path(qsizetype i, bool current, int slot) {
        if (m_collection) {
            if (const std::optional<PackedPaths::Bytes> packed = m_collection->PackedAt(int(i) + 1))
                return current ? PathBytes{packed->Folder, packed->Current, packed->CurrentSize}
                               : PathBytes{packed->Folder, packed->Original, packed->OriginalSize};
            m_collection->PathsAt(int(i) + 1, m_original, m_current);
            return Encoded(current ? m_current : m_original, slot, current);
        }
        const OriginalFile& record = (*m_text)[size_t(i)];
        return Encoded(current ? record.CurrentFileName : record.OriginalFileName, slot, current);
    }

    // The hash of a folder's path without its closing '/' (Start for folder 0), and the
    // bytes of its path with it (none for folder 0).
    quint64 FolderHash(quint32 folder) { return Known(folder).Hash; }
    qsizetype FolderSize(quint32 folder) { return Known(folder).Size; }
    quint32 Parent(quint32 folder) const { return m_collection->FolderBytesOf(folder).Parent; }

    // The first `size` bytes of a path, whole, in the slot's buffer.
    QByteArrayView Leading(const PathBytes& path, qsizetype size, int slot) {
        QByteArray& out = m_whole[slot];
        const qsizetype folderSize = FolderSize(path.Folder);
        out.resize(folderSize + path.Size);
        char* const data = out.data();
        for (quint32 f = path.Folder; f != 0;) {
            const PackedPaths::FolderBytes name = m_collection->FolderBytesOf(f);
            const qsizetype end = FolderSize(f);
            data[end - 1] = '/';
            std::memcpy(data + end - 1 - name.NameSize, name.Name, size_t(name.NameSize));
            f = name.Parent;
        }
        std::memcpy(data + folderSize, path.Rest, size_t(path.Size));
        return QByteArrayView(data, size);
    }

private:
    struct FolderKnown {
        quint64 Hash = 0;
        qsizetype Size = -1;
    };

    PathBytes Encoded(const QString& text, int slot, bool current) {
        QByteArray& bytes = m_bytes[slot][current];
        bytes.resize(3 * text.size());
        char* const end = EncodeWholeUnits(text, bytes.data());
        return PathBytes{0, bytes.constData(), end - bytes.constData()};
    }

    const FolderKnown& Known(quint32 folder) {
        if (folder == 0) {
            m_top = FolderKnown{Start, 0};
            return m_top;
        }
        if (m_folders.size() <= folder)
            m_folders.resize(size_t(folder) + 1);
        if (m_folders[folder].Size < 0) {
            // The folders above that are not known yet, then each below its parent.
            std::vector<quint32> chain;
            for (quint32 f = folder; f != 0 && m_folders[f].Size < 0; f = Parent(f))
                chain.push_back(f);
            for (auto f = chain.rbegin(); f != chain.rend(); ++f) {
                const PackedPaths::FolderBytes name = m_collection->FolderBytesOf(*f);
                const FolderKnown parent =
                    name.Parent == 0 ? FolderKnown{Start, 0} : m_folders[name.Parent];
                m_folders[*f] = FolderKnown{Joined(parent.Hash, name.Name, name.NameSize),
                                            parent.Size + name.NameSize + 1};
            }
        }
        return m_folders[folder];
    }

    const FileCollection* m_collection = nullptr;
    const std::vector<OriginalFile>* m_text = nullptr;
    QString m_original;
    QString m_current;
    QByteArray m_bytes[Slots][2];
    QByteArray m_whole[Slots];
    // By folder number; a folder's parent always has a lower number than the folder.
    std::vector<FolderKnown> m_folders;
    FolderKnown m_top;
};

// The leading bytes of a path of a record, with their hash: the records outlive the look, so
// a key holds where its path stands rather than the path.
struct PathKey {
    RecordBytes* Source;
    quint64 Hash;
    qint32 Record;
    // The bytes, and in the top bit whether the path is the record's current one.
    quint32 SizeAndSide;

    static constexpr quint32 CurrentSide = 0x80000000u;
    PathKey(RecordBytes& source, quint64 hash, qsizetype record, qsizetype size, bool current)
        : Source(&source), Hash(hash), Record(qint32(record)),
          SizeAndSide(quint32(size) | (current ? CurrentSide : 0)) {}
    qsizetype Size() const { return qsizetype(SizeAndSide & ~CurrentSide); }
    QByteArrayView BytesIn(int slot) const {
        const PathBytes path = Source->Path(Record, SizeAndSide & CurrentSide, slot);
        return Source->Leading(path, Size(), slot);
    }
    bool operator==(const PathKey& other) const {
        return Hash == other.Hash && Size() == other.Size() &&
               BytesIn(LeftSlot) == other.BytesIn(RightSlot);
    }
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

// The hash of a record's path.
quint64 HashOf(RecordBytes& records, const PathBytes& path) {
    return HashOn(records.FolderHash(path.Folder), path.Rest, path.Size,
                  [](qsizetype, quint64) { return false; });
}

// Whether the current path of record i, taken at step `since`, is taken still: neither the
// path itself nor any folder above it has been freed after that step.
bool StillTaken(RecordBytes& records, qsizetype i, const PathBytes& path, qsizetype since,
                const QHash<PathKey, qsizetype>& freedAt) {
    auto freedSince = [&](qsizetype size, quint64 hash) {
        const auto it = freedAt.constFind(PathKey(records, hash, i, size, true));
        return it != freedAt.cend() && *it > since;
    };
    // The folders the path lies in, then the parts of the rest of it.
    for (quint32 f = path.Folder; f != 0; f = records.Parent(f)) {
        if (freedSince(records.FolderSize(f) - 1, records.FolderHash(f)))
            return false;
    }
    const qsizetype folderSize = records.FolderSize(path.Folder);
    bool freed = false;
    const quint64 hash = HashOn(records.FolderHash(path.Folder), path.Rest, path.Size,
                                [&](qsizetype length, quint64 hash) {
                                    return freed = freedSince(folderSize + length, hash);
                                });
    return !freed && !freedSince(folderSize + path.Size, hash);
}

std::optional<std::pair<qsizetype, qsizetype>> FirstTakenTwice(RecordBytes& records) {
    const qsizetype count = records.Count();
    // The last step at which each path was freed: a record renames the entry at its earlier
    // path away, and with it everything below that path.
    QHash<PathKey, qsizetype> freedAt;
    QHash<PathKey, Holder> takenBy;
    freedAt.reserve(count);
    takenBy.reserve(count);
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = count - 1 - step;
        const PathBytes original = records.Path(i, false, StepSlot);
        const PathBytes current = records.Path(i, true, StepSlot);
        // Freed before the path is taken again: a rename may give an entry back the path it
        // had.
        freedAt.insert(PathKey(records, HashOf(records, original), i,
                               records.FolderSize(original.Folder) + original.Size, false),
                       step);
        const PathKey key(records, HashOf(records, current), i,
                          records.FolderSize(current.Folder) + current.Size, true);
        const auto it = takenBy.find(key);
        if (it == takenBy.end()) {
            takenBy.insert(key, Holder{i + 1, step});
            continue;
        }
        if (StillTaken(records, i, current, it->Step, freedAt))
            return std::pair{it->Line, i + 1};
        *it = Holder{i + 1, step};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const std::vector<OriginalFile>& records) {
    RecordBytes bytes(records);
    return FirstTakenTwice(bytes);
}

std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const FileCollection& newestFirst) {
    RecordBytes bytes(newestFirst);
    return FirstTakenTwice(bytes);
}
