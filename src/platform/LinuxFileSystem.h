// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "platform/TargetProbes.h"

#include <memory>

// The file system of the running Linux machine. Names are bytes decoded losslessly
// (platform/NameCodec.h); renames never replace an entry; text files are written atomically.
//
// The folder walk lists a parent again after every subfolder and reads the attributes of
// every entry, three passes per run, so each folder's sorted listing is kept and served again
// while the folder is unchanged (LinuxListingCache): a change made through this object
// updates the kept listing in place, and one made by anyone else is seen through the folder's
// times (dev, inode, modification and change time) when the folder is listed next, unless a
// run is on (TrustKeptListings). ForgetListings() drops all.
class LinuxFileSystem : public FileSystem, public ListingCacheControl {
public:
    LinuxFileSystem();
    ~LinuxFileSystem() override;

    QString StartListing(const QString& folderPath) override;
    QString NextName() override;
    bool SeekPastFolder(const QString& folderPath, int count) override;
    int Attributes(const QString& path) override;
    int EntryAttributes(const QString& folderPath, const QString& name) override;
    QString FindPlainFile(const QString& path) override;
    void Rename(const QString& oldPath, const QString& newPath) override;
    void DeleteFile(const QString& path) override;
    QStringList ReadTextLines(const QString& path) override;
    void ReadTextLineBytes(const QString& path, const LineBytesSink& take) override;
    void WriteTextLines(const QString& path, const QStringList& lines) override;
    void WriteTextLinesFrom(const QString& path, const LineSource& next) override;
    bool WriteTextLineBytesFrom(const QString& path, const LineBytesSource& next) override;
    QString RealPath(const QString& path) override;
    void RenameBeneath(const QString& folder, const QString& oldRelative,
                       const QString& newRelative) override;
    std::unique_ptr<HeldFolder> HoldFolder(const QString& folder) override;
    // RenameBeneath resolves its paths with openat2 where the kernel has it (Linux 5.6 and
    // later) and one component at a time otherwise; tests make it take the second way here.
    static void ResolveByComponents(bool always);
    ListingCacheControl* CacheControl() override { return this; }

    // ListingCacheControl
    QStringList NamesAhead() override;
    void ForgetListings() override;
    void TrustKeptListings(bool trusted) override;
    quint64 ListingStamp(const QString& folderPath) override;
    qsizetype KeptCount(const QString& folderPath) override;
    bool ForEachKeptEntry(const QString& folderPath,
                          const std::function<void(const QString&, bool, bool)>& each) override;
    QString KeptName(const QString& folderPath, const QString& name) override;

    void CheckWritable(const QString& path) override;
    bool KeepsIdentities(const QString& folderPath) override;
    bool IsMountRoot(const QString& folderPath) override;
    EntryIdentity IdentityOf(const QString& path) override;
    bool IgnoresCase(const QString& folderPath) override;

    bool CanHoldRename(const QString& oldPath, const QString& newPath) override;
    void HoldRename(const QString& oldPath, const QString& newPath) override;
    void MakeHeldRenames() override;
    std::vector<std::pair<QString, QString>> TakeUnmadeRenames() override;
    // How many renames are held back at the most: a batch is made once it holds that many.
    static constexpr size_t kMostHeld = 2048;

private:
    CaseProbe m_caseProbe;
    void WriteLines(const QString& path, const LineSource& next);
    // Writes the file from blocks of whole lines, each line with its CR LF: more appends one
    // or more lines to the block it is given and answers false once there are none left.
    void WriteBlocks(const QString& path, const std::function<bool(QByteArray& block)>& more);

    struct Impl;
    std::unique_ptr<Impl> d;
};
