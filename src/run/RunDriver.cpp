// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunDriver.h"
#include "logs/FindRestoreIni.h"
#include "logs/Journal.h"
#include "logs/JournalRecovery.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "run/FolderWalk.h"
#include "run/PathCaps.h"
#include "run/ProposalWorker.h"
#include "run/PassShortcuts.h"
#include "run/RenameRun.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"
#include "run/RunSafeguards.h"
#include "run/SettledShortcuts.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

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

// While a rename run is on, the file system may hold renames back and make them in batches,
// each after the journal's lines are on stable storage; whatever ends the passes, the renames
// held are made (or found refused) before the records are written.
class HeldRenames {
public:
    HeldRenames(FileSystem& files, Journal* journal) : m_files(files) {
        if (!journal)
            return;
        m_writeAhead = [journal] { journal->MakeDurable(); };
        m_files.WriteAhead = &m_writeAhead;
    }
    // Makes the renames held; one refused is the passes' failure unless they had one. The
    // records of renames not made are taken out again (the newest records, in order).
    void Finish(FileCollection& records, RunOutcome& outcome, std::optional<Failure>& failure) {
        try {
            m_files.MakeHeldRenames();
        } catch (...) {
            if (!failure)
                failure = CaughtFailure();
        }
        const std::vector<std::pair<QString, QString>> unmade = m_files.TakeUnmadeRenames();
        for (auto it = unmade.rbegin(); it != unmade.rend(); ++it) {
            const int last = records.Count();
            if (last == 0)
                break;
            const OriginalFile record = records.ValueAt(last);
            if (record.OriginalFileName != it->first || record.CurrentFileName != it->second)
                continue;
            records.Remove(last);
            --outcome.RenameCount;
        }
        m_files.WriteAhead = nullptr;
    }
    ~HeldRenames() {
        if (m_files.WriteAhead == &m_writeAhead)
            m_files.WriteAhead = nullptr;
    }
    HeldRenames(const HeldRenames&) = delete;
    HeldRenames& operator=(const HeldRenames&) = delete;

private:
    FileSystem& m_files;
    std::function<void()> m_writeAhead;
};

// Writes the records of a rename run to restoreFile; answers whether it was written. A
// failure names the restore file and where the renames are kept (journalKept, when the run
// keeps a journal), after the failure that ended the passes when one did: the user must learn
// where the renames made are recorded.
bool WriteRenameRecords(FileSystem& files, const FileCollection& records,
                        const QString& restoreFile, const std::optional<Failure>& passFailure,
                        const QString& journalKept) {
    try {
        return WriteRestoreFile(files, records, restoreFile);
    } catch (...) {
        const Failure writeFailure = CaughtFailure();
        QString kept;
        if (!journalKept.isEmpty())
            kept = QStringLiteral("; the renames are kept in ") + journalKept +
                   QStringLiteral(" and are added to the restore file at the next start");
        if (!passFailure) {
            Failure refused(writeFailure.Number,
                            writeFailure.Text + QStringLiteral("; the restore file ") +
                                restoreFile + QStringLiteral(" could not be written") + kept);
            refused.Path = writeFailure.Path;
            throw WithFullDiskAdvice(refused);
        }
        throw WithFullDiskAdvice(
            Failure(passFailure->Number,
                    passFailure->Text + QStringLiteral("; and the restore file ") + restoreFile +
                        QStringLiteral(" could not be written: ") + writeFailure.Text + kept));
    }
}

} // namespace

QString UndoNotes(const RunOutcome& outcome) {
    QStringList notes;
    if (!outcome.RecoveryNote.isEmpty())
        notes << outcome.RecoveryNote;
    if (!outcome.RecordsMovedFrom.isEmpty())
        notes << QStringLiteral("The records were written for ") + outcome.RecordsMovedFrom +
                     QStringLiteral(" and were restored in the chosen folder.");
    if (outcome.FailedRestoreCount > 0 && !outcome.Cancelled)
        notes << QStringLiteral("The records that failed stay in the restore file, so that a "
                                "later restore can try them again.");
    return notes.join(u'\n');
}

bool IsSystemRoot(const QString& folder) {
    return !folder.isEmpty() && folder.count(u'/') == folder.size();
}

FolderState PrepareFolder(FileSystem& files, const QString& folder, bool recover) {
    FolderState state;
    if (recover) {
        try {
            const JournalRecovery recovery = RecoverJournal(files, folder);
            state.Recovered = recovery.Recovered;
            state.RecoveryNote = RecoveryText(recovery);
        } catch (const Failure& failure) {
            state.Error = failure;
        }
    }
    try {
        state.RestoreFile = FindRestoreIni(files, folder);
    } catch (const Failure&) {
        // A folder that cannot be listed offers no restore file to use.
    }
    return state;
}

RunDriver::RunDriver(RenameSettings& settings, FileSystem& files, CharSetSnapshot& savedCharSet,
                     RunHost& host)
    : m_settings(settings), m_files(files), m_savedCharSet(savedCharSet), m_host(host) {}

QString RunDriver::InFolder(const QString& fileName) const {
    return m_settings.Path + u'/' + fileName;
}

RunOutcome RunDriver::Button1_Click() {
    RunOutcome outcome;
    if (IsSystemRoot(m_settings.Path) || IsSystemRoot(m_host.FolderListPath())) {
        outcome.Result = RunOutcome::Kind::Failed;
        outcome.Error = Failure(FailureNumber::PermissionDenied,
                                QStringLiteral("The system's root folder \"/\" is never renamed "
                                               "or restored: choose a folder below it"));
        return outcome;
    }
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

        // What was asked for is settled first: the restore box may change below.
        const bool restore = m_settings.RestoreFileNames > 0;
        // A journal left behind by a run that did not end normally is recovered first, and
        // the restore file looked for again: another program (the command line, say) may
        // have written or removed it since the folder was chosen.
        if (Journaled) {
            const JournalRecovery recovery = RecoverJournal(m_files, m_settings.Path);
            outcome.RecoveredCount = recovery.Recovered;
            outcome.RecoveryNote = RecoveryText(recovery);
        }
        m_settings.RestoreIniFileName = FindRestoreIni(m_files, m_settings.Path);
        if (!m_settings.RestoreIniFileName.isEmpty())
            m_host.SetRestoreBoxEnabled(true);

        // The window takes no input while the run is on, so the run makes every change to
        // the tree: what the file system keeps of a folder needs no check against the disk.
        const TrustedListings trusted(cache);
        if (restore)
            RestoreRun(outcome);
        else
            RenameRunPasses(outcome);
    } catch (...) {
        EndByCaught(outcome);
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
    if (!m_settings.RestoreIniFileName.isEmpty()) {
        LoadRestoreFile(m_files, RenamedFiles, m_settings.RestoreIniFileName);
        // Records written for another path of this tree (a stick mounted elsewhere) are
        // mapped onto the chosen folder, so that the new records join them in one tree.
        MapRecordsOnto(m_files, RenamedFiles, m_settings.Path);
    }

    if (m_settings.GoodCharSet().Ascii > 0)
        m_host.ClearAsciiRanges(m_settings);

    // A restore file found under another letter case is written back under its own name, so
    // the records never split over two files.
    const QString restoreFile = m_settings.RestoreIniFileName.isEmpty()
                                    ? InFolder(kRestoreFileName.toString())
                                    : m_settings.RestoreIniFileName;

    CheckRunFilesWritable(m_files, {restoreFile, Journal::PathIn(m_settings.Path)});

    // Where the file system keeps identities for good, every record carries its entry's, so
    // that a restore never renames another entry that took the name meanwhile. A dry run (no
    // journal) keeps no records for a restore. Asked before the journal is started: a
    // failure here then leaves no journal behind.
    const quint64 identityDevice = Journaled && m_files.KeepsIdentities(m_settings.Path)
                                       ? m_files.IdentityOf(m_settings.Path).Device
                                       : 0;

    // No entry is renamed before its rename is in the journal; a journal that cannot be
    // created stops the run here, before the first rename.
    std::unique_ptr<Journal> journal;
    if (Journaled)
        journal = StartJournal(m_settings.Path, Journal::Purpose::Renames);

    std::optional<Failure> passFailure;
    bool stopped = false;
    HeldRenames held(m_files, journal.get());
    try {
        WalkPasses(outcome, journal.get(), identityDevice);
    } catch (const RunStopped&) {
        stopped = true;
    } catch (...) {
        passFailure = CaughtFailure();
    }
    held.Finish(RenamedFiles, outcome, passFailure);
    outcome.Cancelled = !passFailure && Progress && Progress->Cancelled();

    // Whatever ended the passes, the renames already made are recorded; the journal goes
    // only once they are safely in the restore file. A run that renamed nothing leaves the
    // restore file as it found it, or without one.
    const bool written = outcome.RenameCount > 0 &&
                         WriteRenameRecords(m_files, RenamedFiles, restoreFile, passFailure,
                                            journal ? Journal::PathIn(m_settings.Path) : QString());
    // Left behind, it would be recovered at the next start, which sees that its renames are
    // in the restore file already.
    RemoveJournal(journal.get());
    if (written) {
        m_host.SetRestoreBoxEnabled(true);
        m_settings.RestoreIniFileName = restoreFile;
        outcome.RestoreFileWritten = restoreFile;
    }
    if (passFailure)
        throw WithFullDiskAdvice(*passFailure);
    if (stopped)
        throw RunStopped{};
}

// The passes of a rename run over the chosen folder, each renaming on what the one before left.
void RunDriver::WalkPasses(RunOutcome& outcome, Journal* journal, quint64 identityDevice) {
    const JournaledCaseSteps caseSteps(m_files, journal);
    std::optional<ProposalWorker> worker;
    if (WorkAhead && ProposalWorker::Worthwhile()) {
        // The helper only works names out early: when the system refuses it a thread,
        // the walk works every name out itself.
        try {
            worker.emplace(m_settings);
        } catch (const std::system_error&) {
            worker.reset();
        }
    }
    PassShortcuts noShortcuts;
    std::optional<SettledShortcuts> settled;
    if (SkipSettledWork)
        settled.emplace(m_settings, m_files.CacheControl(), worker ? &*worker : nullptr,
                        SkipSettledFolders);
    PassShortcuts& shortcuts = settled ? *settled : noShortcuts;
    const auto renamed = [&](const QString& oldPath, const QString& newPath) {
        ++outcome.RenameCount;
        if (Renamed)
            Renamed(oldPath, newPath);
    };
    // Folders the whole-path limit needs shorter are known before the first rename.
    PathCaps caps = WorkOutPathCaps(m_settings, m_files, m_host.FolderListPath() + u'/');
    for (int pass = 1; pass <= PassCount; ++pass) {
        if (Progress) {
            if (Progress->Cancelled())
                break;
            Progress->PassStart = Progress->EntriesDone.load();
            Progress->Pass = pass;
        }
        if (settled)
            settled->StartPass(pass == 1, pass < PassCount);
        const QString root = m_host.FolderListPath() + u'/';
        RenameRun run{m_settings, m_files, RenamedFiles, root, renamed, shortcuts};
        run.Cache = m_files.CacheControl();
        run.Worker = worker ? &*worker : nullptr;
        // The last pass meets every entry under the name it keeps.
        if (pass == PassCount)
            run.Summary = &outcome.Names;
        if (pass == 1)
            run.LeftAlone = &outcome.Names.LeftAlone;
        run.Progress = Progress;
        run.RenameJournal = journal;
        run.IdentityDevice = identityDevice;
        run.StopRequested = StopRequested ? &StopRequested : nullptr;
        run.Caps = caps.Empty() ? nullptr : &caps;
        ProcessFolder(root, run);
        if (settled)
            settled->EndPass(outcome.RenameCount, Progress && Progress->Cancelled());
    }
}
