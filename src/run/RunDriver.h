// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/ErrorCollection.h"
#include "logs/FileCollection.h"
#include "platform/Failure.h"
#include "run/NameSummary.h"

#include <QString>

#include <functional>
#include <optional>

class CharSetSnapshot;
class FileSystem;
class Journal;
class RenameSettings;
class RunHost;
class RunProgress;

// How a run ended, for the window's message box and the command line's summary.
struct RunOutcome {
    // Stopped: StopRequested answered true; the run ended after the entry it was at, with
    // every rename made recorded.
    enum class Kind { Renamed, Restored, NoRestoreFile, Failed, Stopped };
    Kind Result = Kind::Renamed;
    // The failure that ended the run (Kind::Failed).
    std::optional<Failure> Error;
    int RenameCount = 0;
    int RestoredCount = 0;
    int FailedRestoreCount = 0;
    // The restore file written by a rename run, "" when none was written.
    QString RestoreFileWritten;
    // The names a rename run could not make fit, as the last pass found them.
    NameSummary Names;
    // Stopped on request before it was through; what was done is recorded as usual, and a
    // cancelled restore run leaves the records it did not try in the restore file
    // (RestoreFileWritten). A rename run stopped before its last pass has no Names.
    bool Cancelled = false;
    // Renames of an earlier run that did not end normally, found in the journal it left and
    // added to the restore file before this run began.
    int RecoveredCount = 0;
    // What the recovery of that journal found and did, in words ("" when there was none).
    QString RecoveryNote;
    // Where a restore run listed its failures, "" when none failed. Not "error.txt" when a
    // file of that name that is not Dorvane's error log lies in the chosen folder.
    QString ErrorLogWritten;
    // The folder a restore file's records were written for, when it was another than the
    // chosen folder (the tree was moved, or its drive mounted elsewhere); "" otherwise.
    QString RecordsMovedFrom;
};

// What a folder holds for Dorvane once a journal left behind there is recovered.
struct FolderState {
    // Its restore file, "" when it has none.
    QString RestoreFile;
    // Renames recovered from a journal left behind by a run that did not end normally.
    int Recovered = 0;
    // What that recovery found and did, in words ("" when there was nothing to recover).
    QString RecoveryNote;
    // Why a journal left behind could not be recovered (a damaged restore file, say); the
    // journal then stays for the next attempt.
    std::optional<Failure> Error;
};

// Recovers a journal left behind in folder (when recover is set) and finds its restore file
// afresh: what the window does when a folder is chosen, and every run at its start.
FolderState PrepareFolder(FileSystem& files, const QString& folder, bool recover = true);

// What a run's outcome has to tell about its records beyond a plain success, for the
// window: renames recovered from a journal, records mapped from another folder, restores that
// failed (how many, where they are listed and kept). "" when there is nothing of the kind.
QString UndoNotes(const RunOutcome& outcome);

// Whether folder is the system's root, which Dorvane never works on.
bool IsSystemRoot(const QString& folder);

// The "Start" command: one rename run (three passes over the chosen folder, records written
// to its restore file) or one restore run (every recorded entry given its earlier name back,
// failures written to "error.txt"), as Settings.RestoreFileNames chooses.
class RunDriver {
public:
    RunDriver(RenameSettings& settings, FileSystem& files, CharSetSnapshot& savedCharSet,
              RunHost& host);

    RunOutcome Button1_Click();

    // The records of the last run; replaced at every start.
    FileCollection RenamedFiles;
    ErrorCollection RestoreErrors;

    // Told of every rename of a rename run, and of every restore tried (ok false when it
    // failed; a record refused because its earlier name was taken may be tried again), in
    // the order made.
    std::function<void(const QString& oldPath, const QString& newPath)> Renamed;
    std::function<void(const QString& from, const QString& to, bool ok)> Restored;
    // Asked before every entry and every restore; true ends the run there (Kind::Stopped).
    std::function<bool()> StopRequested;
    // Whether runs keep a journal and recover one left behind; off for a dry run, which
    // renames nothing on disk.
    bool Journaled = true;
    // Whether a rename run may hand names to a helper thread to work out ahead of the walk
    // (on a machine with a core to spare); off, the walk works every name out itself.
    bool WorkAhead = true;
    // Whether a later pass skips the work an earlier one found settled: the names the rules
    // leave as they are, and (with SkipSettledFolders) folders unchanged since. Off, the walk
    // works out every entry in every pass, which gives the same names.
    bool SkipSettledWork = true;
    // Whether a pass goes through a folder that an earlier pass found settled, and that is
    // unchanged since, without working its entries out again (the outcome is the same); off,
    // every pass works out every entry.
    bool SkipSettledFolders = true;
    // Runs just before each restore's rename: a seam for tests.
    std::function<void()> BeforeRestoreRename;

    // Where the run counts its entries and looks for a request to stop; none, when null.
    RunProgress* Progress = nullptr;

    static constexpr int PassCount = 3;

private:
    void RenameRunPasses(RunOutcome& outcome);
    void WalkPasses(RunOutcome& outcome, Journal* journal, quint64 identityDevice);
    void RestoreRun(RunOutcome& outcome);
    QString InFolder(const QString& fileName) const;

    RenameSettings& m_settings;
    FileSystem& m_files;
    CharSetSnapshot& m_savedCharSet;
    RunHost& m_host;
};
