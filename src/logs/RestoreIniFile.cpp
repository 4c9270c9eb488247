// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/RestoreIniFile.h"
#include "logs/CurrentPaths.h"
#include "logs/FileCollection.h"
#include "logs/RunFiles.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

#include <utility>
#include <vector>

namespace {

Failure DamagedRestoreFile(const QString& fileName, qsizetype line, const QString& problem) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Damaged restore file \"%1\", line %2: %3")
                       .arg(fileName, QString::number(line), problem));
}

QString UnescapedPath(const QString& field, qsizetype column, const QString& fileName,
                      qsizetype line) {
    qsizetype bad = 0;
    const std::optional<QString> path = UnescapeField(field, &bad);
    if (!path)
        throw DamagedRestoreFile(
            fileName, line,
            QStringLiteral("the backslash at column %1 is not followed by t, r, n or a backslash")
                .arg(column + bad - 1));
    if (path->isEmpty())
        throw DamagedRestoreFile(fileName, line, QStringLiteral("a path is empty"));
    return *path;
}

// A file whose records put two entries under one path at once cannot have been written by a
// run.
void CheckCurrentPathsOnce(const FileCollection& records, const QString& fileName) {
    if (const auto lines = FirstCurrentPathTakenTwice(records))
        throw DamagedRestoreFile(fileName, lines->first,
                                 QStringLiteral("its current path stands on line %1 as well, "
                                                "and no rename between the two frees it")
                                     .arg(lines->second));
}

// The escaped path of the folder of the packed records being written, kept as the chain of
// its folders from the top: the records of a folder stand together, and a folder met after
// its parent, a sibling or a folder inside it escapes its own names only.
class EscapedFolderPath {
public:
    explicit EscapedFolderPath(const FileCollection& files) : m_files(files) {
        m_chain.push_back(Link{0, 0, true});
    }

    // Makes folder's path the one held. Answers false where its bytes are not a line's bytes
    // (see EscapeWholeUnitsAt).
    bool Hold(quint32 folder) {
        if (m_chain.back().Folder == folder)
            return m_chain.back().AsBytes;
        // The folders up to the first one held already (folder 0 always is), then the names
        // below it escaped one by one.
        m_pending.clear();
        for (quint32 f = folder;; f = m_files.FolderBytesOf(f).Parent) {
            const auto held = std::find_if(m_chain.rbegin(), m_chain.rend(),
                                           [f](const Link& link) { return link.Folder == f; });
            if (held != m_chain.rend()) {
                m_chain.erase(held.base(), m_chain.end());
                break;
            }
            m_pending.push_back(f);
        }
        for (auto f = m_pending.rbegin(); f != m_pending.rend(); ++f) {
            const Link& parent = m_chain.back();
            Link link{*f, parent.End, parent.AsBytes};
            if (link.AsBytes) {
                const PackedPaths::FolderBytes name = m_files.FolderBytesOf(*f);
                m_escaped.resize(parent.End + 2 * name.NameSize + 1);
                char* out =
                    EscapeWholeUnitsAt(name.Name, name.NameSize, m_escaped.data() + parent.End);
                if (out) {
                    *out++ = '/';
                    link.End = out - m_escaped.constData();
                } else {
                    link.AsBytes = false;
                }
            }
            m_chain.push_back(link);
        }
        return m_chain.back().AsBytes;
    }

    const char* Bytes() const { return m_escaped.constData(); }
    qsizetype Size() const { return m_chain.back().End; }

private:
    struct Link {
        quint32 Folder;
        // Where the path escaped up to this folder ends in m_escaped.
        qsizetype End;
        bool AsBytes;
    };
    const FileCollection& m_files;
    std::vector<Link> m_chain;
    std::vector<quint32> m_pending;
    QByteArray m_escaped;
};

// A hash of a restore file's lines, each line's bytes as on the disk: what ties the identities
// to the file they were written with (64-bit FNV-1a, a line's end counted as a zero byte).
class LinesHash {
public:
    void Add(const char* bytes, qsizetype size) {
        for (qsizetype i = 0; i < size; ++i)
            m_hash = (m_hash ^ quint8(bytes[i])) * 0x100000001B3ull;
        m_hash *= 0x100000001B3ull;
    }
    QByteArray Hex() const { return QByteArray::number(m_hash, 16).rightJustified(16, '0'); }

private:
    quint64 m_hash = 0xCBF29CE484222325ull;
};

constexpr char kIdentitiesMagic[] = "dorvane-identities";

QString FolderOfFile(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : fileName.left(slash);
}

// What the file beside a restore file tells of one record.
struct RecordFacts {
    EntryIdentity Identity;
    bool MayBeMerged = false;
};

// The facts beside fileName, position by position from 1 (file order), when they belong to the
// file whose lines hash to hash; nothing otherwise.
std::optional<std::vector<RecordFacts>> ReadIdentities(FileSystem& fs, const QString& fileName,
                                                       const QByteArray& hash, qsizetype count) {
    std::vector<RecordFacts> identities;
    identities.reserve(size_t(count));
    bool sound = true;
    bool header = true;
    quint64 folderDevice = 0;
    try {
        fs.ReadTextLineBytes(IdentitiesPathFor(fileName), [&](const QByteArray& line) {
            if (!sound)
                return;
            const QList<QByteArray> fields = line.split('\t');
            if (header) {
                header = false;
                bool ok = false;
                sound = fields.size() == 4 && fields.at(0) == kIdentitiesMagic &&
                        fields.at(1) == "1" && fields.at(2) == hash;
                folderDevice = sound ? fields.at(3).toULongLong(&ok) : 0;
                sound = sound && ok;
                return;
            }
            if (fields.size() == 1 && (fields.at(0) == "-" || fields.at(0) == "?")) {
                identities.push_back({{}, fields.at(0) == "?"});
                return;
            }
            bool devOk = false;
            bool inoOk = false;
            EntryIdentity identity;
            if (fields.size() == 2) {
                identity.Device = fields.at(0).toULongLong(&devOk);
                identity.Inode = fields.at(1).toULongLong(&inoOk);
            }
            sound = devOk && inoOk;
            identities.push_back({identity, false});
        });
    } catch (const Failure&) {
        // None beside the file, or none to be read: the records stand without them.
        return std::nullopt;
    }
    if (!sound || header || qsizetype(identities.size()) != count)
        return std::nullopt;
    // A drive mounted again may have another device number: the inodes alone tell then.
    const quint64 deviceNow = fs.IdentityOf(FolderOfFile(fileName)).Device;
    if (deviceNow != folderDevice) {
        for (RecordFacts& facts : identities)
            facts.Identity.Device = 0;
    }
    return identities;
}

// Writes the identities of renamedFiles' records beside fileName, in its lines' order (the last
// position first). A failure leaves the restore file as written: without identities that
// belong to it, it is read as a restore file of an earlier version is.
void WriteIdentities(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName,
                     const QByteArray& hash) {
    int next = renamedFiles.Count();
    bool header = true;
    const auto line = [&](QByteArray& bytes) {
        if (header) {
            header = false;
            bytes += QByteArray(kIdentitiesMagic) + "\t1\t" + hash + '\t' +
                     QByteArray::number(fs.IdentityOf(FolderOfFile(fileName)).Device);
            return true;
        }
        if (next == 0)
            return false;
        const int position = next--;
        const EntryIdentity identity = renamedFiles.IdentityAt(position);
        if (renamedFiles.MayBeMergedAt(position))
            bytes += '?';
        else if (!identity.Known())
            bytes += '-';
        else
            bytes +=
                QByteArray::number(identity.Device) + '\t' + QByteArray::number(identity.Inode);
        return true;
    };
    const QString path = IdentitiesPathFor(fileName);
    try {
        if (!fs.WriteTextLineBytesFrom(path, line)) {
            fs.WriteTextLinesFrom(path, [&](QString& text) {
                QByteArray bytes;
                if (!line(bytes))
                    return false;
                text = QString::fromLatin1(bytes);
                return true;
            });
        }
    } catch (const Failure&) {
        // The records are safe in the restore file; only the identities' check is lost.
    }
}

} // namespace

QString IdentitiesPathFor(const QString& fileName) {
    return FolderOfFile(fileName) + u'/' + kIdentitiesName.toString();
}

void DeleteRestoreFile(FileSystem& fs, const QString& fileName) {
    fs.DeleteFile(fileName);
    try {
        fs.DeleteFile(IdentitiesPathFor(fileName));
    } catch (const Failure&) {
        // None was written, or it is gone: what it held belongs to no file now.
    }
}

void ReadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    // Every line is checked before the first record is added, so a damaged file adds nothing.
    // The lines come as bytes and each path is made text on its own: a tab is one byte of
    // its own in UTF-8, never part of a longer sequence. The records are kept packed as they
    // are read, so that a long file is never held as text as well as bytes.
    FileCollection records;
    qsizetype line = 0;
    LinesHash hash;
    fs.ReadTextLineBytes(fileName, [&](const QByteArray& text) {
        ++line;
        hash.Add(text.constData(), text.size());
        if (text.isEmpty())
            throw DamagedRestoreFile(fileName, line, QStringLiteral("the line is empty"));
        // Only the first tab separates the two paths; a written path holds none of its own.
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0)
            throw DamagedRestoreFile(
                fileName, line,
                QStringLiteral("the line has no tab between the earlier and the current path"));
        // Nearly every line is ASCII without an escape: its bytes are its paths' units.
        const qsizetype currentSize = text.size() - tab - 1;
        if (tab > 0 && currentSize > 0 && IsAsciiName(text.constData(), text.size()) &&
            !std::memchr(text.constData(), '\\', size_t(text.size()))) {
            records.AppendAscii(QLatin1StringView(text.constData(), tab),
                                QLatin1StringView(text.constData() + tab + 1, currentSize));
            return;
        }
        const QString earlier = DecodeName(QByteArray::fromRawData(text.constData(), tab));
        const QString current =
            DecodeName(QByteArray::fromRawData(text.constData() + tab + 1, currentSize));
        const QString original = UnescapedPath(earlier, 1, fileName, line);
        // Columns count the text's units, as the line reads.
        records.Append(original, UnescapedPath(current, earlier.size() + 2, fileName, line));
    });
    CheckCurrentPathsOnce(records, fileName);
    const std::optional<std::vector<RecordFacts>> facts =
        ReadIdentities(fs, fileName, hash.Hex(), records.Count());
    for (int position = 1; position <= records.Count(); ++position) {
        if (facts) {
            records.SetIdentity(position, (*facts)[size_t(position - 1)].Identity);
            records.SetMayBeMerged(position, (*facts)[size_t(position - 1)].MayBeMerged);
        } else {
            // Written by an earlier version, or changed since by a program that knows nothing
            // of the identities.
            records.SetMayBeMerged(position, true);
        }
    }
    if (renamedFiles.Count() == 0) {
        renamedFiles = std::move(records);
        return;
    }
    // Records held already stand for renames of their own; the file's cannot share their
    // current paths.
    QSet<QString> held;
    for (const OriginalFile& record : renamedFiles.Values())
        held.insert(record.CurrentFileName);
    QString original;
    QString current;
    for (int position = 1; position <= records.Count(); ++position) {
        records.PathsAt(position, original, current);
        if (held.contains(current))
            throw DamagedRestoreFile(fileName, position,
                                     QStringLiteral("its current path is recorded already"));
    }
    for (int position = 1; position <= records.Count(); ++position) {
        records.PathsAt(position, original, current);
        renamedFiles.Append(original, current);
        renamedFiles.CopyFactsFrom(renamedFiles.Count(), records, position);
    }
}

void LoadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    ReadRestoreFile(fs, renamedFiles, fileName);
    FileCollection reversed;
    for (int position = renamedFiles.Count(); position >= 1; --position) {
        reversed.Append(renamedFiles.ValueAt(position));
        reversed.CopyFactsFrom(reversed.Count(), renamedFiles, position);
    }
    renamedFiles = std::move(reversed);
}

bool WriteRestoreFile(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName) {
    if (renamedFiles.Count() == 0)
        return false;
    // Each line is built when the writer asks for it: a run of many renames would otherwise
    // hold every line, and then its bytes, besides the records themselves.
    int next = renamedFiles.Count();
    // A packed record is written from its bytes, which are a line's bytes already but for its
    // escapes: its folder's path (escaped once for the records of one folder, which stand
    // together), then its names. Any other record, and one whose bytes are not those of the
    // disk, is written as its text would be, in the same two texts for every such record.
    QString original;
    QString current;
    QString line;
    EscapedFolderPath folder(renamedFiles);
    auto asText = [&](int position, QByteArray& bytes) {
        renamedFiles.PathsAt(position, original, current);
        line.resize(0);
        AppendEscapedField(line, original);
        line += u'\t';
        AppendEscapedField(line, current);
        // A line that has no bytes is handed over with a NUL, which the writer refuses as it
        // refuses such a line of text.
        if (!AppendEncodedName(bytes, line))
            bytes += '\0';
    };
    auto asBytes = [&](const PackedPaths::Bytes& packed, QByteArray& bytes) {
        if (!folder.Hold(packed.Folder))
            return false;
        const qsizetype start = bytes.size();
        const qsizetype prefix = folder.Size();
        bytes.resize(start + 2 * prefix + 2 * (packed.OriginalSize + packed.CurrentSize) + 1);
        char* out = bytes.data() + start;
        std::memcpy(out, folder.Bytes(), size_t(prefix));
        out = EscapeWholeUnitsAt(packed.Original, packed.OriginalSize, out + prefix);
        if (out) {
            *out++ = '\t';
            std::memcpy(out, folder.Bytes(), size_t(prefix));
            out = EscapeWholeUnitsAt(packed.Current, packed.CurrentSize, out + prefix);
        }
        if (!out) {
            bytes.resize(start);
            return false;
        }
        bytes.resize(out - bytes.constData());
        return true;
    };
    LinesHash hash;
    const bool written = fs.WriteTextLineBytesFrom(fileName, [&](QByteArray& bytes) {
        if (next == 0)
            return false;
        const int position = next--;
        const qsizetype start = bytes.size();
        const std::optional<PackedPaths::Bytes> packed = renamedFiles.PackedAt(position);
        if (!packed || !asBytes(*packed, bytes))
            asText(position, bytes);
        hash.Add(bytes.constData() + start, bytes.size() - start);
        return true;
    });
    if (!written) {
        // A file system that takes lines as text only.
        next = renamedFiles.Count();
        fs.WriteTextLinesFrom(fileName, [&](QString& text) {
            if (next == 0)
                return false;
            renamedFiles.PathsAt(next--, original, current);
            AppendEscapedField(text, original);
            text += u'\t';
            AppendEscapedField(text, current);
            const QByteArray bytes = EncodeName(text);
            hash.Add(bytes.constData(), bytes.size());
            return true;
        });
    }
    WriteIdentities(fs, renamedFiles, fileName, hash.Hex());
    return true;
}
