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
class RenameSettings;
class RunHost;
class RunProgress;

// How a run ended, for the window's message box and the command line's summary.
struct RunOutcome {
    enum class Kind { Renamed, Restored, NoRestoreFile, Failed };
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
    // The "error.txt" a restore run wrote, "" when every restore it tried worked.
    QString ErrorLogWritten;
};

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
    // failed), in the order made.
    std::function<void(const QString& oldPath, const QString& newPath)> Renamed;
    std::function<void(const QString& from, const QString& to, bool ok)> Restored;

    // Where the run counts its entries and looks for a request to stop; none, when null.
    RunProgress* Progress = nullptr;

    static constexpr int PassCount = 3;

private:
    void RenameRunPasses(RunOutcome& outcome);
    void RestoreRun(RunOutcome& outcome);
    QString InFolder(const QString& fileName) const;

    RenameSettings& m_settings;
    FileSystem& m_files;
    CharSetSnapshot& m_savedCharSet;
    RunHost& m_host;
};
