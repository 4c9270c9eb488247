// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Pairs of paths (a rename's earlier and current path) kept as small as a run of a million
// renames needs them. A rename within one folder, nearly every rename a run makes, is kept as
// that folder (each folder once, however many renames it saw, as its parent folder and its
// name) and the two names as bytes (a current path below the folder keeps all of it past the
// folder); any other pair is kept as its two whole paths in bytes. The bytes are UTF-8 for
// every unit that has a UTF-8 form, and a lone surrogate (such as a name's undecodable byte as
// DecodeName gives it) takes the three bytes of its code as if it were a character, so that
// every text packed comes back unit for unit, whatever it holds.
class PackedPaths {
public:
    // Where a pair stands; 16 bytes. Folder is never NoFolder for a pair that Pack answers:
    // the value is free for the holder of a Ref to mark one that holds something else.
    struct Ref {
        quint64 Where;
        quint32 Folder;
        quint16 OriginalBytes;
        quint16 CurrentBytes;
    };
    static constexpr quint32 NoFolder = 0xFFFFFFFFu;

    PackedPaths();
    PackedPaths(const PackedPaths&) = delete;
    PackedPaths& operator=(const PackedPaths&) = delete;
    PackedPaths(PackedPaths&& other) noexcept;
    PackedPaths& operator=(PackedPaths&& other) noexcept;
    ~PackedPaths();

    // Packs the pair and answers where it stands; nothing, packing nothing, when a path or a
    // name is too long for a Ref to hold (more than 65,535 bytes).
    std::optional<Ref> Pack(QStringView original, QStringView current);
    // Pack for two paths of ASCII bytes alone (each byte its own unit), which need no
    // encoding: the bytes are packed as they are, as Pack packs the same paths as text.
    std::optional<Ref> PackAscii(QLatin1StringView original, QLatin1StringView current);
    // Writes the pair at ref into original and current, reusing the room they have.
    void Unpack(const Ref& ref, QString& original, QString& current) const;

    // The pair at ref as Pack keeps it: its folder and the bytes of the two paths past that
    // folder's path, in the byte form described above (the bytes stay where they are for as
    // long as the pair is kept).
    struct Bytes {
        quint32 Folder;
        const char* Original;
        qsizetype OriginalSize;
        const char* Current;
        qsizetype CurrentSize;
    };
    Bytes BytesOf(const Ref& ref) const;
    // A folder a pair names (not 0, the folder of the top folders and of the pairs kept
    // whole): its parent (0 for a top folder) and the bytes of its name, without its '/', in
    // the same byte form. A folder's whole path is its parent's, its name and a '/'.
    struct FolderBytes {
        quint32 Parent;
        const char* Name;
        qsizetype NameSize;
    };
    FolderBytes FolderBytesOf(quint32 folder) const;

    // Every pair packed is dropped.
    void Clear();

    // The bytes held: the blocks of names, the folders and their index.
    qsizetype HeldBytes() const;

private:
    // A folder's path is its parent's path, its name and a '/'; folder 0, the parent of the
    // top folders and the folder of the pairs kept whole, is "". So each folder takes its
    // name alone, however deep it lies.
    struct Folder {
        quint64 NameWhere;
        quint32 Parent;
        // The units of the folder's whole path, its last '/' among them.
        quint32 Units;
        quint16 NameBytes;
    };

    std::optional<quint32> FolderOf(QStringView folder, int depth = 0);
    std::optional<quint32> NewFolder(QStringView folder, size_t hash, int depth);
    // Writes the path of folder at out, which has room for it.
    void WriteFolder(quint32 folder, char16_t* out) const;
    quint32 UnitsOf(quint32 folder) const { return folder == 0 ? 0 : m_folders[folder - 1].Units; }
    // Packs text at the end of the blocks: where it stands and its bytes, or nothing when it
    // takes more bytes than a Ref holds.
    std::optional<std::pair<quint64, quint16>> PackText(QStringView text);
    char* Room(qsizetype bytes);
    quint64 Here() const;
    const char* At(quint64 where) const;

    // Blocks of bytes, each filled before the next is started, none ever moved: a growing
    // run never copies what it packed, nor holds it twice while growing.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_blockSize = 0;
    qsizetype m_blockUsed = 0;
    qsizetype m_heldBlockBytes = 0;
    // Folder k is m_folders[k - 1]; the index finds a folder by the hash of its path.
    std::vector<Folder> m_folders;
    QHash<size_t, quint32> m_folderIndex;
    // Renames come folder by folder: the folder of the last pair, whose path is here, is
    // tried before the index.
    quint32 m_lastFolder = 0;
    QString m_lastPath;
    // The folder of the last pair unpacked, whose path is here: its next pair copies it.
    // (So reading pairs, const as it is, is for one thread at a time.)
    mutable quint32 m_unpackedFolder = 0;
    mutable QString m_unpackedPath;
};
