// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProposeName.h"
#include "run/ProcessFile.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/UnitCase.h"
#include "run/NameSummary.h"
#include "run/PassShortcuts.h"
#include "run/PathCaps.h"
#include "run/ProposalWorker.h"
#include "run/RecordRename.h"
#include "run/RenameRun.h"
#include "run/TargetRules.h"
#include "settings/RenameSettings.h"

#include <algorithm>
#include <optional>

namespace {

// folderPath followed by name, in a block of just its size: every rename record keeps two such
// paths for the rest of the run, and appending to a copy of the folder's path would round
// each block up to the next power of two.
QString PathOf(const QString& folderPath, const QString& name) {
    QString path(folderPath.size() + name.size(), Qt::Uninitialized);
    QChar* out = path.data();
    out = std::copy(folderPath.cbegin(), folderPath.cend(), out);
    std::copy(name.cbegin(), name.cend(), out);
    return path;
}

// The form in which two names that differ only in letter case are the same, one unit for one
// as the case-insensitive file systems compare them.
QString CaseTwinKey(const QString& name) {
    QString key = name;
    for (QChar& c : key)
        c = UpperUnit(c);
    return key;
}

// What a name must also be in the folder it is in: short enough for the whole-path limit
// and, where siblings are compared without regard to case, no case twin of a name an earlier
// sibling bears.
struct FolderLimits {
    const RenameRun& Run;
    qsizetype FolderUnits;

    FolderLimits(const QString& folderPath, const RenameRun& run)
        : Run(run), FolderUnits(std::max<qsizetype>(0, folderPath.size() - run.RootFolder.size())) {
    }

    // The most units a name may have for the whole-path limit; -1 when there is no limit.
    qsizetype Room() const {
        const int maxPath = Run.Settings.MaxPathLength;
        return maxPath <= 0 ? -1 : maxPath - FolderUnits;
    }
    bool PathFits(const QString& name) const {
        const int maxPath = Run.Settings.MaxPathLength;
        return maxPath <= 0 || FolderUnits + name.size() <= maxPath;
    }
    bool NoTwin(const QString& name) const {
        if (!Run.Siblings)
            return true;
        const auto it = Run.Siblings->constFind(CaseTwinKey(name));
        return it == Run.Siblings->cend() || *it == name;
    }
    bool Take(const QString& name) const { return PathFits(name) && NoTwin(name); }
};

// The name the entry bears after the rules and the collision loop; gaveUp is set when a new
// name was wanted and none could be had.
QString WorkOutName(const QString& name, const QString& folderPath, RenameRun& run,
                    const FolderLimits& limits, bool& gaveUp) {
    // A folder the whole-path limit needs shorter than the rules make it; -1 for any other.
    int cap = -1;
    if (run.Caps)
        cap =
            run.Caps->FolderCaps.value(run.Caps->OriginalOf(folderPath, run.RootFolder) + name, -1);
    // With real extensions a folder whose name holds a dot is fitted without an extension:
    // neither the names worked out ahead nor the settled ones (all worked out as files') serve it.
    const EntryKind kind =
        run.Settings.RealExtensions > 0 && name.contains(u'.') &&
                (run.Files.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit)
            ? EntryKind::Folder
            : EntryKind::File;
    const bool asFile = kind == EntryKind::File;
    if (asFile && cap < 0 && run.Shortcuts.IsSettled(name) && limits.Take(name))
        return name;
    // The new name alone serves nearly every entry; the rest of the proposal is needed only
    // once the new name turns out to be taken.
    std::optional<NameProposal> proposal;
    QString newName;
    // Whether the rules leave newName as it is, when the helper worked that out too.
    std::optional<bool> newNameSettled;
    if (asFile && run.Ahead) {
        ProposedName ahead = run.Ahead->TakeProposed(name);
        newName = std::move(ahead.NewName);
        newNameSettled = ahead.Settled;
    } else {
        newName = ProposeNewName(name, run.Settings, kind);
    }
    const auto fitsCap = [cap](const QString& w) { return cap < 0 || w.size() <= cap; };
    if (newName == name) {
        if (asFile)
            run.Shortcuts.KeptByRules(name);
        if (limits.Take(name) && fitsCap(name))
            return name;
    }
    // A name the whole-path limit leaves less room than the maximum is fitted to that room,
    // as the length rule fits any name: its words, end items and extension kept as they are
    // kept for the maximum, rather than cut one character a candidate, or not at all with
    // numbered candidates.
    std::optional<RenameSettings> tight;
    if (!limits.PathFits(newName) || !fitsCap(newName)) {
        qsizetype room = limits.Room();
        if (cap >= 0 && (room < 0 || cap < room))
            room = cap;
        const int maxLength = run.Settings.MaxLengthOfFileName;
        if (room > 0 && (maxLength <= 0 || room < maxLength)) {
            tight = run.Settings;
            tight->MaxLengthOfFileName = static_cast<qint16>(room);
            newName = ProposeNewName(name, *tight, kind);
            newNameSettled.reset();
        }
    }
    const RenameSettings& fitting = tight ? *tight : run.Settings;

    // While the name is taken, try shorter ones: one more character off the end of the
    // fitted body per attempt (or, with NumberCollisions, the next number), end items and
    // extension kept whole. A candidate the entry cannot bear, or the target would refuse, is
    // passed over; when none is left the entry keeps its name.
    // The numbered candidates hold no more letters than the rules' own name: when it has lost
    // them all, so would every one.
    if (run.Settings.NumberCollisions > 0 && LosesEveryLetter(newName, name)) {
        gaveUp = true;
        return name;
    }
    const TargetRules rules = TargetRulesOf(run.Settings);
    const QString oldPath = PathOf(folderPath, name);
    for (qsizetype attempt = 0;; ++attempt) {
        if (attempt > 0 && !proposal)
            proposal = ProposeName(name, fitting, kind);
        if (attempt > 0 && attempt > CollisionAttempts(*proposal))
            break;
        const QString w = attempt == 0 ? newName : CollisionCandidate(*proposal, attempt);
        if (w == name || !IsUsableName(w, name) || !IsValidForTarget(w, rules) || !limits.Take(w))
            continue;
        // A number tells nothing of a name whose letters the rules all took: it keeps its name.
        if (run.Settings.NumberCollisions > 0 && LosesEveryLetter(w, name))
            continue;
        const QString newPath = PathOf(folderPath, w);
        try {
            RecordRename(run.Files, run.RenamedFiles, oldPath, newPath, run.RenameJournal,
                         run.IdentityDevice);
        } catch (const Failure& failure) {
            if (failure.Number == FailureNumber::FileExists)
                continue;
            // The user is told which entry refused, not just why.
            Failure refused = failure;
            if (refused.Path.isEmpty())
                refused.Path = oldPath;
            throw refused;
        }
        if (run.Renamed)
            run.Renamed(oldPath, newPath);
        // The rules' own name for the entry, fitted as a file's: whether the later pass would
        // find it settled is told by the same test as above.
        if (attempt == 0 && asFile && !tight)
            run.Shortcuts.RenamedByRules(folderPath, w, newNameSettled);
        return w;
    }
    gaveUp = true;
    return name;
}

// What the summary tells of an entry once the rules are done with it.
struct EntryEnd {
    bool GaveUp = false;
    bool TooLong = false;
    bool Invalid = false;
    bool Told() const { return GaveUp || TooLong || Invalid; }
};

EntryEnd EndOf(const QString& result, const RenameRun& run, const FolderLimits& limits,
               bool gaveUp) {
    const int maxLength = run.Settings.MaxLengthOfFileName;
    EntryEnd end;
    end.GaveUp = gaveUp;
    end.TooLong = (maxLength > 0 && result.size() > maxLength) || !limits.PathFits(result);
    end.Invalid = !IsValidForTarget(result, TargetRulesOf(run.Settings)) || !limits.NoTwin(result);
    return end;
}

void TellSummary(const QString& result, const QString& folderPath, const RenameRun& run,
                 const EntryEnd& end) {
    if (!end.Told())
        return;
    NameSummary& summary = *run.Summary;
    const QString path = PathOf(folderPath, result);
    if (end.GaveUp)
        summary.KeptNoUsableName.append(path);
    if (end.TooLong)
        summary.StillTooLong.append(path);
    if (end.Invalid)
        summary.StillInvalid.append(path);
}

} // namespace

QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run) {
    const FolderLimits limits(folderPath, run);
    bool gaveUp = false;
    const QString result = WorkOutName(name, folderPath, run, limits, gaveUp);
    const bool kept = result == name;
    // The folders below a renamed one are known to the whole-path caps by their paths before
    // the run.
    if (run.Caps && !kept)
        run.Caps->OriginalFolder.insert(PathOf(folderPath, result) + u'/',
                                        run.Caps->OriginalOf(folderPath, run.RootFolder) + name +
                                            u'/');
    EntryEnd end;
    end.GaveUp = gaveUp;
    if (run.Summary || run.Shortcuts.WantsEnd(kept)) {
        end = EndOf(result, run, limits, gaveUp);
        if (run.Summary)
            TellSummary(result, folderPath, run, end);
    }
    run.Shortcuts.EntryEnded(kept, end.Told());
    // The first entry to bear a name keeps it; a twin after it is left to the summary.
    if (run.Siblings) {
        const QString key = CaseTwinKey(result);
        if (!run.Siblings->contains(key))
            run.Siblings->insert(key, result);
    }
    return result;
}
