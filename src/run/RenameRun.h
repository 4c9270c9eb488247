// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class RenameSettings;
class FileSystem;
class ListingCacheControl;
class FileCollection;
class FolderProposals;
class Journal;
class ProposalWorker;
struct NameSummary;
class RunProgress;
struct PathCaps;

// Thrown when a run is asked to stop (RunDriver::StopRequested): it ends the walk after the
// entry it was at, and the run driver records what was renamed.
struct RunStopped {};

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

// A folder whose entries all either kept their name or were renamed to the rules' own name,
// with nothing to tell of any of them: once every new name turns out settled (which the
// helper works out while the pass goes on, or the walk once it is through the folder), a walk
// of the listing it was left with would come to nothing but the walks of its subfolders, and
// it is settled as it stands.
struct SettlingFolder {
    quint64 Stamp = 0;
    SettledFolder Folder;
    // The new names given in the folder that the helper is to find settled.
    std::vector<QString> NewNames;
};

// What one rename run works with: the settings it reads, the file system it renames on, the
// records it adds to and the chosen folder it walks.
struct RenameRun {
    const RenameSettings& Settings;
    FileSystem& Files;
    FileCollection& RenamedFiles;
    // The chosen folder's path as the walk's root is given (ending in the separator); its own
    // restore and error files are left out of the walk.
    QString RootFolder;
    // Told of every rename made, old and new full path, in the order made.
    std::function<void(const QString&, const QString&)> Renamed;
    // Kept over all passes of the run (the settings do not change while it is on); none, when
    // null.
    SettledNames* Settled = nullptr;
    // When a later pass follows: the new names of this pass's renames that the rules leave as
    // they are, to go into Settled once the pass is done (one by one between renames, the set's
    // lookups missed the cache); none, when null.
    std::vector<QString>* SettledLater = nullptr;
    // Kept over all passes of the run when the file system tells its listings' stamps; none,
    // when null.
    SettledFolders* Folders = nullptr;
    // With Folders and SettledLater: the folders of this pass that are settled once their new
    // names are, to go into Folders when the pass is done; none, when null.
    std::vector<SettlingFolder>* Settling = nullptr;
    // The controls of the file system's kept listings, which tell the names of the folder
    // listed ahead of the walk; none, when null.
    ListingCacheControl* Cache = nullptr;
    // Works the new names of each folder listed out ahead of the walk; none, when null.
    ProposalWorker* Worker = nullptr;
    // The new names of the folder being walked, when worked out ahead.
    FolderProposals* Ahead = nullptr;
    // Where siblings are compared without regard to case: the names the entries of the folder
    // being walked bear so far, keyed by the name with each unit upper-cased; none, when null.
    // The walk meets an entry it renamed once more under its new name, which is no twin of
    // itself.
    QHash<QString, QString>* Siblings = nullptr;
    // Where every entry's end is told, in the last pass; none, when null.
    NameSummary* Summary = nullptr;
    // Counts the entries and the folder being walked, and ends the walk after the entry at
    // hand once a stop is asked for; none, when null.
    RunProgress* Progress = nullptr;
    // Every rename is appended here before it is made; none, when null.
    Journal* RenameJournal = nullptr;
    // Where the entries left alone (owned by a file system or an operating system) are told, in
    // the first pass, which meets every entry; none, when null.
    QStringList* LeftAlone = nullptr;
    // The device of the chosen folder where its file system keeps identities, 0 otherwise: each
    // rename's record on that device carries its entry's identity.
    quint64 IdentityDevice = 0;
    // Asked before every entry: true stops the run (RunStopped). None, when null.
    const std::function<bool()>* StopRequested = nullptr;
    // How short folders must be for the whole-path limit, when some must be; none, when null.
    PathCaps* Caps = nullptr;
};
