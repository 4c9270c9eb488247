// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/PackedPaths.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The first block is small, as most collections hold a few records; blocks double up to the
// largest, a size at which a million renames take some 250 blocks.
constexpr qsizetype FirstBlock = qsizetype(1) << 10;
constexpr qsizetype LargestBlock = qsizetype(1) << 18;
constexpr qsizetype MostBytes = 0xFFFF;

} // namespace

PackedPaths::PackedPaths() = default;
PackedPaths::~PackedPaths() = default;

PackedPaths::PackedPaths(PackedPaths&& other) noexcept {
    *this = std::move(other);
}

PackedPaths& PackedPaths::operator=(PackedPaths&& other) noexcept {
    if (this != &other) {
        m_blocks = std::exchange(other.m_blocks, {});
        m_blockSize = std::exchange(other.m_blockSize, 0);
        m_blockUsed = std::exchange(other.m_blockUsed, 0);
        m_heldBlockBytes = std::exchange(other.m_heldBlockBytes, 0);
        m_folders = std::exchange(other.m_folders, {});
        m_folderIndex = std::exchange(other.m_folderIndex, {});
        m_lastFolder = std::exchange(other.m_lastFolder, 0);
        m_lastPath = std::exchange(other.m_lastPath, {});
        m_unpackedFolder = std::exchange(other.m_unpackedFolder, 0);
        m_unpackedPath = std::exchange(other.m_unpackedPath, {});
    }
    return *this;
}

void PackedPaths::Clear() {
    *this = PackedPaths();
}

qsizetype PackedPaths::HeldBytes() const {
    // A QHash entry of a size_t and a quint32 takes 16 bytes and some room around it.
    return m_heldBlockBytes + qsizetype(m_blocks.capacity() * sizeof(m_blocks[0])) +
           qsizetype(m_folders.capacity() * sizeof(Folder)) + m_folderIndex.size() * 24 +
           (m_lastPath.capacity() + m_unpackedPath.capacity()) * 2;
}

char* PackedPaths::Room(qsizetype bytes) {
    if (m_blocks.empty() || m_blockSize - m_blockUsed < bytes) {
        const qsizetype size = std::max(
            bytes, m_blocks.empty() ? FirstBlock : std::min(2 * m_blockSize, LargestBlock));
        m_blocks.push_back(std::unique_ptr<char[]>(new char[size_t(size)]));
        m_blockSize = size;
        m_blockUsed = 0;
        m_heldBlockBytes += size;
    }
    return m_blocks.back().get() + m_blockUsed;
}

quint64 PackedPaths::Here() const {
    return (quint64(m_blocks.size() - 1) << 32) | quint64(m_blockUsed);
}

const char* PackedPaths::At(quint64 where) const {
    return m_blocks[size_t(where >> 32)].get() + (where & 0xFFFFFFFFu);
}

std::optional<std::pair<quint64, quint16>> PackedPaths::PackText(QStringView text) {
    // Never fewer bytes than units.
    if (text.size() > MostBytes)
        return std::nullopt;
    char* const start = Room(3 * text.size());
    const qsizetype bytes = EncodeWholeUnits(text, start) - start;
    if (bytes > MostBytes)
        return std::nullopt;
    const quint64 where = Here();
    m_blockUsed += bytes;
    return std::pair(where, quint16(bytes));
}

void PackedPaths::WriteFolder(quint32 folder, char16_t* out) const {
    for (quint32 k = folder; k != 0;) {
        const Folder& f = m_folders[k - 1];
        DecodeWholeUnits(At(f.NameWhere), f.NameBytes, out + UnitsOf(f.Parent));
        out[f.Units - 1] = u'/';
        k = f.Parent;
    }
}

std::optional<quint32> PackedPaths::FolderOf(QStringView folder, int depth) {
    if (m_lastFolder != 0) {
        if (QStringView(m_lastPath) == folder)
            return m_lastFolder;
        // A folder above the last one, as a folder is met again once the renames inside one
        // of its folders are made: found by walking up from the last one, without its hash.
        if (folder.size() < m_lastPath.size() && QStringView(m_lastPath).startsWith(folder)) {
            for (quint32 k = m_folders[m_lastFolder - 1].Parent;
                 k != 0 && UnitsOf(k) >= folder.size(); k = m_folders[k - 1].Parent) {
                if (UnitsOf(k) == folder.size()) {
                    m_lastFolder = k;
                    m_lastPath.truncate(folder.size());
                    return k;
                }
            }
        }
    }
    const size_t hash = qHash(folder);
    if (const auto it = m_folderIndex.constFind(hash); it != m_folderIndex.cend()) {
        m_lastFolder = *it;
        m_lastPath.resize(UnitsOf(m_lastFolder));
        WriteFolder(m_lastFolder, reinterpret_cast<char16_t*>(m_lastPath.data()));
        if (QStringView(m_lastPath) == folder)
            return m_lastFolder;
    }
    return NewFolder(folder, hash, depth);
}

std::optional<quint32> PackedPaths::NewFolder(QStringView folder, size_t hash, int depth) {
    // The parent is found (or made) first; a chain deeper than this is not worth following
    // (its pairs are kept whole).
    constexpr int DeepestFolder = 256;
    const qsizetype cut = Paths::LastSlash(folder.chopped(1));
    quint32 parent = 0;
    if (cut >= 0) {
        if (depth >= DeepestFolder)
            return std::nullopt;
        const std::optional<quint32> found = FolderOf(folder.left(cut + 1), depth + 1);
        if (!found)
            return std::nullopt;
        parent = *found;
    }
    if (m_folders.size() >= NoFolder - 1 || folder.size() >= qsizetype(NoFolder))
        return std::nullopt;
    const std::optional<std::pair<quint64, quint16>> name =
        PackText(folder.sliced(cut + 1, folder.size() - cut - 2));
    if (!name)
        return std::nullopt;
    m_folders.push_back(Folder{name->first, parent, quint32(folder.size()), name->second});
    const auto index = quint32(m_folders.size());
    // Two paths of one hash, which hardly ever meet: the folder first indexed stays so, and
    // the other is made again each time it is met after another folder.
    // (No folder is 0, which a new entry of the index holds.)
    if (quint32& indexed = m_folderIndex[hash]; indexed == 0)
        indexed = index;
    m_lastFolder = index;
    m_lastPath.resize(0);
    m_lastPath.append(folder);
    return index;
}

std::optional<PackedPaths::Ref> PackedPaths::Pack(QStringView original, QStringView current) {
    // A rename within one folder: the two paths share all up to the earlier one's last '/'.
    const qsizetype slash = Paths::LastSlash(original);
    quint32 folder = 0;
    qsizetype shared = 0;
    if (slash >= 0 && current.size() > slash && current[slash] == u'/' &&
        current.left(slash) == original.left(slash)) {
        if (const std::optional<quint32> found = FolderOf(original.left(slash + 1))) {
            folder = *found;
            shared = slash + 1;
        }
    }
    const QStringView originalPart = original.sliced(shared);
    const QStringView currentPart = current.sliced(shared);
    // Never fewer bytes than units.
    if (originalPart.size() > MostBytes || currentPart.size() > MostBytes)
        return std::nullopt;
    char* const start = Room(3 * (originalPart.size() + currentPart.size()));
    char* const middle = EncodeWholeUnits(originalPart, start);
    char* const end = EncodeWholeUnits(currentPart, middle);
    if (middle - start > MostBytes || end - middle > MostBytes)
        return std::nullopt;
    const Ref ref{Here(), folder, quint16(middle - start), quint16(end - middle)};
    m_blockUsed += end - start;
    return ref;
}

std::optional<PackedPaths::Ref> PackedPaths::PackAscii(QLatin1StringView original,
                                                       QLatin1StringView current) {
    // Pack's steps on bytes that are their own units: found alike, packed alike.
    const char* const o = original.data();
    const char* const c = current.data();
    const void* const last =
        original.isEmpty() ? nullptr : memrchr(o, '/', size_t(original.size()));
    const qsizetype slash = last ? static_cast<const char*>(last) - o : -1;
    quint32 folder = 0;
    qsizetype shared = 0;
    if (slash >= 0 && current.size() > slash && c[slash] == '/' &&
        std::memcmp(o, c, size_t(slash)) == 0) {
        const QLatin1StringView path = original.first(slash + 1);
        // The folder of the last pair is compared as it is; any other is looked up as text.
        std::optional<quint32> found;
        if (m_lastFolder != 0 && QStringView(m_lastPath) == path)
            found = m_lastFolder;
        else
            found = FolderOf(QString(path));
        if (found) {
            folder = *found;
            shared = slash + 1;
        }
    }
    const qsizetype originalBytes = original.size() - shared;
    const qsizetype currentBytes = current.size() - shared;
    if (originalBytes > MostBytes || currentBytes > MostBytes)
        return std::nullopt;
    char* const start = Room(originalBytes + currentBytes);
    std::memcpy(start, o + shared, size_t(originalBytes));
    std::memcpy(start + originalBytes, c + shared, size_t(currentBytes));
    const Ref ref{Here(), folder, quint16(originalBytes), quint16(currentBytes)};
    m_blockUsed += originalBytes + currentBytes;
    return ref;
}

void PackedPaths::Unpack(const Ref& ref, QString& original, QString& current) const {
    const qsizetype folderUnits = UnitsOf(ref.Folder);
    const char* bytes = At(ref.Where);
    // Pairs are read folder by folder as they were packed: the folder's path is made once and
    // copied for each of its pairs.
    if (ref.Folder != m_unpackedFolder) {
        m_unpackedPath.resize(folderUnits);
        WriteFolder(ref.Folder, reinterpret_cast<char16_t*>(m_unpackedPath.data()));
        m_unpackedFolder = ref.Folder;
    }
    original.resize(folderUnits + ref.OriginalBytes);
    char16_t* const o = reinterpret_cast<char16_t*>(original.data());
    std::copy_n(reinterpret_cast<const char16_t*>(m_unpackedPath.constData()), folderUnits, o);
    original.truncate(DecodeWholeUnits(bytes, ref.OriginalBytes, o + folderUnits) - o);
    current.resize(folderUnits + ref.CurrentBytes);
    char16_t* const c = reinterpret_cast<char16_t*>(current.data());
    std::copy_n(reinterpret_cast<const char16_t*>(original.constData()), folderUnits, c);
    current.truncate(
        DecodeWholeUnits(bytes + ref.OriginalBytes, ref.CurrentBytes, c + folderUnits) - c);
}

PackedPaths::Bytes PackedPaths::BytesOf(const Ref& ref) const {
    const char* bytes = At(ref.Where);
    return Bytes{ref.Folder, bytes, ref.OriginalBytes, bytes + ref.OriginalBytes, ref.CurrentBytes};
}

PackedPaths::FolderBytes PackedPaths::FolderBytesOf(quint32 folder) const {
    const Folder& f = m_folders[folder - 1];
    return FolderBytes{f.Parent, At(f.NameWhere), f.NameBytes};
}
