// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

#include <QByteArray>

#include <map>
#include <memory>

// A planned view of a file system: it reads the real tree through another FileSystem and
// keeps every change in memory, so a whole run can be carried out, collisions and all,
// without touching the disk. Listings behave as the kept listings of the real file system
// do (the same FolderListing with its cursor), so the plan gives the renames that the real
// run then makes; every query (attributes, real paths, text files) answers as the disk would
// after the planned changes. In a folder whose file system ignores case the plan compares
// names as that file system does, so it foresees collisions that differ only in case.
//
// A rename costs time in proportion to what the plan holds below the renamed entry: the
// plan's maps are ordered by path, so everything below a folder is one run of keys.
class PlannedFileSystem : public FileSystem {
public:
    // Whether the text files the plan writes are kept, to be read back and told by
    // WrittenFiles. A plan asked only where its entries went does without them: one not kept
    // reads back as an empty file. Its restore file is the largest thing a plan holds.
    enum class WrittenText { Kept, Dropped };

    explicit PlannedFileSystem(FileSystem& disk, WrittenText written = WrittenText::Kept);
    ~PlannedFileSystem() override;

    QString StartListing(const QString& folderPath) override;
    QString NextName() override;
    bool SeekPastFolder(const QString& folderPath, int count) override;
    int Attributes(const QString& path) override;
    bool IsMountRoot(const QString& folderPath) override;
    bool KeepsIdentities(const QString& folderPath) override;
    EntryIdentity IdentityOf(const QString& path) override;
    QString FindPlainFile(const QString& path) override;
    void Rename(const QString& oldPath, const QString& newPath) override;
    void DeleteFile(const QString& path) override;
    QStringList ReadTextLines(const QString& path) override;
    void WriteTextLines(const QString& path, const QStringList& lines) override;
    void WriteTextLinesFrom(const QString& path, const LineSource& next) override;
    QString RealPath(const QString& path) override;
    void CheckWritable(const QString& path) override;
    bool IgnoresCase(const QString& folderPath) override;

    // Where the entry at diskPath (Normal() spelling) stands after the planned changes.
    QString PlannedPathOf(const QString& diskPath) const { return PlannedPath(diskPath); }

    // Calls each(diskPath, plannedPath) for every entry the plan moved, by its path on disk
    // (Normal() spelling), both as their bytes on disk, in the order of those bytes, and
    // empties the plan as it goes: what a caller done with the plan takes from it without
    // holding both at once.
    template <typename F> void TakeMoves(F each) {
        m_cursor = nullptr;
        m_folders.clear();
        m_moved.clear();
        m_written.clear();
        while (!m_plannedOf.empty()) {
            const auto node = m_plannedOf.extract(m_plannedOf.begin());
            each(node.key(), node.mapped());
        }
    }

    // The text files the plan wrote, by path.
    const std::map<QString, QStringList>& WrittenFiles() const { return m_written; }

private:
    // A folder's listing, and whether its file system ignores case (asked once, when the
    // folder is first loaded).
    struct PlannedFolder : FolderListing {
        bool IgnoresCase = false;
    };

    PlannedFolder& Folder(const QString& folderPath);
    QString DiskPath(const QString& plannedPath) const;
    QString PlannedPath(const QString& diskPath) const;
    std::optional<FolderListing::Kind> KindInPlan(const QString& path);
    bool Taken(const QString& to, const QString& from);
    bool GoneInPlan(const QString& path);
    void MoveKeysUnder(const QString& from, const QString& to);

    void Written(const QString& path, QStringList lines);

    FileSystem& m_disk;
    WrittenText m_keepText;
    // Listings by folder path (no closing separator), loaded from the disk when first asked.
    std::map<QString, std::unique_ptr<PlannedFolder>> m_folders;
    // Entries the plan renamed: planned path -> path on disk, and the other way round. The
    // paths are kept as their bytes on disk, half the room of text: a run over a large tree
    // renames most of its entries, and these were most of what its plan held.
    std::map<QByteArray, QByteArray> m_moved;
    std::map<QByteArray, QByteArray> m_plannedOf;
    std::map<QString, QStringList> m_written;
    FolderListing* m_cursor = nullptr;
};
