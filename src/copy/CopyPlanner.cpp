// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/CopyPlanner.h"
#include "copy/CopyOptions.h"
#include "copy/FileCopier.h"
#include "copy/FolderPrefetch.h"
#include "copy/FolderReader.h"
#include "copy/NaturalOrder.h"
#include "platform/Failure.h"
#include "platform/Paths.h"
#include "platform/UnitCase.h"
#include "run/ProposeName.h"
#include "run/TargetRules.h"
#include "settings/RenameSettings.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace {

using Kind = DiskEntry::Kind;
using Act = PlanItem::Act;

// The destination keeps times to its own resolution (two seconds on FAT): a copy whose time
// is within that of the one recorded is the copy the run made.
constexpr qint64 kTimeSlack = 2000000000LL;

bool SameCopy(const DiskEntry& there, qint64 size, qint64 mtime) {
    // A size of -1 marks "no earlier copy" in the Prev fields and never matches. Sizes must be
    // equal, while times may differ by up to and including two seconds: a recorded 10.0 s matches
    // 11.9 s on the disk but not 12.1 s.
    return size >= 0 && there.Size == size && std::llabs(there.Mtime - mtime) <= kTimeSlack;
}

QString Parent(const QString& rel) {
    // "a/b/c" gives "a/b", and a name without a slash gives "", the top folder. LastName is the
    // other half: there a missing slash gives -1 + 1 = 0, and so the whole name.
    const qsizetype slash = rel.lastIndexOf(u'/');
    return slash < 0 ? QString() : rel.left(slash);
}

QString LastName(const QString& rel) {
    return rel.mid(rel.lastIndexOf(u'/') + 1);
}

// Puts the items in the order of their names on the destination, each name found once.
void SortByName(std::vector<PlanItem>& items) {
    // Sorts light pairs of name and index instead of whole items. The views point into the items'
    // own strings, so the items may be moved only after the sort is done.
    std::vector<std::pair<QStringView, size_t>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order.emplace_back(QStringView(items[i].DestName), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    std::vector<PlanItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [name, i] : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

QString Full(const QString& root, const QString& rel) {
    return rel.isEmpty() ? root : root + u'/' + rel;
}

} // namespace

// Made to its size: the map keeps one for every entry it lists.
QString JoinRel(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    QString rel;
    rel.reserve(folder.size() + 1 + name.size());
    rel.append(folder).append(u'/').append(name);
    return rel;
}

// The names a destination folder holds, and those the plan gives out in it.
struct CopyPlanner::Names {
    // There goes by the exact name and Taken by Key(). On a destination that ignores case a new
    // "A" thus collides with "a" in Taken, while a mapped copy is found only under the spelling
    // the map holds.
    QHash<QString, DiskEntry> There;
    QSet<QString> Taken;
};

CopyPlanner::CopyPlanner(const RenameSettings& settings, const CopyOptions& options,
                         const QString& source, const QString& dest, bool destIgnoresCase,
                         std::function<QString(const QString&)> fittedName, CopyMap& map)
    : m_settings(settings), m_options(options), m_source(source), m_dest(dest),
      m_ignoresCase(destIgnoresCase), m_fittedName(std::move(fittedName)), m_map(map) {}

// The form in which names are compared for collisions. Where case counts it is the name itself;
// elsewhere each UTF-16 unit goes through UpperUnit, so names that differ in case alone meet. It
// is for comparing only and is never given out as a name.
QString CopyPlanner::Key(const QString& name) const {
    if (!m_ignoresCase)
        return name;
    QString key = name;
    for (QChar& c : key)
        c = UpperUnit(c);
    return key;
}

void CopyPlanner::ForgetUnder(const QString& sourceRel) {
    // Goes down before it drops the entry itself, so no record of something below outlives its
    // folder. Children returns a list of its own, which makes it possible to erase from the map
    // within the loop.
    for (const QString& child : m_map.Children(sourceRel))
        ForgetUnder(child);
    m_map.Forget(sourceRel);
}

CopyPlan CopyPlanner::Make() {
    CopyPlan plan;
    plan.Folders.push_back({});
    DiskEntry root;
    // A failed Stat leaves the time at 0 and does not end the plan here; PlanFolder throws if the
    // source folder itself cannot be read.
    if (FolderReader::Stat(m_source, root))
        plan.Folders[0].SourceMtime = root.Mtime;
    // Both trees are read ahead, folder by folder, a few folders at a time.
    FolderPrefetch prefetch(FolderPrefetch::DefaultThreads());
    // The reader lives only as long as this call, and PlanFolder takes its listings through this
    // pointer, so planning a folder works only from within Make.
    m_prefetch = &prefetch;
    PlanFolder(plan, 0, true, false);
    m_prefetch = nullptr;
    return plan;
}

// A free name for a new entry of destRel: the fitted one, or else the candidates the rename
// run tries after a collision, in its order; "" when every one is taken or refused.
QString CopyPlanner::FreeName(const QString& sourceName, const QString& fitted, bool folder,
                              const QString& destRel, Names& names) const {
    const int maxPath = m_settings.MaxPathLength;
    const auto fits = [&](const QString& name) {
        // The limit counts the path relative to the destination folder, with its slash: destRel
        // "ab/cd" and a name of 10 units make 5 + 1 + 10 = 16. A limit of 0 or less means none.
        return maxPath <= 0 ||
               (destRel.isEmpty() ? 0 : destRel.size() + 1) + name.size() <= maxPath;
    };
    if (!names.Taken.contains(Key(fitted)))
        return fitted;
    const EntryKind kind = folder ? EntryKind::Folder : EntryKind::File;
    const NameProposal proposal = ProposeName(sourceName, m_settings, kind);
    const TargetRules rules = TargetRulesOf(m_settings);
    const qsizetype attempts = CollisionAttempts(proposal);
    for (qsizetype attempt = 1; attempt <= attempts; ++attempt) {
        const QString w = CollisionCandidate(proposal, attempt);
        // A candidate has to pass the same hurdles as any new name, and a refused one only moves
        // on to the next attempt. A taken name is never given out, whether the destination holds
        // it or this plan does.
        if (w.isEmpty() || !IsUsableName(w, sourceName) || !IsValidForTarget(w, rules) ||
            !fits(w) || names.Taken.contains(Key(w)))
            continue;
        return w;
    }
    return {};
}

// Plans one folder by setting three lists against each other: what the source holds, what the
// destination holds and what the map lists. Source entries with a copy still in place become Keep,
// Update or EnterFolder, the others get a free name and become Copy or MakeFolder, and listed
// entries no longer met in the source are forgotten or deleted. The folders found on the way are
// planned last, by recursion. The folder is passed as an index because plan.Folders grows
// meanwhile and references into it would not last.
void CopyPlanner::PlanFolder(CopyPlan& plan, int index, bool destExists, bool deleting) {
    const QString sourceRel = plan.Folders[size_t(index)].SourceRel;
    const QString destRel = plan.Folders[size_t(index)].DestRel;
    const QString sourcePath = Full(m_source, sourceRel);
    const QString destPath = Full(m_dest, destRel);

    Names dest;
    // A folder that is yet to be made has no listing to take, so its names start out free.
    if (destExists) {
        for (DiskEntry& entry : m_prefetch->Take(destPath)) {
            // Dorvane's own files, in the destination folder itself.
            if (index == 0 &&
                (entry.Name == CopyMap::FileName || entry.Name == FileCopier::StagingName)) {
                if (entry.Name == FileCopier::StagingName && entry.Type == Kind::Folder)
                    for (const DiskEntry& left : FolderReader::Read(destPath + u'/' + entry.Name))
                        plan.Leftovers << destPath + u'/' + entry.Name + u'/' + left.Name;
                continue;
            }
            // Everything found there blocks its name, the user's own files included, so that a new
            // entry is never planned on top of one.
            dest.Taken.insert(Key(entry.Name));
            dest.There.insert(entry.Name, std::move(entry));
        }
    }

    std::vector<DiskEntry> sources;
    // Below a folder being deleted the source list stays empty. Each listed entry then counts as
    // unmet and falls to the loop for copies whose source is gone.
    if (!deleting) {
        try {
            sources = m_prefetch->Take(sourcePath);
        } catch (const Failure& failure) {
            // Without the source folder itself there is nothing to plan. For a folder further
            // down, returning here also passes by the deletions: a folder that cannot be read must
            // not look like an empty one, or --delete would remove its copies.
            if (index == 0)
                throw;
            plan.LeftOut.Unreadable.push_back({sourcePath, failure.Text});
            return;
        }
    }
    // New entries are named in the order of their fitted names, which is the order they
    // are made in, so that the first of two twins keeps the fitted name.
    struct New {
        DiskEntry Entry;
        QString Fitted;
    };
    std::vector<New> fresh;
    // What the map lists in the folder, by name; each one met in the source is marked.
    std::vector<std::pair<QString, MapEntry>> listed = m_map.ChildEntries(sourceRel);
    std::vector<bool> met(listed.size());
    QHash<QString, size_t> listedByName;
    listedByName.reserve(qsizetype(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i)
        listedByName.insert(listed[i].first, i);
    std::vector<PlanItem> items;
    // Each folder to plan next: its index, whether it is new, whether it is being deleted.
    struct Child {
        int Index;
        bool Made;
        bool Deleting;
    };
    std::vector<Child> children;
    const auto addFolder = [&](const QString& srcRel, const QString& dstRel, qint64 mtime) {
        // May move all of plan.Folders in memory; hence the fresh lookup by index wherever this
        // folder's plan is changed.
        plan.Folders.push_back({srcRel, dstRel, mtime, {}});
        return int(plan.Folders.size() - 1);
    };

    for (DiskEntry& entry : sources) {
        // Entries passed over here and in the next two checks are not marked as met. If the map
        // lists one, say a file since replaced by a link, its copy is treated as one whose source
        // is gone.
        if (Paths::IsHiddenName(entry.Name)) {
            ++plan.LeftOut.Hidden;
            continue;
        }
        if (entry.Type == Kind::Link) {
            ++plan.LeftOut.Links;
            continue;
        }
        if (entry.Type == Kind::Special) {
            ++plan.LeftOut.Specials;
            continue;
        }
        const bool folder = entry.Type == Kind::Folder;
        const MapEntry* mapped = nullptr;
        if (const auto at = listedByName.constFind(entry.Name); at != listedByName.cend()) {
            mapped = &listed[*at].second;
            met[*at] = true;
        }
        const DiskEntry* there = nullptr;
        // The map's word counts only if the entry is still of the same kind, its copy belongs in
        // this very folder and something of that kind is there under the name. Otherwise there
        // stays null and the entry is handled as new.
        if (mapped && mapped->Folder == folder && Parent(mapped->Dest) == destRel) {
            const auto it = dest.There.constFind(LastName(mapped->Dest));
            if (it != dest.There.cend() && (it->Type == Kind::Folder) == folder)
                there = &*it;
        }
        if (!there) {
            // The old records go with everything below them, so that a folder made anew does not
            // meet entries that point to its former place.
            if (mapped)
                ForgetUnder(JoinRel(sourceRel, entry.Name));
            if (!folder && m_options.MaxFileSize > 0 && entry.Size > m_options.MaxFileSize) {
                plan.LeftOut.TooLarge << sourcePath + u'/' + entry.Name;
                continue;
            }
            // Worked out before the next line moves the entry, and its name with it, into fresh.
            const QString fitted = m_fittedName(sourcePath + u'/' + entry.Name);
            fresh.push_back({std::move(entry), fitted});
            continue;
        }
        PlanItem item;
        item.DestName = LastName(mapped->Dest);
        item.Size = entry.Size;
        item.Mtime = entry.Mtime;
        item.Before = *mapped;
        if (folder) {
            item.Do = Act::EnterFolder;
            // The folder's time is compared with the source's directly, with the same two seconds
            // of slack, and not with a time from the map.
            item.TimeOff = std::llabs(there->Mtime - entry.Mtime) > kTimeSlack;
        } else if (SameCopy(*there, mapped->Size, mapped->DestMtime)) {
            // The source is compared exactly, without slack, so a time that went backwards or
            // moved by one nanosecond makes an update too.
            const bool same = entry.Size == mapped->Size && entry.Mtime == mapped->SourceMtime;
            item.Do = same ? Act::Keep : Act::Update;
        } else if (SameCopy(*there, mapped->PrevSize, mapped->PrevDestMtime)) {
            // An update that was stopped before the new copy took the old one's place.
            item.Do = Act::Update;
            // Before must describe the copy that is really there, which here is the old one and
            // not the one the map expected after the update.
            item.Before.Size = mapped->PrevSize;
            item.Before.DestMtime = mapped->PrevDestMtime;
        } else {
            // The file matches neither recorded copy, so somebody else wrote it. It is already
            // marked as met, so the deletions below do not touch it either, and its map entry
            // stays.
            plan.LeftOut.InTheWay.push_back(
                {destPath + u'/' + there->Name,
                 QStringLiteral("changed on the destination since it was "
                                "copied; left as it is")});
            continue;
        }
        // The item is dropped and only counted, which keeps the plan of a large, mostly unchanged
        // tree small.
        if (item.Do == Act::Keep && !m_listKept) {
            ++plan.Folders[size_t(index)].Kept;
            continue;
        }
        if (folder) {
            item.Folder = addFolder(JoinRel(sourceRel, entry.Name), mapped->Dest, entry.Mtime);
            children.push_back({item.Folder, false, false});
        }
        // A file that has grown past the limit is not updated. It gets no item, so its older copy
        // and its map entry stay as they are.
        if (!folder && item.Do == Act::Update && m_options.MaxFileSize > 0 &&
            entry.Size > m_options.MaxFileSize) {
            plan.LeftOut.TooLarge << sourcePath + u'/' + entry.Name;
            continue;
        }
        // Moved last, as the paths built above still need the name.
        item.SourceName = std::move(entry.Name);
        items.push_back(std::move(item));
    }

    std::sort(fresh.begin(), fresh.end(),
              [](const New& a, const New& b) { return NaturalLess(a.Fitted, b.Fitted); });
    // The fitted names that are free go first, so that a collision's candidate never takes
    // the fitted name of another new entry.
    std::vector<QString> given(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        const QString key = Key(fresh[i].Fitted);
        // If two new entries are both fitted to "x", the first in order takes it here and the
        // second waits for the next loop. Names already on the destination are in Taken and send
        // an entry there as well.
        if (!dest.Taken.contains(key)) {
            given[i] = fresh[i].Fitted;
            dest.Taken.insert(key);
        }
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        New& n = fresh[i];
        const bool folder = n.Entry.Type == Kind::Folder;
        if (given[i].isEmpty()) {
            // Runs once all free fitted names are given out. An empty result means that no
            // candidate would do, and the entry is reported instead of copied.
            given[i] = FreeName(n.Entry.Name, n.Fitted, folder, destRel, dest);
            if (given[i].isEmpty()) {
                plan.LeftOut.InTheWay.push_back(
                    {sourcePath + u'/' + n.Entry.Name, QStringLiteral("no free name for it on the "
                                                                      "destination; not copied")});
                continue;
            }
            // Added at once, so that the next entry to need a candidate cannot get the same one.
            dest.Taken.insert(Key(given[i]));
        }
        PlanItem item;
        item.SourceName = n.Entry.Name;
        item.DestName = given[i];
        item.Size = n.Entry.Size;
        item.Mtime = n.Entry.Mtime;
        if (folder) {
            item.Do = Act::MakeFolder;
            item.Folder = addFolder(JoinRel(sourceRel, item.SourceName),
                                    JoinRel(destRel, item.DestName), n.Entry.Mtime);
            // Marked as made, so the recursion looks for no listing on the destination.
            children.push_back({item.Folder, true, false});
        } else {
            item.Do = Act::Copy;
        }
        items.push_back(std::move(item));
    }

    // Copies whose source is gone: removed first, with --delete, so their room is free.
    std::vector<PlanItem> gone;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (met[i])
            continue;
        const QString rel = JoinRel(sourceRel, listed[i].first);
        const MapEntry& mapped = listed[i].second;
        const auto it = Parent(mapped.Dest) == destRel ? dest.There.constFind(LastName(mapped.Dest))
                                                       : dest.There.cend();
        // The copy is missing or is now of another kind, so the record tells of nothing the run
        // made. It is forgotten even without --delete.
        if (it == dest.There.cend() || (it->Type == Kind::Folder) != mapped.Folder) {
            ForgetUnder(rel);
            continue;
        }
        // The entry stays in the map, so a later run with --delete can still find and remove the
        // copy.
        if (!m_options.Delete)
            continue;
        PlanItem item;
        item.SourceName = listed[i].first;
        item.DestName = LastName(mapped.Dest);
        item.Before = mapped;
        if (mapped.Folder) {
            item.Do = Act::DeleteFolder;
            // The time is 0 because there is no source folder left to take one from.
            item.Folder = addFolder(rel, mapped.Dest, 0);
            children.push_back({item.Folder, false, true});
            gone.push_back(std::move(item));
        } else if (SameCopy(*it, mapped.Size, mapped.DestMtime) ||
                   SameCopy(*it, mapped.PrevSize, mapped.PrevDestMtime)) {
            item.Do = Act::Delete;
            gone.push_back(std::move(item));
        } else {
            plan.LeftOut.InTheWay.push_back(
                {destPath + u'/' + it->Name,
                 QStringLiteral("changed on the destination since it was "
                                "copied; not deleted")});
        }
    }

    SortByName(items);
    SortByName(gone);
    for (const PlanItem& item : items) {
        // Updates count with their full new size, nothing taken off for the copy they replace: a
        // copy of 100 bytes and an update of 50 make 150 bytes and 2 files.
        if (item.Do == Act::Copy || item.Do == Act::Update) {
            plan.BytesToCopy += item.Size;
            ++plan.FilesToCopy;
        }
    }
    // Deletions come before all other items, each group in its own name order, which is why the
    // two lists were sorted apart.
    gone.insert(gone.end(), std::make_move_iterator(items.begin()),
                std::make_move_iterator(items.end()));
    plan.Folders[size_t(index)].Items = std::move(gone);

    // All subfolders are asked for before the first is planned, so their listings can be read
    // while the recursion is busy. The two conditions match what PlanFolder will take: no source
    // below a deletion, no destination for a folder yet to be made.
    for (const Child& child : children) {
        const auto& folder = plan.Folders[size_t(child.Index)];
        if (!deleting && !child.Deleting)
            m_prefetch->Want(Full(m_source, folder.SourceRel));
        if (!child.Made)
            m_prefetch->Want(Full(m_dest, folder.DestRel));
    }
    // Deleting passes down the whole tree: once a folder's source is gone, no folder below it is
    // looked for in the source.
    for (const Child& child : children)
        PlanFolder(plan, child.Index, !child.Made, deleting || child.Deleting);
}
