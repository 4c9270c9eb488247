// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/SettledShortcuts.h"
#include "platform/ListingCache.h"
#include "run/FolderWalk.h"
#include "run/ProposalWorker.h"
#include "run/ProposeName.h"
#include "run/RenameRun.h"
#include "run/RunProgress.h"

#include <algorithm>

SettledShortcuts::SettledShortcuts(const RenameSettings& settings, ListingCacheControl* cache,
                                   ProposalWorker* worker, bool settledFolders)
    : m_settings(settings), m_cache(cache), m_worker(worker), m_foldersOn(settledFolders && cache) {
}

void SettledShortcuts::StartPass(bool first, bool laterPassFollows) {
    m_first = first;
    m_later = laterPassFollows;
    // The first pass renames nearly all that a run renames, most of it to settled names.
    m_settlingOn = m_foldersOn && laterPassFollows && first;
    m_settledLater.clear();
    m_settling.clear();
}

void SettledShortcuts::EndPass(int renameCount, bool cancelled) {
    // A cancelled run has no next pass to spare the work for.
    if (m_worker && m_later && !cancelled)
        m_worker->TakeSettled(m_settledLater);
    // The second pass meets every entry the first one renamed, each most likely settled then:
    // room for all of them at once spares growing the set step by step.
    if (m_first)
        m_settled.reserve(m_settled.size() + renameCount);
    for (QString& name : m_settledLater)
        m_settled.insert(std::move(name));
    for (SettlingFolder& folder : m_settling) {
        if (std::all_of(folder.NewNames.cbegin(), folder.NewNames.cend(),
                        [&](const QString& name) { return m_settled.contains(name); }))
            m_folders.try_emplace(folder.Stamp, std::move(folder.Folder));
    }
    // Given back, not kept for the next pass: the first pass's are by far the largest.
    m_settledLater = {};
    m_settling = {};
}

// The stamp of the listing kept under the folder's path shows whether the folder is still as
// an earlier pass left it; a settled one is walked without a listing started. One kept under
// another path (the folder was renamed since) shows once the listing is started. Every pass
// starts the chosen folder's listing, settled or not: that is where a pass shows on the file
// system.
bool SettledShortcuts::WentThrough(const QString& folderPath, bool listed, RenameRun& run) {
    if (!m_foldersOn)
        return false;
    if (!listed) {
        // Before any folder is settled (the first pass, on a tree renamed throughout) there is
        // nothing to look for.
        m_unlistedStamp = !m_folders.empty() && folderPath != run.RootFolder
                              ? m_cache->ListingStamp(folderPath)
                              : 0;
        return m_unlistedStamp != 0 && GoThrough(m_unlistedStamp, folderPath, run);
    }
    m_listedStamp = m_cache->ListingStamp(folderPath);
    return m_listedStamp != 0 && m_listedStamp != m_unlistedStamp &&
           GoThrough(m_listedStamp, folderPath, run);
}

bool SettledShortcuts::GoThrough(quint64 stamp, const QString& folderPath, RenameRun& run) {
    const auto it = m_folders.find(stamp);
    if (it == m_folders.end() || it->second.PathUnits != folderPath.size())
        return false;
    WalkSettledFolder(folderPath, it->second, run);
    return true;
}

// The walk of a folder settled in an earlier pass, whose kept listing is as it was then: every
// entry would keep its name again with nothing to tell, so only what the walk does around the
// entries is done, in the same order: the stop asked before each, the count after it, and the
// walk of each subfolder.
void SettledShortcuts::WalkSettledFolder(const QString& folderPath, const SettledFolder& folder,
                                         RenameRun& run) {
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
        if (!WalkSubfolder(folderPath, name, run))
            return;
    }
    dealWith(folder.Entries);
}

void SettledShortcuts::EnterFolder() {
    Watch& watch = m_watches.emplace_back();
    watch.Stamp = m_listedStamp;
    watch.Quiet = watch.Stamp != 0;
    watch.Settling = watch.Stamp != 0 && m_settlingOn;
}

void SettledShortcuts::PassedOver() {
    ++m_watches.back().PassedOver;
}

void SettledShortcuts::Subfolder(const QString& name) {
    Watch& watch = m_watches.back();
    if (watch.Quiet)
        watch.Learned.Subfolders.emplace_back(watch.Learned.Entries - 1, name);
}

void SettledShortcuts::FolderDone(const QString& folderPath, bool hadSubfolders, RenameRun& run) {
    Watch& watch = m_watches.back();
    // Settled only if nothing changed the listing while the walk was in the folder.
    if (watch.Quiet && m_cache->ListingStamp(folderPath) == watch.Stamp) {
        watch.Learned.PathUnits = folderPath.size();
        watch.Learned.Subfolders.shrink_to_fit();
        m_folders[watch.Stamp] = std::move(watch.Learned);
        return;
    }
    if (!watch.Quiet && watch.Settling)
        SettleLater(folderPath, hadSubfolders, watch, run);
}

void SettledShortcuts::LeaveFolder() {
    m_watches.pop_back();
}

bool SettledShortcuts::IsSettled(const QString& name) const {
    return m_settled.contains(name);
}

void SettledShortcuts::KeptByRules(const QString& name) {
    m_settled.insert(name);
}

void SettledShortcuts::RenamedByRules(const QString& folderPath, const QString& newName,
                                      std::optional<bool> settled) {
    if (m_later)
        m_watches.back().Note = NoteNewName(newName, folderPath, settled);
}

// An entry that keeps its name is asked what the summary would tell of it in every pass: a
// folder of such entries alone is settled. So is one renamed in a folder that may be settled
// once the pass is done: the next pass would ask the same of its new name, and no sibling can
// be a case twin of it then (one earlier here would be told now, and the names of the folder
// would all be different still).
bool SettledShortcuts::WantsEnd(bool kept) const {
    const Watch& watch = m_watches.back();
    const bool settling =
        watch.Settling && (kept || watch.Note.Where != NewNameNote::Went::Nowhere);
    return (watch.Quiet && kept) || settling;
}

void SettledShortcuts::EntryEnded(bool kept, bool told) {
    using Went = NewNameNote::Went;
    Watch& watch = m_watches.back();
    if (watch.Settling && !kept && watch.Note.Where == Went::Nowhere)
        watch.Settling = false;
    if (watch.Quiet && (!kept || told))
        watch.Quiet = false;
    if (watch.Settling) {
        if (told)
            watch.Settling = false;
        else if (watch.Note.Where == Went::ToHelper)
            watch.NewNames.push_back(std::move(watch.Note.Name));
        else if (watch.Note.Where == Went::ToWalk)
            watch.Unchecked.push_back(std::move(watch.Note.Name));
    }
    if (watch.Quiet)
        ++watch.Learned.Entries;
    watch.Note = NewNameNote();
}

void SettledShortcuts::LeaveOutSettled(QStringList& names) const {
    // A name the run found settled is looked up, not worked out.
    names.removeIf([&](const QString& name) { return m_settled.contains(name); });
}

// Notes newName, the name an entry was just renamed to, for the run's settled names when the
// helper found that the rules leave it as it is. What the helper did not tell (a folder of a
// few names, never offered to it) goes to the helper to work out before the next pass. With
// no helper, in the first pass, it is left to the walk of its folder, which works the folder's
// new names out once it is through it; in a later pass, to the pass that meets the entry.
// Worked out here, between renames, it cost the walk more than either. The kept listing's
// copy of the name is noted, which the later passes hand out anyway.
SettledShortcuts::NewNameNote SettledShortcuts::NoteNewName(const QString& newName,
                                                            const QString& folderPath,
                                                            std::optional<bool> settled) {
    using Went = NewNameNote::Went;
    NewNameNote note;
    if (settled && !*settled)
        return note;
    // Not told: the helper, where there is one, works it out before the next pass; with none,
    // the walk of a folder that may be settled works out its new names once it is through it.
    if (!settled && !m_worker && !m_settlingOn)
        return note;
    QString kept = m_cache ? m_cache->KeptName(folderPath, newName) : newName;
    if (settled) {
        note.Where = Went::ToSettled;
        m_settledLater.push_back(std::move(kept));
    } else if (m_worker) {
        note.Where = Went::ToHelper;
        note.Name = kept;
        m_worker->CheckSettled(std::move(kept));
    } else {
        note.Where = Went::ToWalk;
        note.Name = std::move(kept);
    }
    return note;
}

// With no helper the new names of a folder that may be settled are worked out once the walk
// is through it, one after another, rather than between its renames (where the rules' work
// met a cold cache) or by the next pass: those the rules leave as they are go to the settled
// names, and the folder is settled if they all are.
void SettledShortcuts::CheckNewNames(Watch& watch) {
    for (QString& name : watch.Unchecked) {
        // Not known when the rules fail: the pass that meets the name works it out.
        if (IsSettledName(name, m_settings).value_or(false))
            m_settledLater.push_back(std::move(name));
        else
            watch.Settling = false;
    }
    watch.Unchecked.clear();
}

// At the end of the walk of a folder that may be settled: it goes to the folders settled once
// the pass is done, by what the listing left behind holds. Every entry of that listing is one
// this walk met, or the new name of one, but for the names passed over, which stay: the
// listing's count tells how many entries a walk of it deals with, where this walk met one
// twice when it renamed it to a name sorting further on. The subfolders of a folder that has
// any are taken from that listing too, in its order, which is the order the next walk meets
// them in, whatever order renames made this one meet them in.
void SettledShortcuts::SettleLater(const QString& folderPath, bool hadSubfolders, Watch& watch,
                                   RenameRun& run) {
    CheckNewNames(watch);
    if (!watch.Settling)
        return;
    const quint64 stamp = m_cache->ListingStamp(folderPath);
    const qsizetype count = m_cache->KeptCount(folderPath);
    if (stamp == 0 || count < watch.PassedOver)
        return;
    SettledFolder settled;
    settled.PathUnits = folderPath.size();
    settled.Entries = count - watch.PassedOver;
    if (hadSubfolders) {
        // After each subfolder the walk goes on past the folder that comes next in the
        // listing by count, which is not always the one it walked: where renames moved the
        // folders it may pass over entries it never met, which a walk of the listing would
        // meet. Counted as a walk counts them: the names it passes over are no entries of its.
        qsizetype entries = 0;
        bool everyEntryMet = true;
        const bool kept = m_cache->ForEachKeptEntry(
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
    SettlingFolder& folder = m_settling.emplace_back();
    folder.Stamp = stamp;
    folder.Folder = std::move(settled);
    folder.NewNames = std::move(watch.NewNames);
}
