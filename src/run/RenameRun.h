// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class RenameSettings;
class FileSystem;
class ListingCacheControl;
class PassShortcuts;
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

// Called in a catch block: ends a run's outcome as the exception in flight tells, Stopped for
// a RunStopped, Failed with the failure for anything else.
template <class Outcome> void EndByCaught(Outcome& outcome) {
    try {
        throw;
    } catch (const RunStopped&) {
        outcome.Result = Outcome::Kind::Stopped;
    } catch (...) {
        outcome.Result = Outcome::Kind::Failed;
        outcome.Error = CaughtFailure();
    }
}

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
    // What lets this pass skip work an earlier one did, told what the walk meets; the plain
    // PassShortcuts takes no shortcut.
    PassShortcuts& Shortcuts;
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
