// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/CopyMap.h"
#include "copy/FolderReader.h"
#include "platform/Failure.h"
#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Keeps the record of which source entry became which destination entry, in memory as a map sorted
// by the source path's bytes and on disk as a tab-separated log with a header line. Load replays
// the log through TakeRecord into a fresh map. OpenLog then writes the whole map out again and
// leaves a descriptor open for appending. From then on Set, SetAll and Forget first put their
// record on the device through Append and only then change the memory. Until OpenLog is called the
// same methods change memory alone, and what they changed reaches the disk in OpenLog's rewrite.
constexpr QStringView kHeader = u"dorvane copy map 1";

Failure NamedFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Path = path;
    return failure;
}

void WriteAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take only a part: of 10 bytes it may accept 4, and the loop goes on with the
    // other 6. A call broken off by a signal is simply made again.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw NamedFailure(errno, path);
        }
        data += n;
        left -= n;
    }
}

// Builds one record: the fields escaped, joined by tabs, encoded and ended by a newline, so {"X",
// "a/b"} becomes X, tab, a/b, newline. TakeRecord relies on this form, and on the newline as proof
// that the record was written whole.
QByteArray Line(const QStringList& fields) {
    QString text;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u'\t';
        AppendEscapedField(text, fields[i]);
    }
    QByteArray bytes = EncodeName(text);
    bytes += '\n';
    return bytes;
}

QByteArray EntryLine(const QString& source, const MapEntry& e) {
    // A folder record has 3 fields and a file record 8, and TakeRecord accepts just these counts.
    // Changing the fields or their order here means changing them there too.
    if (e.Folder)
        return Line({QStringLiteral("D"), source, e.Dest});
    return Line({QStringLiteral("F"), source, e.Dest, QString::number(e.Size),
                 QString::number(e.SourceMtime), QString::number(e.DestMtime),
                 QString::number(e.PrevSize), QString::number(e.PrevDestMtime)});
}

} // namespace

// One record read back into map, from its bytes; false when the line is no record.
bool TakeRecord(QByteArrayView line, std::map<QByteArray, CopyMap::Stored>& map) {
    QByteArray fields[8];
    qsizetype count = 0;
    for (qsizetype at = 0;;) {
        const qsizetype tab = line.indexOf('\t', at);
        // Fields are split at the raw tabs before they are unescaped, so a tab that comes out of
        // an escape is part of a name and not a separator. The last field runs to the end of the
        // line.
        const QByteArrayView raw = line.sliced(at, (tab < 0 ? line.size() : tab) - at);
        auto value = UnescapeBytes(raw);
        // With 8 fields already stored, a ninth would run past the array, so the line is refused
        // first.
        if (!value || count == 8)
            return false;
        fields[count++] = std::move(*value);
        if (tab < 0)
            break;
        at = tab + 1;
    }
    // Records are replayed in order, so an "X" takes away what an earlier record of the same
    // source path put in. Erasing a path that is not listed does nothing.
    if (fields[0] == "X" && count == 2) {
        map.erase(fields[1]);
        return true;
    }
    CopyMap::Stored e;
    if (fields[0] == "D" && count == 3) {
        e.Folder = true;
    } else if (fields[0] == "F" && count == 8) {
        bool ok[5] = {};
        e.Size = fields[3].toLongLong(&ok[0]);
        e.SourceMtime = fields[4].toLongLong(&ok[1]);
        e.DestMtime = fields[5].toLongLong(&ok[2]);
        e.PrevSize = fields[6].toLongLong(&ok[3]);
        e.PrevDestMtime = fields[7].toLongLong(&ok[4]);
        // One number that does not parse spoils the whole record; nothing has been put into the
        // map at this point.
        for (bool b : ok)
            if (!b)
                return false;
    } else {
        return false;
    }
    if (fields[2].isEmpty() || fields[1].isEmpty())
        return false;
    e.Dest = std::move(fields[2]);
    // A map written afresh is in the order of its keys: each record goes at the end.
    if (map.empty() || map.rbegin()->first < fields[1])
        map.emplace_hint(map.end(), std::move(fields[1]), std::move(e));
    else
        map[std::move(fields[1])] = std::move(e);
    return true;
}

// Keep and Give fill the struct by position, so their values must stay in the order in which
// MapEntryOf declares its fields.
CopyMap::Stored CopyMap::Keep(const MapEntry& e) {
    return {e.Folder,    EncodeName(e.Dest), e.Size,         e.SourceMtime,
            e.DestMtime, e.PrevSize,         e.PrevDestMtime};
}

MapEntry CopyMap::Give(const Stored& s) {
    return {s.Folder,    DecodeName(s.Dest), s.Size,         s.SourceMtime,
            s.DestMtime, s.PrevSize,         s.PrevDestMtime};
}

CopyMap::CopyMap(QString destRoot, QString source)
    : m_destRoot(std::move(destRoot)), m_source(std::move(source)) {}

CopyMap::CopyMap(CopyMap&& other) noexcept
    : m_destRoot(std::move(other.m_destRoot)), m_source(std::move(other.m_source)),
      m_entries(std::move(other.m_entries)), m_log(other.m_log), m_changed(other.m_changed) {
    // The descriptor now belongs to the new object; without this both destructors would close it.
    other.m_log = -1;
}

CopyMap::~CopyMap() {
    // Closes without a flush or an error report, which is enough since Append has flushed each
    // record. CloseLog is the way to end that reports a failure.
    if (m_log >= 0)
        ::close(m_log);
}

CopyMap CopyMap::Load(const QString& destRoot, const QString& source, QString& problem) {
    CopyMap map(destRoot, source);
    problem.clear();
    const QString path = destRoot + u'/' + FileName.toString();
    QFile file(path);
    if (!file.exists())
        return map;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("the map ") + path + QStringLiteral(" cannot be read: ") +
                  file.errorString();
        return map;
    }
    // Read a block at a time, line by line: the map is never held whole twice over. A last
    // line without its end was being written when a run stopped: it was never taken.
    constexpr qint64 kBlock = 1 << 20;
    // Records gather here and move into the returned map only once the whole file has been read.
    // Each early return below thus gives an empty map with problem set, never half of one.
    std::map<QByteArray, Stored> entries;
    QByteArray bytes;
    qsizetype i = 0;
    for (;;) {
        const QByteArray block = file.read(kBlock);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                problem = QStringLiteral("the map ") + path + QStringLiteral(" cannot be read: ") +
                          file.errorString();
                return map;
            }
            break;
        }
        bytes += block;
        qsizetype at = 0;
        for (qsizetype next; (next = bytes.indexOf('\n', at)) >= 0; ++i) {
            const QByteArrayView lineBytes = QByteArrayView(bytes).sliced(at, next - at);
            at = next + 1;
            if (i == 0) {
                const QString line = DecodeName(lineBytes.toByteArray());
                const auto header = line.split(u'\t');
                const auto written = header.size() == 2 ? UnescapeField(header[1]) : std::nullopt;
                if (header.size() != 2 || header[0] != kHeader || !written) {
                    problem = QStringLiteral("the map ") + path + QStringLiteral(" is damaged");
                    return map;
                }
                // The source must match exactly: the records hold paths relative to it and would
                // tell of other entries under another source.
                if (*written != source) {
                    problem = QStringLiteral("the map ") + path +
                              QStringLiteral(" was written for another source, ") + *written;
                    return map;
                }
                continue;
            }
            if (!TakeRecord(lineBytes, entries)) {
                problem = QStringLiteral("the map ") + path +
                          QStringLiteral(" is damaged at line ") + QString::number(i + 1);
                return map;
            }
        }
        // What is left after the last newline is the start of a line that the next block finishes.
        // At the end of the file such a rest is never parsed.
        bytes.remove(0, at);
    }
    map.m_entries = std::move(entries);
    return map;
}

std::optional<MapEntry> CopyMap::Find(const QString& sourceRel) const {
    const auto it = m_entries.find(EncodeName(sourceRel));
    if (it == m_entries.end())
        return std::nullopt;
    return Give(it->second);
}

namespace {

// Calls each(key, entry) for the entries of map directly below the folder whose key is
// folder ("" for the top).
template <typename Map, typename Each>
void ForEachChild(const Map& map, const QByteArray& folder, Each each) {
    const QByteArray prefix = folder.isEmpty() ? QByteArray() : folder + '/';
    // Starting at the prefix finds the folder's run of keys without a scan from the top. For
    // folder "a" with keys "a/b", "a/b/c", "a/b/d" and "a/e", it calls each for "a/b", meets
    // "a/b/c", jumps to the first key not below "a/b0" and lands on "a/e". The callback must not
    // change the map, since the iterator is still in use.
    for (auto it = map.lower_bound(prefix); it != map.end() && it->first.startsWith(prefix);) {
        const QByteArrayView rest = QByteArrayView(it->first).sliced(prefix.size());
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0) {
            each(it->first, rest, it->second);
            ++it;
            continue;
        }
        // Past the entries below that child at once: they sort between "child/" and "child0",
        // '0' coming right after '/'.
        it = map.lower_bound(QByteArray(prefix).append(rest.first(slash)).append('0'));
    }
}

} // namespace

std::vector<QString> CopyMap::Children(const QString& folderRel) const {
    std::vector<QString> out;
    ForEachChild(m_entries, EncodeName(folderRel),
                 [&](const QByteArray& key, QByteArrayView, const Stored&) {
                     // Gives out copies of the full paths, so a caller may Forget entries while
                     // going through the result.
                     out.push_back(DecodeName(key));
                 });
    return out;
}

std::vector<std::pair<QString, MapEntry>> CopyMap::ChildEntries(const QString& folderRel) const {
    std::vector<std::pair<QString, MapEntry>> out;
    ForEachChild(m_entries, EncodeName(folderRel),
                 [&](const QByteArray&, QByteArrayView name, const Stored& entry) {
                     out.emplace_back(DecodeName(name.toByteArray()), Give(entry));
                 });
    return out;
}

void CopyMap::Set(const QString& sourceRel, const MapEntry& entry) {
    // The record goes first: if Append throws, the memory still agrees with what is on the disk.
    if (m_log >= 0)
        Append(EntryLine(sourceRel, entry));
    m_entries[EncodeName(sourceRel)] = Keep(entry);
    m_changed = true;
}

void CopyMap::SetAll(const std::vector<std::pair<QString, MapEntry>>& entries) {
    if (m_log >= 0) {
        QByteArray lines;
        // One Append for all the lines means one flush instead of one for each entry. A failure
        // takes all of them back and leaves the memory untouched.
        for (const auto& [source, entry] : entries)
            lines += EntryLine(source, entry);
        Append(lines);
    }
    for (const auto& [source, entry] : entries)
        m_entries[EncodeName(source)] = Keep(entry);
    m_changed = m_changed || !entries.empty();
}

void CopyMap::Forget(const QString& sourceRel) {
    const auto it = m_entries.find(EncodeName(sourceRel));
    // An unlisted path writes no record and does not count as a change.
    if (it == m_entries.end())
        return;
    if (m_log >= 0)
        Append(Line({QStringLiteral("X"), sourceRel}));
    m_entries.erase(it);
    m_changed = true;
}

// A record that cannot be written whole (a full device) is taken back, so that a record after
// it never follows a part of one.
void CopyMap::Append(const QByteArray& line) {
    const QString path = m_destRoot + u'/' + FileName.toString();
    // The length before the write is the point to cut back to. The log is opened with O_APPEND, so
    // writes land at the end in any case.
    const off_t before = ::lseek(m_log, 0, SEEK_END);
    try {
        WriteAll(m_log, line, path);
        if (::fdatasync(m_log) != 0)
            throw NamedFailure(errno, path);
    } catch (...) {
        if (before >= 0 && ::ftruncate(m_log, before) == 0)
            ::fdatasync(m_log);
        // The failure still reaches Set, SetAll or Forget, which then leave their entry in memory
        // as it was.
        throw;
    }
}

namespace {

void MakeFolder(const QString& path) {
    // A folder left by an earlier run is accepted. Only the last part of the path is made, so its
    // parent must exist.
    if (::mkdir(DiskBytes(path).constData(), 0755) != 0 && errno != EEXIST)
        throw NamedFailure(errno, path);
}

// Flushing a file does not by itself make its name lasting; the folder that holds the name has to
// be flushed too, after a file is made or renamed in it.
void SyncFolder(const QString& path) {
    const int folder = ::open(DiskBytes(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

void CopyMap::OpenLog(const QString& staging) {
    const QString path = m_destRoot + u'/' + FileName.toString();
    const QByteArray pathBytes = DiskBytes(path);
    // Built from the entries in memory, so changes made since Load are included, and records that
    // were replaced or forgotten are gone from the new file.
    QByteArray whole = Line({kHeader.toString(), m_source});
    for (const auto& [source, entry] : m_entries)
        whole += EntryLine(DecodeName(source), Give(entry));

    // O_EXCL tells the two cases apart in one step: either the map is new and written in place, or
    // EEXIST leads to the rewrite below, which does not touch the old map until the new one is
    // complete.
    m_log = ::open(pathBytes.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_log >= 0) {
        WriteAll(m_log, whole, path);
        if (::fsync(m_log) != 0)
            throw NamedFailure(errno, path);
        MakeFolder(staging);
        SyncFolder(m_destRoot);
        return;
    }
    if (errno != EEXIST)
        throw NamedFailure(errno, path);

    MakeFolder(staging);
    // rename() works only within one file system, so the staging folder has to be on the same one
    // as the map. O_TRUNC below clears a file that a stopped run left under this name.
    const QString temporary = staging + QStringLiteral("/map");
    const QByteArray tempBytes = DiskBytes(temporary);
    const int fd = ::open(tempBytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw NamedFailure(errno, temporary);
    try {
        WriteAll(fd, whole, temporary);
        // The content must be on the device before the rename, or a power loss could leave the
        // map's name on an incomplete file.
        if (::fsync(fd) != 0)
            throw NamedFailure(errno, temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(tempBytes.constData());
        throw;
    }
    ::close(fd);
    // The map is Dorvane's own file: the fresh one takes its place.
    if (::rename(tempBytes.constData(), pathBytes.constData()) != 0) {
        // unlink() may change errno, so the reason for the failed rename is kept first.
        const int err = errno;
        ::unlink(tempBytes.constData());
        throw NamedFailure(err, path);
    }
    SyncFolder(m_destRoot);
    // Reopened under its final name and for appending, as the descriptor used for writing it was
    // closed before the rename.
    m_log = ::open(pathBytes.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_log < 0)
        throw NamedFailure(errno, path);
}

void CopyMap::CloseLog() {
    if (m_log < 0)
        return;
    const int fd = m_log;
    // Cleared before anything can throw, so that the destructor does not close the same descriptor
    // again.
    m_log = -1;
    const int synced = ::fdatasync(fd);
    // Taken before close(), which may set errno itself.
    const int err = errno;
    ::close(fd);
    if (synced != 0)
        throw NamedFailure(err, m_destRoot + u'/' + FileName.toString());
}
