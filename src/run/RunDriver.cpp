#include "run/RunDriver.h"
#include "logs/RunFiles.h"
#include "settings/RenameSettings.h"
#include "settings/CharSetSnapshot.h"
#include "logs/ErrorLog.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "run/FolderWalk.h"
#include "run/ProposalWorker.h"
#include "run/RenameRun.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"

#include <system_error>

namespace {

// Tells the file system's listing cache, if it has one, that a run is on for as long as it
// lasts, however it ends.
class TrustedListings {
public:
    explicit TrustedListings(ListingCacheControl* cache) : m_cache(cache) {
        if (m_cache)
            m_cache->TrustKeptListings(true);
    }
    // The run may be ending on an exception already; a second one would end the program.
    ~TrustedListings() {
        try {
            if (m_cache)
                m_cache->TrustKeptListings(false);
        } catch (...) {
        }
    }
    TrustedListings(const TrustedListings&) = delete;
    TrustedListings& operator=(const TrustedListings&) = delete;

private:
    ListingCacheControl* m_cache;
};

// The files a run writes besides the tree must be writable before anything in the tree moves:
// a run that could not keep its records, or a restore run that could not log what failed,
// does not start. The dry run asks the same of its plan, so it refuses as the run would.
// The journal of renames, once there is one, is checked here too.
void CheckRunFilesWritable(FileSystem& files, const QStringList& paths) {
    for (const QString& path : paths)
        files.CheckWritable(path);
}

} // namespace

RunDriver::RunDriver(RenameSettings& settings, FileSystem& files, CharSetSnapshot& savedCharSet,
                     RunHost& host)
    : m_settings(settings), m_files(files), m_savedCharSet(savedCharSet), m_host(host) {}

QString RunDriver::InFolder(const QString& fileName) const {
    return m_settings.Path + u'/' + fileName;
}

RunOutcome RunDriver::Button1_Click() {
    RunOutcome outcome;
    m_host.SetBusy(true);
    // Whatever is thrown ends the run as a failure does: the records are written on the way
    // out of the passes, the set and the pointer go back, and the caller gets one outcome.
    bool charSetSaved = false;
    try {
        RenamedFiles = FileCollection();
        RestoreErrors = ErrorCollection();
        m_savedCharSet.SaveCharSet(m_settings);
        charSetSaved = true;
        // Other programs may have changed the tree since the last run, on file systems that
        // keep no folder times too.
        ListingCacheControl* cache = m_files.CacheControl();
        if (cache)
            cache->ForgetListings();
        // The window takes no input while the run is on, so the run makes every change to
        // the tree: what the file system keeps of a folder needs no check against the disk.
        const TrustedListings trusted(cache);
        if (m_settings.RestoreFileNames > 0)
            RestoreRun(outcome);
        else
            RenameRunPasses(outcome);
    } catch (...) {
        outcome.Result = RunOutcome::Kind::Failed;
        outcome.Error = CaughtFailure();
    }

    try {
        if (charSetSaved)
            m_savedCharSet.RestoreCharSet(m_settings);
    } catch (...) {
        if (!outcome.Error) {
            outcome.Result = RunOutcome::Kind::Failed;
            outcome.Error = CaughtFailure();
        }
    }
    m_host.SetBusy(false);
    return outcome;
}

void RunDriver::RenameRunPasses(RunOutcome& outcome) {
    outcome.Result = RunOutcome::Kind::Renamed;
    if (!m_settings.RestoreIniFileName.isEmpty())
        LoadRestoreFile(m_files, RenamedFiles, m_settings.RestoreIniFileName);

    if (m_settings.GoodCharSet().Ascii > 0)
        m_host.ClearAsciiRanges(m_settings);

    // A restore file found under another letter case is written back under its own name, so
    // the records never split over two files.
    const QString restoreFile = m_settings.RestoreIniFileName.isEmpty()
                                    ? InFolder(kRestoreFileName.toString())
                                    : m_settings.RestoreIniFileName;

    CheckRunFilesWritable(m_files, {restoreFile});

    std::optional<Failure> passFailure;
    SettledNames settled;
    try {
        std::optional<ProposalWorker> worker;
        if (ProposalWorker::Worthwhile()) {
            // The helper only works names out early: when the system refuses it a thread,
            // the walk works every name out itself.
            try {
                worker.emplace(m_settings);
            } catch (const std::system_error&) {
                worker.reset();
            }
        }
        for (int pass = 1; pass <= PassCount; ++pass) {
            if (Progress) {
                if (Progress->Cancelled())
                    break;
                Progress->Pass = pass;
            }
            const QString root = m_host.FolderListPath() + u'/';
            RenameRun run{m_settings, m_files, RenamedFiles, root,
                          [&](const QString& oldPath, const QString& newPath) {
                              ++outcome.RenameCount;
                              if (Renamed)
                                  Renamed(oldPath, newPath);
                          }};
            run.Settled = &settled;
            run.Cache = m_files.CacheControl();
            run.Worker = worker ? &*worker : nullptr;
            // The last pass meets every entry under the name it keeps.
            if (pass == PassCount)
                run.Summary = &outcome.Names;
            run.Progress = Progress;
            // The second pass meets every entry the first one renamed, each most likely
            // settled now: room for all of them at once spares growing the set step by step.
            if (pass == 2)
                settled.reserve(settled.size() + outcome.RenameCount);
            ProcessFolder(root, run);
        }
    } catch (...) {
        passFailure = CaughtFailure();
    }
    outcome.Cancelled = !passFailure && Progress && Progress->Cancelled();

    // Whatever ended the passes, the renames already made are recorded.
    bool written = false;
    try {
        written = WriteRestoreFile(m_files, RenamedFiles, restoreFile);
    } catch (...) {
        const Failure writeFailure = CaughtFailure();
        // The user must learn that the renames made are not recorded.
        if (!passFailure) {
            Failure refused(writeFailure.Number,
                            writeFailure.Text + QStringLiteral("; the restore file ") +
                                restoreFile + QStringLiteral(" could not be written"));
            refused.Path = writeFailure.Path;
            throw refused;
        }
        throw Failure(passFailure->Number,
                      passFailure->Text + QStringLiteral("; and the restore file ") + restoreFile +
                          QStringLiteral(" could not be written: ") + writeFailure.Text);
    }
    if (written) {
        m_host.SetRestoreBoxEnabled(true);
        m_settings.RestoreIniFileName = restoreFile;
        outcome.RestoreFileWritten = restoreFile;
    }
    if (passFailure)
        throw *passFailure;
}

void RunDriver::RestoreRun(RunOutcome& outcome) {
    outcome.Result = RunOutcome::Kind::Restored;
    const QString restoreFile = m_settings.RestoreIniFileName;
    if (restoreFile.isEmpty()) {
        outcome.Result = RunOutcome::Kind::NoRestoreFile;
        return;
    }

    try {
        ReadRestoreFile(m_files, RenamedFiles, restoreFile);
    } catch (Failure& failure) {
        // A restore file gone since it was found is named, like a damaged one.
        if (failure.Path.isEmpty())
            failure.Path = restoreFile;
        throw;
    }
    CheckRunFilesWritable(m_files, {InFolder(kErrorLogName.toString())});
    const qsizetype count = RenamedFiles.Count();
    if (Progress)
        Progress->EntriesTotal = count;
    qsizetype tried = 0;
    for (qsizetype position = 1; position <= count; ++position) {
        const OriginalFile& record = *RenamedFiles.Item(position);
        if (Progress)
            Progress->SetFolder(record.CurrentFileName);
        const bool ok = RestoreFile(m_files, record, RestoreErrors, m_settings.Path);
        ok ? ++outcome.RestoredCount : ++outcome.FailedRestoreCount;
        if (Restored)
            Restored(record.CurrentFileName, record.OriginalFileName, ok);
        tried = position;
        if (Progress && Progress->EntryDone())
            break;
    }

    // The error log is the only place the paths of failed restores survive once the restore
    // file is gone, so the restore file is deleted only after the log is safely written.
    const QString errorLog = InFolder(kErrorLogName.toString());
    if (WriteErrorLog(m_files, RestoreErrors, errorLog))
        outcome.ErrorLogWritten = errorLog;
    if (tried < count) {
        // Stopped on request: the records not tried yet stay in the restore file, in their
        // order, so that another restore run gives those names back.
        FileCollection untried;
        for (qsizetype position = count; position > tried; --position)
            untried.Add(*RenamedFiles.Item(position));
        WriteRestoreFile(m_files, untried, restoreFile);
        outcome.Cancelled = true;
        outcome.RestoreFileWritten = restoreFile;
        return;
    }
    m_files.DeleteFile(restoreFile);
    SetDefaultConfig(m_settings);
    m_settings.RestoreIniFileName.clear();
    m_host.SetRestoreBoxEnabled(false);
}
