#include "run/ProposeName.h"
#include "run/ProcessFile.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "run/ProposalWorker.h"
#include "run/RenameRun.h"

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

} // namespace

QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run) {
    if (run.Settled && run.Settled->contains(name))
        return name;
    // The new name alone serves nearly every entry; the rest of the proposal is needed only
    // once the new name turns out to be taken.
    std::optional<NameProposal> proposal;
    QString newName;
    if (run.Ahead) {
        newName = run.Ahead->Take(name);
    } else {
        proposal = ProposeName(name, run.Settings);
        newName = proposal->NewName;
    }
    if (newName == name) {
        if (run.Settled)
            run.Settled->insert(name);
        return name;
    }

    // While the name is taken, try shorter ones: one more character off the end of the
    // fitted body per attempt, end items and extension kept whole. A candidate the entry
    // cannot bear is passed over; when none is left the entry keeps its name.
    const QString oldPath = PathOf(folderPath, name);
    for (qsizetype attempt = 0;; ++attempt) {
        if (attempt > 0 && !proposal)
            proposal = ProposeName(name, run.Settings);
        if (attempt > 0 && attempt > proposal->FittedBody.size())
            break;
        const QString w = attempt == 0 ? newName : CollisionCandidate(*proposal, attempt);
        if (w == name || !IsUsableName(w, name))
            continue;
        const QString newPath = PathOf(folderPath, w);
        try {
            RecordRename(run.Files, run.RenamedFiles, oldPath, newPath);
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
        return w;
    }
    return name;
}
