// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/PassShortcuts.h"

#include <QSet>
#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

class ListingCacheControl;
class ProposalWorker;
class RenameSettings;

// Names the rules leave as they are, found so far in a run. The rules give a name the same
// result wherever it stands and in every pass, so a name met once more is not worked out
// again: the later passes of a run mostly meet names the first pass gave.
using SettledNames = QSet<QString>;

// A folder the walk went through with every entry keeping its name and nothing to tell of
// it: walked again while its kept listing is as it was then, it would come to the same. The
// walk then goes through it by what it learned here, without reading its entries from the
// listing or working out a name. Of the folder's path only its length bears on such a walk:
// the whole-path limit, and whether it is the chosen folder (whose run files are left out),
// the one folder of the run with a path that short.
struct SettledFolder {
    qsizetype PathUnits = 0;
    // The entries the walk dealt with, and each subfolder with the number of entries dealt
    // with before it, in walk order.
    qsizetype Entries = 0;
    std::vector<std::pair<qsizetype, QString>> Subfolders;
};

// The settled folders of a run by the ListingStamp their listing had when the walk was done
// with them, kept over all its passes: no two states of any listing share a stamp, and a
// folder renamed since keeps its own. A node map: the walk goes through a settled folder by
// its entry here while the walks of its subfolders add theirs.
using SettledFolders = std::unordered_map<quint64, SettledFolder>;

// What lets a later pass of a rename run skip work an earlier one did: the names the rules
// leave as they are, and the folders whose entries all keep their names, found by the stamps
// of the file system's kept listings. One lives for a whole run; the run driver tells it when
// each pass starts and ends, and the walk tells it what it meets (PassShortcuts).
class SettledShortcuts : public PassShortcuts {
public:
    // cache, when not null, tells the stamps of the kept listings; with settledFolders a
    // folder found settled is gone through without its entries. worker, when not null, works
    // new names out on its thread, and whether they are settled.
    SettledShortcuts(const RenameSettings& settings, ListingCacheControl* cache,
                     ProposalWorker* worker, bool settledFolders);

    // laterPassFollows: what this pass finds is kept for the next one; first: the pass meets
    // the tree as the run found it.
    void StartPass(bool first, bool laterPassFollows);
    // renameCount: the renames the run made so far; cancelled: no later pass follows.
    void EndPass(int renameCount, bool cancelled);

    bool WentThrough(const QString& folderPath, bool listed, RenameRun& run) override;
    void EnterFolder() override;
    void PassedOver() override;
    void Subfolder(const QString& name) override;
    void FolderDone(const QString& folderPath, bool hadSubfolders, RenameRun& run) override;
    void LeaveFolder() override;

    bool IsSettled(const QString& name) const override;
    void KeptByRules(const QString& name) override;
    void RenamedByRules(const QString& folderPath, const QString& newName,
                        std::optional<bool> settled) override;
    bool WantsEnd(bool kept) const override;
    void EntryEnded(bool kept, bool told) override;

    void LeaveOutSettled(QStringList& names) const override;
    bool ChecksNewNames() const override { return m_later; }

private:
    // What became of a new name the rules gave, for the pass after this one.
    struct NewNameNote {
        enum class Went {
            // Nowhere: the rules are known to change it again, or no one is to work that out
            // before the next pass.
            Nowhere,
            // To the settled names, the helper having found the rules leave it as it is.
            ToSettled,
            // To the helper, which may yet find it unsettled.
            ToHelper,
            // Left to the walk of its folder, which works it out once it is through the folder.
            ToWalk,
        };
        Went Where = Went::Nowhere;
        // The kept listing's copy of the name, when it went to the helper or the walk.
        QString Name;
    };

    // A folder whose entries all either kept their name or were renamed to the rules' own
    // name, with nothing to tell of any of them: once every new name turns out settled (which
    // the helper works out while the pass goes on, or the walk once it is through the folder),
    // a walk of the listing it was left with would come to nothing but the walks of its
    // subfolders, and it is settled as it stands.
    struct SettlingFolder {
        quint64 Stamp = 0;
        SettledFolder Folder;
        // The new names given in the folder that the helper is to find settled.
        std::vector<QString> NewNames;
    };

    // What the walk of one folder gathers of its entries for the later passes.
    struct Watch {
        // The folder's listing stamp once listed; 0 when its listings tell none.
        quint64 Stamp = 0;
        // While every entry keeps its name with nothing to tell, what the walk meets is noted
        // in Learned.
        bool Quiet = false;
        SettledFolder Learned;
        // Once an entry is renamed, whether every entry so far kept its name or was renamed
        // to the rules' own name, one the pass will tell settled or not, with nothing for the
        // summary to tell of either: the folder may still be settled at the end of the pass.
        bool Settling = false;
        // The new names of those renamed that the helper may yet find unsettled.
        std::vector<QString> NewNames;
        // The new names of those renamed that no one has worked out, with no helper to do it.
        std::vector<QString> Unchecked;
        // The names the walk passes over, which a walk by what was learned leaves out too.
        qsizetype PassedOver = 0;
        // What became of the rules' new name for the entry at hand.
        NewNameNote Note;
    };

    bool GoThrough(quint64 stamp, const QString& folderPath, RenameRun& run);
    void WalkSettledFolder(const QString& folderPath, const SettledFolder& folder, RenameRun& run);
    NewNameNote NoteNewName(const QString& newName, const QString& folderPath,
                            std::optional<bool> settled);
    void CheckNewNames(Watch& watch);
    void SettleLater(const QString& folderPath, bool hadSubfolders, Watch& watch, RenameRun& run);

    const RenameSettings& m_settings;
    ListingCacheControl* const m_cache;
    ProposalWorker* const m_worker;
    // Whether folders are gone through by what was learned (with a cache only).
    const bool m_foldersOn;

    // Kept over all passes of the run (the settings do not change while it is on).
    SettledNames m_settled;
    SettledFolders m_folders;
    // Whether this pass is the first, and whether a later one follows it.
    bool m_first = false;
    bool m_later = false;
    // Whether this pass gathers the folders that are settled once their new names are.
    bool m_settlingOn = false;
    // The new names of this pass's renames that the rules leave as they are, to go into
    // m_settled once the pass is done (one by one between renames, the set's lookups missed
    // the cache).
    std::vector<QString> m_settledLater;
    // The folders of this pass that are settled once their new names are, to go into
    // m_folders when the pass is done.
    std::vector<SettlingFolder> m_settling;
    // The stamp of the folder asked about before its listing was started.
    quint64 m_unlistedStamp = 0;
    quint64 m_listedStamp = 0;
    // The folders the walk is in, the innermost last.
    std::vector<Watch> m_watches;
};
