// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunDriver.h"
#include "logs/ErrorLog.h"
#include "logs/FindRestoreIni.h"
#include "logs/Journal.h"
#include "logs/JournalRecovery.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "platform/Paths.h"
#include "run/FolderWalk.h"
#include "run/PathCaps.h"
#include "run/ProposalWorker.h"
#include "run/PassShortcuts.h"
#include "run/RenameRun.h"
#include "run/RestoreBatch.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"
#include "run/SettledShortcuts.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"

#include <QHash>
#include <QSet>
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

// While a rename run is on, a case-only rename's temporary name goes to the journal before
// the entry takes it; seams set on the file system before the run stay in force.
class JournaledCaseSteps {
public:
    JournaledCaseSteps(FileSystem& files, Journal* journal)
        : m_files(files), m_outer(files.CaseSteps) {
        if (!journal)
            return;
        m_steps.BeforeFirstStep = [this, journal](const QString& oldPath, const QString& tempPath,
                                                  const QString& newPath) {
            journal->IntendTemporary(oldPath, tempPath, newPath);
            if (m_outer && m_outer->BeforeFirstStep)
                m_outer->BeforeFirstStep(oldPath, tempPath, newPath);
        };
        if (m_outer)
            m_steps.BetweenSteps = m_outer->BetweenSteps;
        m_files.CaseSteps = &m_steps;
    }
    ~JournaledCaseSteps() { m_files.CaseSteps = m_outer; }
    JournaledCaseSteps(const JournaledCaseSteps&) = delete;
    JournaledCaseSteps& operator=(const JournaledCaseSteps&) = delete;

private:
    FileSystem& m_files;
    const FileSystem::CaseOnlySteps* m_outer;
    FileSystem::CaseOnlySteps m_steps;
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

// The files a run writes besides the tree must be writable before anything in the tree moves:
// a run that could not keep its records, or a restore run that could not log what failed,
// does not start. The dry run asks the same of its plan, so it refuses as the run would.
// The failure, with what to do about it in words where the drive is full.
Failure WithFullDiskAdvice(Failure failure) {
    if (failure.Number == FailureNumber::DiskFull)
        failure.Text += QStringLiteral(". The drive is full: free some space on it, then start "
                                       "again; nothing is lost meanwhile");
    return failure;
}

// The journal of a run in folder, created before anything is renamed; a journal that cannot be
// written stops the run there, with a message that says so.
std::unique_ptr<Journal> StartJournal(const QString& folder, Journal::Purpose purpose) {
    try {
        return std::make_unique<Journal>(folder, purpose);
    } catch (const Failure& failure) {
        const QString path = Journal::PathIn(folder);
        const QString text =
            QStringLiteral("The journal %1 cannot be written (%2)")
                .arg(path, QString(failure.Text).remove(QStringLiteral(" (") + path + u')'));
        Failure refused(failure.Number,
                        text +
                            QStringLiteral(", so the run did not start and nothing was renamed"));
        refused.Path = path;
        throw WithFullDiskAdvice(refused);
    }
}

void CheckRunFilesWritable(FileSystem& files, const QStringList& paths) {
    for (const QString& path : paths) {
        try {
            files.CheckWritable(path);
        } catch (const Failure& failure) {
            if (failure.Number != FailureNumber::DiskFull)
                throw;
            Failure refused(failure.Number,
                            QStringLiteral("%1 cannot be written (%2), so the run did not start "
                                           "and nothing was renamed")
                                .arg(path, failure.Text));
            refused.Path = path;
            throw WithFullDiskAdvice(refused);
        }
    }
}

// The failure of a record whose entry waited for the restore of a newer record that failed,
// the one that gives back blocked (the record's path, or a folder above it).
Failure ChainFailure(const QString& blocked) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Not restored: the newer record that gives \"%1\" back was not "
                                  "restored, so the entry at this path may be another one")
                       .arg(blocked));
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
    } catch (const RunStopped&) {
        outcome.Result = RunOutcome::Kind::Stopped;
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
        const JournaledCaseSteps caseSteps(m_files, journal.get());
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
            run.RenameJournal = journal.get();
            run.IdentityDevice = identityDevice;
            run.StopRequested = StopRequested ? &StopRequested : nullptr;
            run.Caps = caps.Empty() ? nullptr : &caps;
            ProcessFolder(root, run);
            if (settled)
                settled->EndPass(outcome.RenameCount, Progress && Progress->Cancelled());
        }
    } catch (const RunStopped&) {
        stopped = true;
    } catch (...) {
        passFailure = CaughtFailure();
    }
    held.Finish(RenamedFiles, outcome, passFailure);
    outcome.Cancelled = !passFailure && Progress && Progress->Cancelled();

    // Whatever ended the passes, the renames already made are recorded; the journal goes
    // only once they are safely in the restore file.
    bool written = false;
    try {
        // A run that renamed nothing leaves the restore file as it found it, or without one.
        written = outcome.RenameCount > 0 && WriteRestoreFile(m_files, RenamedFiles, restoreFile);
    } catch (...) {
        const Failure writeFailure = CaughtFailure();
        QString kept;
        if (journal)
            kept = QStringLiteral("; the renames are kept in ") + Journal::PathIn(m_settings.Path) +
                   QStringLiteral(" and are added to the restore file at the next start");
        // The user must learn where the renames made are recorded.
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
    if (journal) {
        try {
            journal->Remove();
        } catch (const Failure&) {
            // Left behind, it is recovered at the next start, which sees that its renames
            // are in the restore file already.
        }
    }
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

void RunDriver::RestoreRun(RunOutcome& outcome) {
    outcome.Result = RunOutcome::Kind::Restored;
    const QString restoreFile = m_settings.RestoreIniFileName;
    if (restoreFile.isEmpty()) {
        outcome.Result = RunOutcome::Kind::NoRestoreFile;
        return;
    }

    // The lines stand newest first: undone in file order, the renames are undone in exactly
    // the reverse of the order they were made in. The records stay packed in RenamedFiles,
    // each made text when it is worked on, so that a long file is never held as text whole.
    // The run holds no records of its own yet, so the file's are all there is to check.
    // A record of one rename as made (the identities beside the file tell) has its entry at its
    // current path only if the newer records of that path were restored; an earlier version
    // merged renames into one record.
    try {
        ReadRestoreFile(m_files, RenamedFiles, restoreFile);
    } catch (Failure& failure) {
        // A restore file gone since it was found is named, like a damaged one.
        if (failure.Path.isEmpty())
            failure.Path = restoreFile;
        throw;
    }
    const size_t count = size_t(RenamedFiles.Count());

    // Records written for another path of the tree (a stick mounted under another name) are
    // mapped onto the chosen folder; the usual confinement then holds.
    outcome.RecordsMovedFrom = WrittenForFolder(m_files, RenamedFiles, m_settings.Path);
    OriginalFile record;
    // Record i (from 0, in file order) as the run works on it, in `record`.
    auto read = [&](size_t i) {
        RenamedFiles.PathsAt(int(i) + 1, record.OriginalFileName, record.CurrentFileName);
        if (!outcome.RecordsMovedFrom.isEmpty()) {
            record.OriginalFileName =
                MapFolder(record.OriginalFileName, outcome.RecordsMovedFrom, m_settings.Path);
            record.CurrentFileName =
                MapFolder(record.CurrentFileName, outcome.RecordsMovedFrom, m_settings.Path);
        }
    };

    const QString errorLog = ErrorLogPathIn(m_files, m_settings.Path);
    CheckRunFilesWritable(m_files, {errorLog, Journal::PathIn(m_settings.Path)});

    // Every restore goes to a journal before it is made, so that a restore run stopped in
    // any way leaves the restore file to be brought up to date at the next start.
    std::unique_ptr<Journal> journal;
    if (Journaled)
        journal = StartJournal(m_settings.Path, Journal::Purpose::Restores);

    if (Progress)
        Progress->EntriesTotal = qint64(count);
    // A record refused because its earlier name is taken is tried again after the others,
    // which may free that name, for as long as a pass gives some entry its name back.
    std::vector<size_t> pending(count);
    for (size_t i = 0; i < count; ++i)
        pending[i] = i;
    // What became of each record: a byte a record, as a long file holds many.
    enum State : unsigned char {
        WasRestored = 1,
        HasFailed = 2,
        // Its failure stands in RestoreErrors.
        IsLogged = 4,
    };
    std::vector<unsigned char> states(count, 0);
    bool stopped = false;
    bool cancelled = false;
    std::optional<Failure> ended;
    try {
        const JournaledCaseSteps caseSteps(m_files, journal.get());
        // The chosen folder is resolved once for the run, not for every record, and held open
        // for its renames: each goes beneath that very folder.
        RestoreFolder chosen = RestoreFolderOf(m_files, m_settings.Path);
        chosen.Held = m_files.HoldFolder(chosen.Spelled);
        // The earlier paths of the records that failed. An older record whose entry lies at
        // such a path (or below it) waited for that very rename to free it: whatever is there
        // now is not its entry, so it fails too, and so on down the chain. A failure that a
        // later pass may retry blocks its chain for the pass only.
        QSet<QString> blockedForGood;
        QSet<QString> blockedThisPass;
        const auto blocker = [&](const QString& current) -> std::optional<QString> {
            if (blockedForGood.isEmpty() && blockedThisPass.isEmpty())
                return std::nullopt;
            for (QString path = current;; path = Paths::ParentOf(path)) {
                if (blockedForGood.contains(path) || blockedThisPass.contains(path))
                    return path;
                if (path.count(u'/') <= 1)
                    return std::nullopt;
            }
        };
        // Restores are announced and made in batches, one journal sync a batch. A record is
        // looked at for its chain once every record before it that names its path is made.
        RestoreBatch batch(m_files, chosen, journal.get(), BeforeRestoreRename);
        // The records failed for their chain, and whether a later pass may retry them.
        QHash<size_t, bool> chained;
        batch.Blocked = [&](size_t i, const OriginalFile& record) -> std::optional<Failure> {
            const std::optional<QString> at = blocker(record.CurrentFileName);
            if (!at)
                return std::nullopt;
            chained.insert(i, !blockedForGood.contains(*at));
            return ChainFailure(*at);
        };
        for (bool firstPass = true; !pending.empty() && !stopped && !cancelled; firstPass = false) {
            std::vector<size_t> taken;
            bool progress = false;
            blockedThisPass.clear();
            batch.Told = [&](size_t i, const OriginalFile& record,
                             const std::optional<Failure>& failure) {
                bool retried = failure && failure->Number == FailureNumber::FileExists;
                if (const auto chain = chained.constFind(i); chain != chained.cend()) {
                    retried = *chain;
                    chained.erase(chain);
                }
                // A name taken, in a file of merged records, may be held by the very entry of
                // an older record, which frees it when restored: only a record of one rename as
                // made tells that the older record's entry waits for this one.
                if (failure && record.CurrentFileName != record.OriginalFileName &&
                    (!RenamedFiles.MayBeMergedAt(int(i) + 1) || !retried))
                    (retried ? blockedThisPass : blockedForGood).insert(record.OriginalFileName);
                unsigned char& state = states[i];
                if (!failure) {
                    progress = true;
                    ++outcome.RestoredCount;
                    // Restored on a retry: its earlier failure is no failure any more.
                    if (state & IsLogged)
                        RestoreErrors.Remove(record.OriginalFileName);
                    state = WasRestored;
                } else {
                    state |= HasFailed;
                    if (!(state & IsLogged)) {
                        try {
                            RestoreErrors.Add(record.OriginalFileName, record.CurrentFileName,
                                              ErrorNumberOf(*failure), failure->Text,
                                              record.OriginalFileName);
                            state |= IsLogged;
                        } catch (const Failure&) {
                            // An error under this earlier name is kept already: the first
                            // one stands.
                        }
                    }
                    if (retried)
                        taken.push_back(i);
                }
                // A retry is told of only when it gives the name back.
                const bool restored = state & WasRestored;
                if (Restored && (firstPass || restored))
                    Restored(record.CurrentFileName, record.OriginalFileName, restored);
                if (Progress && Progress->EntryDone()) {
                    cancelled = true;
                    return false;
                }
                return true;
            };
            for (const size_t i : pending) {
                if (StopRequested && StopRequested()) {
                    stopped = true;
                    break;
                }
                read(i);
                if (Progress)
                    Progress->SetFolder(record.CurrentFileName);
                if (!batch.Add(i, record, RenamedFiles.IdentityAt(int(i) + 1)))
                    break;
            }
            // The records taken before a stop are made too, as each was before.
            batch.Make();
            if (!progress)
                break;
            pending = std::move(taken);
        }
    } catch (...) {
        // Whatever ended the restores, the restore file is brought up to date below.
        ended = CaughtFailure();
        stopped = true;
    }
    if (ListingCacheControl* cache = m_files.CacheControl())
        cache->ForgetListings();

    // What is not restored stays in the restore file, in its order, for a later restore once
    // the obstacle is gone; the error log lists every failure.
    FileCollection left;
    for (size_t i = count; i-- > 0;) {
        if (states[i] & WasRestored)
            continue;
        read(i);
        left.Append(record);
        left.CopyFactsFrom(left.Count(), RenamedFiles, int(i) + 1);
        if (states[i] & HasFailed)
            ++outcome.FailedRestoreCount;
    }

    // The error log is the only place the paths of failed restores survive should the
    // restore file go, so it is written first.
    QString writing = errorLog;
    try {
        if (WriteErrorLog(m_files, RestoreErrors, errorLog))
            outcome.ErrorLogWritten = errorLog;
        writing = restoreFile;
        if (left.Count() == 0)
            DeleteRestoreFile(m_files, restoreFile);
        else
            WriteRestoreFile(m_files, left, restoreFile);
    } catch (const Failure& failure) {
        // The journal stays: the next start takes the restores made out of the restore file.
        QString text = QStringLiteral("%1 could not be written (%2)").arg(writing, failure.Text);
        if (ended)
            text = ended->Text + QStringLiteral("; and ") + text;
        if (journal)
            text += QStringLiteral("; the restores made are kept in the journal %1, and the "
                                   "next start takes them out of the restore file")
                        .arg(Journal::PathIn(m_settings.Path));
        Failure refused(failure.Number, text);
        refused.Path = writing;
        throw WithFullDiskAdvice(refused);
    }
    if (left.Count() == 0) {
        SetDefaultConfig(m_settings);
        m_settings.RestoreIniFileName.clear();
        m_host.SetRestoreBoxEnabled(false);
    } else {
        outcome.Cancelled = cancelled;
        if (cancelled || stopped)
            outcome.RestoreFileWritten = restoreFile;
        else
            SetDefaultConfig(m_settings);
        m_settings.RestoreIniFileName = restoreFile;
        m_host.SetRestoreBoxEnabled(true);
    }
    if (journal) {
        try {
            journal->Remove();
        } catch (const Failure&) {
            // Left behind, it is recovered at the next start, which finds its restores taken
            // out of the restore file already.
        }
    }
    if (ended)
        throw WithFullDiskAdvice(*ended);
    if (stopped)
        throw RunStopped{};
}
