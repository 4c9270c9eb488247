// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FolderWalk.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "run/ProcessFile.h"
#include "run/ProposalWorker.h"
#include "run/PassShortcuts.h"
#include "run/ProposeName.h"
#include "run/RenameRun.h"
#include "settings/RenameSettings.h"
#include "run/RunProgress.h"

#include <algorithm>

namespace {

// The chosen folder's own restore and error files are the run's bookkeeping, not the user's
// entries: renaming them (the default case rule would make "Restore.ini" of "restore.ini")
// would split the records over two files and break the restore.
bool IsRunFile(const QString& folderPath, const QString& name, const RenameRun& run) {
    // Letter case aside, the names compare unit by unit: a name of another length is none of
    // them, which spares the chosen folder's entries three comparisons each.
    const qsizetype units = name.size();
    return (units == kRestoreFileName.size() || units == kErrorLogName.size() ||
            units == kJournalName.size()) &&
           folderPath == run.RootFolder && IsRunFileName(name);
}

// What file systems and operating systems keep in a tree of their own: found anywhere below
// the chosen folder, they are left alone.
constexpr QStringView kOwnedBySystem[] = {
    u"System Volume Information", // Windows: restore points, the search index
    u"$RECYCLE.BIN",              // Windows' recycle bin
    u"RECYCLER",                  // the recycle bin of older Windows
    u".Spotlight-V100",           // macOS: the search index
    u".fseventsd",                // macOS: the file-system event log
    u".TemporaryItems",           // macOS: temporary files of programs
};
// A desktop's trash on a drive: ".Trash-" and the user's number.
constexpr QStringView kTrashPrefix = u".Trash-";
// Where e2fsck puts what it finds, at the root of an ext2/3/4 file system only.
constexpr QStringView kLostAndFound = u"lost+found";

// The path of the subfolder `name` of folderPath. Made at its size in one go: appended piece by
// piece it grew two blocks and gave one back for every subfolder in every pass.
QString SubfolderPath(const QString& folderPath, const QString& name) {
    QString path(folderPath.size() + name.size() + 1, Qt::Uninitialized);
    QChar* out = std::copy(folderPath.cbegin(), folderPath.cend(), path.data());
    out = std::copy(name.cbegin(), name.cend(), out);
    *out = u'/';
    return path;
}

} // namespace

bool IsLeftAlone(const QString& folderPath, const QString& name, RenameRun& run) {
    if (IsRunFile(folderPath, name, run))
        return true;
    const QChar first = name.isEmpty() ? QChar() : name.front();
    if (first != u'S' && first != u'$' && first != u'R' && first != u'.' && first != u'l')
        return false;
    if (name == kLostAndFound)
        return run.Files.IsMountRoot(folderPath);
    return IsOwnedBySystem(name, false);
}

namespace {

// While the walk is in one folder, the new names worked out ahead are that folder's; the
// outer folder's come back when the walk of this one ends, however it ends.
class FolderAhead {
public:
    FolderAhead(const QString& first, const QString& folderPath, RenameRun& run)
        : m_run(run), m_outer(run.Ahead) {
        run.Ahead = nullptr;
        if (!run.Worker || first.isEmpty())
            return;
        QStringList names = run.Cache ? run.Cache->NamesAhead() : QStringList();
        names.prepend(first);
        // The helper takes no folder of so few names, whatever is left out below: the walk
        // works them out as it meets them, without looking each up in the settled names first.
        if (names.size() < ProposalWorker::kLeastOffered)
            return;
        run.Shortcuts.LeaveOutSettled(names);
        names.removeIf([&](const QString& name) { return IsLeftAlone(folderPath, name, run); });
        if (names.isEmpty())
            return;
        m_folder = run.Worker->Offer(names, run.Shortcuts.ChecksNewNames());
        run.Ahead = m_folder.get();
    }
    ~FolderAhead() {
        if (m_folder)
            m_run.Worker->Leave(*m_folder);
        m_run.Ahead = m_outer;
    }
    FolderAhead(const FolderAhead&) = delete;
    FolderAhead& operator=(const FolderAhead&) = delete;

private:
    RenameRun& m_run;
    FolderProposals* m_outer;
    std::shared_ptr<FolderProposals> m_folder;
};

// Where siblings are compared without regard to case, the names of this folder's entries
// are gathered while the walk is in it; the outer folder's come back when it leaves.
class FolderSiblings {
public:
    explicit FolderSiblings(RenameRun& run) : m_run(run), m_outer(run.Siblings) {
        run.Siblings = run.Settings.CaseInsensitiveNames > 0 ? &m_names : nullptr;
    }
    ~FolderSiblings() { m_run.Siblings = m_outer; }
    FolderSiblings(const FolderSiblings&) = delete;
    FolderSiblings& operator=(const FolderSiblings&) = delete;

private:
    RenameRun& m_run;
    QHash<QString, QString>* m_outer;
    QHash<QString, QString> m_names;
};

// The walk is in one folder at a time; the shortcuts watch it from its listing to the end of
// its walk, however it ends.
class WatchedFolder {
public:
    explicit WatchedFolder(PassShortcuts& shortcuts) : m_shortcuts(shortcuts) {
        m_shortcuts.EnterFolder();
    }
    ~WatchedFolder() { m_shortcuts.LeaveFolder(); }
    WatchedFolder(const WatchedFolder&) = delete;
    WatchedFolder& operator=(const WatchedFolder&) = delete;

private:
    PassShortcuts& m_shortcuts;
};

} // namespace

void ProcessFolder(const QString& folderPath, RenameRun& run) {
    FileSystem& fs = run.Files;
    PassShortcuts& shortcuts = run.Shortcuts;
    if (shortcuts.WentThrough(folderPath, false, run))
        return;
    QString name = fs.StartListing(folderPath);
    if (shortcuts.WentThrough(folderPath, true, run))
        return;
    const WatchedFolder watched(shortcuts);
    int subfolders = 0;
    FolderAhead ahead(name, folderPath, run);
    FolderSiblings siblings(run);
    RunProgress* const progress = run.Progress;
    if (progress)
        progress->SetFolder(folderPath);
    for (; !name.isEmpty(); name = fs.NextName()) {
        if (name == u"." || name == u"..") {
            shortcuts.PassedOver();
            continue;
        }
        if (IsLeftAlone(folderPath, name, run)) {
            shortcuts.PassedOver();
            // A folder passed over still counts for the seeks past the folders walked.
            if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit)
                ++subfolders;
            if (run.LeftAlone && !IsRunFile(folderPath, name, run))
                run.LeftAlone->append(folderPath + name);
            continue;
        }
        if (run.StopRequested && (*run.StopRequested)())
            throw RunStopped{};
        name = ProcessFile(name, folderPath, run);
        // A stop asked for ends the walk here, every rename made so far recorded.
        if (progress && progress->EntryDone())
            return;
        if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit) {
            shortcuts.Subfolder(name);
            if (!WalkSubfolder(folderPath, name, run))
                return;
            ++subfolders;
            SeekSubfolder(folderPath, subfolders, run);
        }
    }
    shortcuts.FolderDone(folderPath, subfolders > 0, run);
}

bool WalkSubfolder(const QString& folderPath, const QString& name, RenameRun& run) {
    ProcessFolder(SubfolderPath(folderPath, name), run);
    RunProgress* const progress = run.Progress;
    if (!progress)
        return true;
    if (progress->Cancelled())
        return false;
    progress->SetFolder(folderPath);
    return true;
}

void SeekSubfolder(const QString& folderPath, int count, RenameRun& run) {
    // A folder that lost subfolders while the walk was inside it (another program at work)
    // leaves the listing exhausted, which ends the walk of this folder.
    run.Files.SeekPastFolder(folderPath, count);
}

bool IsOwnedBySystem(QStringView name, bool atMountRoot) {
    if (atMountRoot && name == kLostAndFound)
        return true;
    if (name.startsWith(kTrashPrefix) && name.size() > kTrashPrefix.size())
        return true;
    return std::find(std::begin(kOwnedBySystem), std::end(kOwnedBySystem), name) !=
           std::end(kOwnedBySystem);
}
