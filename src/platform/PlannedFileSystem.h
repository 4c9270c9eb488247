#pragma once

#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

#include <map>
#include <memory>

// A planned view of a file system: it reads the real tree through another FileSystem and
// keeps every change in memory, so a whole run can be carried out, collisions and all,
// without touching the disk. Listings behave as the kept listings of the real file system
// do (the same FolderListing with its cursor), so the plan gives the renames that the real
// run then makes. Names compare exactly: on a file system that ignores case, the real run
// may meet collisions the plan does not foresee.
class PlannedFileSystem : public FileSystem {
public:
    explicit PlannedFileSystem(FileSystem& disk);
    ~PlannedFileSystem() override;

    QString StartListing(const QString& folderPath) override;
    QString NextName() override;
    bool SeekPastFolder(const QString& folderPath, int count) override;
    int Attributes(const QString& path) override;
    QString FindPlainFile(const QString& path) override;
    void Rename(const QString& oldPath, const QString& newPath) override;
    void DeleteFile(const QString& path) override;
    QStringList ReadTextLines(const QString& path) override;
    void WriteTextLines(const QString& path, const QStringList& lines) override;
    QString RealPath(const QString& path) override;

    // The text files the plan wrote, by path.
    const std::map<QString, QStringList>& WrittenFiles() const { return m_written; }

private:
    FolderListing& Folder(const QString& folderPath);
    QString DiskPath(const QString& plannedPath) const;
    std::optional<FolderListing::Kind> KindInPlan(const QString& path);
    void MoveKeysUnder(const QString& from, const QString& to);

    FileSystem& m_disk;
    // Listings by folder path (no closing separator), loaded from the disk when first asked.
    std::map<QString, std::unique_ptr<FolderListing>> m_folders;
    // Entries the plan renamed: planned path -> path on disk.
    std::map<QString, QString> m_moved;
    std::map<QString, QStringList> m_written;
    FolderListing* m_cursor = nullptr;
};
