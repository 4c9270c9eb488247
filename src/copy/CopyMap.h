// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <QByteArray>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// What the map knows of one source entry that became an entry on the destination. Paths are
// relative to the source and the destination folders, "/" between their names. The map keeps
// its entries with the destination path in the bytes of the disk (Path = QByteArray) and gives
// them out as text.
template <class Path> struct MapEntryOf {
    bool Folder = false;
    Path Dest;
    // Of a file: its size and modification time (ns) when it was copied, and the time the
    // destination gave its copy. Prev* tell the copy there before an update began (-1: none):
    // a run stopped within an update leaves one or the other there.
    qint64 Size = 0;
    qint64 SourceMtime = 0;
    qint64 DestMtime = 0;
    qint64 PrevSize = -1;
    qint64 PrevDestMtime = -1;
};
using MapEntry = MapEntryOf<QString>;

// The map a copy keeps on its destination, a hidden file in the destination folder: which
// source entry became which destination entry. On disk it is a log of records, one a line,
// each appended and flushed to the device (fdatasync) before the change it tells of is made,
// so that a run stopped in any way loses none; a run starts by writing it afresh, whole.
class CopyMap {
public:
    // Reads the map from destRoot. A missing map is an empty one; a map that cannot be read,
    // is damaged or was written for another source is taken as empty too, with problem telling
    // why (the run then treats every entry on the destination as the user's own). A last line
    // cut short (a run stopped within its write) is left out.
    static CopyMap Load(const QString& destRoot, const QString& source, QString& problem);

    // The entry, or nothing.
    std::optional<MapEntry> Find(const QString& sourceRel) const;
    // The source paths of the entries the map lists directly below the source folder
    // folderRel ("" for the source folder itself), in the map's order.
    std::vector<QString> Children(const QString& folderRel) const;
    // The entries the map lists directly below the source folder folderRel, each with its
    // last name, in the map's order: a folder's entries taken in one go.
    std::vector<std::pair<QString, MapEntry>> ChildEntries(const QString& folderRel) const;
    qsizetype Size() const { return qsizetype(m_entries.size()); }
    // Whether the map in memory differs from the one read (a copy it listed was found gone).
    bool Changed() const { return m_changed; }

    // Changes made while no log is open stay in memory (the planning, a dry run).
    void Set(const QString& sourceRel, const MapEntry& entry);
    void Forget(const QString& sourceRel);
    // Set for each, the records written and flushed together.
    void SetAll(const std::vector<std::pair<QString, MapEntry>>& entries);

    // Opens the map for the records of this run, and makes the staging folder (whose path is
    // given) after it: a map there already is written afresh, whole, through a file in the
    // staging folder renamed over it; a new one is made in its place at once, ahead of every
    // entry the run makes. Every Set and Forget after this is on the device when it returns.
    // Failures are thrown.
    void OpenLog(const QString& staging);
    // Flushes and closes the log.
    void CloseLog();
    ~CopyMap();

    CopyMap(CopyMap&& other) noexcept;
    CopyMap& operator=(CopyMap&&) = delete;
    CopyMap(const CopyMap&) = delete;

    static constexpr QStringView FileName = u".dorvane-map";

private:
    CopyMap(QString destRoot, QString source);
    void Append(const QByteArray& line);

    // An entry as kept: its paths in the bytes of the disk, which take half the room of text
    // (a map of 100,000 entries is mostly its paths).
    using Stored = MapEntryOf<QByteArray>;
    static Stored Keep(const MapEntry& entry);
    static MapEntry Give(const Stored& stored);
    friend bool TakeRecord(QByteArrayView line, std::map<QByteArray, CopyMap::Stored>& map);

    QString m_destRoot;
    QString m_source;
    // By the source path's bytes: the entries below a folder are one run of keys, as in the
    // order of the text.
    std::map<QByteArray, Stored> m_entries;
    int m_log = -1;
    bool m_changed = false;
};
