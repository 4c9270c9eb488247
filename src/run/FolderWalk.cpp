// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FolderWalk.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "run/ProcessFile.h"
#include "run/ProposalWorker.h"
#include "run/ProposeName.h"
#include "run/RenameRun.h"
#include "settings/RenameSettings.h"
#include "run/RunProgress.h"

#include <algorithm>
#include <optional>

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

// Whether the walk leaves the entry alone: the run's own files, and what a file system or an
// operating system owns. Most names are none by their length or first unit, without a
// comparison.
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

// The path of the subfolder `name` of folderPath, made at its size in one go: appended piece by
// piece it grew two blocks and gave one back for every subfolder in every pass.
QString SubfolderPath(const QString& folderPath, const QString& name) {
    QString path(folderPath.size() + name.size() + 1, Qt::Uninitialized);
    QChar* out = std::copy(folderPath.cbegin(), folderPath.cend(), path.data());
    out = std::copy(name.cbegin(), name.cend(), out);
    *out = u'/';
    return path;
}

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
        // A name the run found settled is looked up, not worked out.
        if (run.Settled)
            names.removeIf([&](const QString& name) { return run.Settled->contains(name); });
        names.removeIf([&](const QString& name) { return IsLeftAlone(folderPath, name, run); });
        if (names.isEmpty())
            return;
        m_folder = run.Worker->Offer(names, run.SettledLater != nullptr);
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

// The walk of a folder settled in an earlier pass, whose kept listing is as it was then: every
// entry would keep its name again with nothing to tell, so only what the walk does around the
// entries is done, in the same order: the stop asked before each, the count after it, and the
// walk of each subfolder.
void WalkSettledFolder(const QString& folderPath, const SettledFolder& folder, RenameRun& run) {
    RunProgress* const progress = run.Progress;
    if (progress)
        progress->SetFolder(folderPath);
    qsizetype done = 0;
    // Deals with the entries up to `end`; false when a stop was asked for after one of them.
    const auto dealWith = [&](qsizetype end) {
        if (!run.StopRequested && !progress) {
            done = end;
            return true;
        }
        while (done < end) {
            if (run.StopRequested && (*run.StopRequested)())
                throw RunStopped{};
            ++done;
            if (progress && progress->EntryDone())
                return false;
        }
        return true;
    };
    for (const auto& [before, name] : folder.Subfolders) {
        if (!dealWith(before + 1))
            return;
        ProcessFolder(SubfolderPath(folderPath, name), run);
        if (progress) {
            if (progress->Cancelled())
                return;
            progress->SetFolder(folderPath);
        }
    }
    dealWith(folder.Entries);
}

// With no helper the new names of a folder that may be settled are worked out once the walk
// is through it, one after another, rather than between its renames (where the rules' work
// met a cold cache) or by the next pass: those the rules leave as they are go to the settled
// names, and the folder is settled if they all are.
void CheckNewNames(SettlingWatch& settling, RenameRun& run) {
    for (QString& name : settling.Unchecked) {
        // Not known when the rules fail: the pass that meets the name works it out.
        if (IsSettledName(name, run.Settings).value_or(false))
            run.SettledLater->push_back(std::move(name));
        else
            settling.Possible = false;
    }
    settling.Unchecked.clear();
}

// At the end of the walk of a folder that may be settled: it goes to the folders settled once
// the pass is done, by what the listing left behind holds. Every entry of that listing is one
// this walk met, or the new name of one, but for the names passed over, which stay: the
// listing's count tells how many entries a walk of it deals with, where this walk met one
// twice when it renamed it to a name sorting further on. The subfolders of a folder that has
// any are taken from that listing too, in its order, which is the order the next walk meets
// them in, whatever order renames made this one meet them in.
void SettleLater(const QString& folderPath, qsizetype passedOver, bool hadSubfolders,
                 SettlingWatch& settling, RenameRun& run) {
    CheckNewNames(settling, run);
    if (!settling.Possible)
        return;
    const quint64 stamp = run.Cache->ListingStamp(folderPath);
    const qsizetype count = run.Cache->KeptCount(folderPath);
    if (stamp == 0 || count < passedOver)
        return;
    SettledFolder settled;
    settled.PathUnits = folderPath.size();
    settled.Entries = count - passedOver;
    if (hadSubfolders) {
        // After each subfolder the walk goes on past the folder that comes next in the
        // listing by count, which is not always the one it walked: where renames moved the
        // folders it may pass over entries it never met, which a walk of the listing would
        // meet. Counted as a walk counts them: the names it passes over are no entries of its.
        qsizetype entries = 0;
        bool everyEntryMet = true;
        const bool kept = run.Cache->ForEachKeptEntry(
            folderPath, [&](const QString& name, bool isFolder, bool met) {
                if (name == u"." || name == u".." || IsLeftAlone(folderPath, name, run))
                    return;
                everyEntryMet = everyEntryMet && met;
                if (isFolder)
                    settled.Subfolders.emplace_back(entries, name);
                ++entries;
            });
        if (!kept || !everyEntryMet || entries != settled.Entries)
            return;
        settled.Subfolders.shrink_to_fit();
    }
    SettlingFolder& folder = run.Settling->emplace_back();
    folder.Stamp = stamp;
    folder.Folder = std::move(settled);
    folder.NewNames = std::move(settling.NewNames);
}

} // namespace

void ProcessFolder(const QString& folderPath, RenameRun& run) {
    FileSystem& fs = run.Files;
    int subfolders = 0;
    // The stamp of the listing kept under the folder's path shows whether the folder is still
    // as an earlier pass left it; a settled one is walked without a listing started. One kept
    // under another path (the folder was renamed since) shows once the listing is started.
    // Every pass starts the chosen folder's listing, settled or not: that is where a pass
    // shows on the file system.
    const auto walkedSettled = [&](quint64 stamp) {
        const auto it = run.Folders->find(stamp);
        if (it == run.Folders->end() || it->second.PathUnits != folderPath.size())
            return false;
        WalkSettledFolder(folderPath, it->second, run);
        return true;
    };
    // Before any folder is settled (the first pass, on a tree renamed throughout) there is
    // nothing to look for.
    const quint64 keptStamp = run.Folders && !run.Folders->empty() && folderPath != run.RootFolder
                                  ? run.Cache->ListingStamp(folderPath)
                                  : 0;
    if (keptStamp != 0 && walkedSettled(keptStamp))
        return;
    QString name = fs.StartListing(folderPath);
    const quint64 stamp = run.Folders ? run.Cache->ListingStamp(folderPath) : 0;
    if (stamp != 0 && stamp != keptStamp && walkedSettled(stamp))
        return;
    // While every entry keeps its name with nothing to tell, what the walk meets is noted for
    // the next passes.
    bool quiet = stamp != 0;
    SettledFolder learned;
    // Once an entry is renamed the folder may still be settled at the end of the pass, when
    // a later one follows.
    std::optional<SettlingWatch> settling;
    if (stamp != 0 && run.Settling)
        settling.emplace();
    // The names the walk passes over, which a walk by what was learned leaves out too.
    qsizetype passedOver = 0;
    FolderAhead ahead(name, folderPath, run);
    FolderSiblings siblings(run);
    RunProgress* const progress = run.Progress;
    if (progress)
        progress->SetFolder(folderPath);
    for (; !name.isEmpty(); name = fs.NextName()) {
        if (name == u"." || name == u"..") {
            ++passedOver;
            continue;
        }
        if (IsLeftAlone(folderPath, name, run)) {
            ++passedOver;
            // A folder passed over still counts for the seeks past the folders walked.
            if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit)
                ++subfolders;
            if (run.LeftAlone && !IsRunFile(folderPath, name, run))
                run.LeftAlone->append(folderPath + name);
            continue;
        }
        if (run.StopRequested && (*run.StopRequested)())
            throw RunStopped{};
        name = ProcessFile(name, folderPath, run, quiet ? &quiet : nullptr,
                           settling && settling->Possible ? &*settling : nullptr);
        if (quiet)
            ++learned.Entries;
        // A stop asked for ends the walk here, every rename made so far recorded.
        if (progress && progress->EntryDone())
            return;
        if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit) {
            if (quiet)
                learned.Subfolders.emplace_back(learned.Entries - 1, name);
            ProcessFolder(SubfolderPath(folderPath, name), run);
            if (progress) {
                if (progress->Cancelled())
                    return;
                progress->SetFolder(folderPath);
            }
            ++subfolders;
            SeekSubfolder(folderPath, subfolders, run);
        }
    }
    // Settled only if nothing changed the listing while the walk was in the folder.
    if (quiet && run.Cache->ListingStamp(folderPath) == stamp) {
        learned.PathUnits = folderPath.size();
        learned.Subfolders.shrink_to_fit();
        (*run.Folders)[stamp] = std::move(learned);
        return;
    }
    if (!quiet && settling && settling->Possible)
        SettleLater(folderPath, passedOver, subfolders > 0, *settling, run);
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
