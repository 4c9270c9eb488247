// SPDX-License-Identifier: GPL-3.0-or-later
// The restore run: every record of the restore file given its earlier name back, what failed
// logged, and the restore file left holding what was not restored.
#include "run/RunDriver.h"
#include "logs/ErrorLog.h"
#include "logs/Journal.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "platform/Paths.h"
#include "run/RenameRun.h"
#include "run/RestoreBatch.h"
#include "run/RunHost.h"
#include "run/RunProgress.h"
#include "run/RunSafeguards.h"
#include "settings/RenameSettings.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace {

// What became of each record: a byte a record, as a long file holds many.
enum RecordState : unsigned char {
    WasRestored = 1,
    HasFailed = 2,
    // Its failure stands in the run's restore errors.
    IsLogged = 4,
};

// The failure of a record whose entry waited for the restore of a newer record that failed,
// the one that gives back blocked (the record's path, or a folder above it).
Failure ChainFailure(const QString& blocked) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Not restored: the newer record that gives \"%1\" back was not "
                                  "restored, so the entry at this path may be another one")
                       .arg(blocked));
}

// The lines stand newest first: undone in file order, the renames are undone in exactly the
// reverse of the order they were made in. The records stay packed, each made text when it is
// worked on, so that a long file is never held as text whole. The run holds no records of its
// own yet, so the file's are all there is to check. A record of one rename as made (the
// identities beside the file tell) has its entry at its current path only if the newer
// records of that path were restored; an earlier version merged renames into one record.
void ReadRecords(FileSystem& files, FileCollection& records, const QString& restoreFile) {
    try {
        ReadRestoreFile(files, records, restoreFile);
    } catch (Failure& failure) {
        // A restore file gone since it was found is named, like a damaged one.
        if (failure.Path.isEmpty())
            failure.Path = restoreFile;
        throw;
    }
}

// Record i (from 0, in file order) as the run works on it: records written for another path
// of the tree (a stick mounted under another name) are mapped onto the chosen folder, where
// the usual confinement then holds.
class RecordReader {
public:
    RecordReader(const FileCollection& records, const QString& movedFrom, const QString& folder)
        : m_records(records), m_movedFrom(movedFrom), m_folder(folder) {}

    const OriginalFile& Read(size_t i) {
        m_records.PathsAt(int(i) + 1, m_record.OriginalFileName, m_record.CurrentFileName);
        if (!m_movedFrom.isEmpty()) {
            m_record.OriginalFileName = MapFolder(m_record.OriginalFileName, m_movedFrom, m_folder);
            m_record.CurrentFileName = MapFolder(m_record.CurrentFileName, m_movedFrom, m_folder);
        }
        return m_record;
    }

private:
    const FileCollection& m_records;
    const QString m_movedFrom;
    const QString m_folder;
    OriginalFile m_record;
};

// The restores, record by record in file order, announced and made in batches, one journal
// sync a batch. A record refused because its earlier name is taken is tried again after the
// others, which may free that name, for as long as a pass gives some entry its name back.
class RestorePasses {
public:
    RestorePasses(RunDriver& driver, RunOutcome& outcome, RecordReader& records, size_t count)
        : States(count, 0), m_driver(driver), m_outcome(outcome), m_records(records),
          m_pending(count) {
        for (size_t i = 0; i < count; ++i)
            m_pending[i] = i;
    }

    // Makes the restores beneath the chosen folder until every record is tried, or one is
    // stopped or cancelled.
    void Run(FileSystem& files, const RestoreFolder& chosen, Journal* journal) {
        // A record is looked at for its chain once every record before it that names its path
        // is made.
        RestoreBatch batch(files, chosen, journal, m_driver.BeforeRestoreRename);
        batch.Blocked = [this](size_t i, const OriginalFile& record) { return Blocked(i, record); };
        batch.Told = [this](size_t i, const OriginalFile& record,
                            const std::optional<Failure>& failure) {
            return Told(i, record, failure);
        };
        for (m_firstPass = true; !m_pending.empty() && !Stopped && !Cancelled;
             m_firstPass = false) {
            m_taken.clear();
            m_progress = false;
            m_blockedThisPass.clear();
            for (const size_t i : m_pending) {
                if (m_driver.StopRequested && m_driver.StopRequested()) {
                    Stopped = true;
                    break;
                }
                const OriginalFile& record = m_records.Read(i);
                if (m_driver.Progress)
                    m_driver.Progress->SetFolder(record.CurrentFileName);
                if (!batch.Add(i, record, m_driver.RenamedFiles.IdentityAt(int(i) + 1)))
                    break;
            }
            // The records taken before a stop are made too, as each was before.
            batch.Make();
            if (!m_progress)
                break;
            m_pending = std::move(m_taken);
        }
    }

    // What became of each record (RecordState).
    std::vector<unsigned char> States;
    bool Stopped = false;
    bool Cancelled = false;

private:
    // The earlier path of a record that failed at or above current, if any.
    std::optional<QString> Blocker(const QString& current) const {
        if (m_blockedForGood.isEmpty() && m_blockedThisPass.isEmpty())
            return std::nullopt;
        for (QString path = current;; path = Paths::ParentOf(path)) {
            if (m_blockedForGood.contains(path) || m_blockedThisPass.contains(path))
                return path;
            if (path.count(u'/') <= 1)
                return std::nullopt;
        }
    }

    std::optional<Failure> Blocked(size_t i, const OriginalFile& record) {
        const std::optional<QString> at = Blocker(record.CurrentFileName);
        if (!at)
            return std::nullopt;
        m_chained.insert(i, !m_blockedForGood.contains(*at));
        return ChainFailure(*at);
    }

    // Takes in the fate of record i; false ends the restores (a cancel).
    bool Told(size_t i, const OriginalFile& record, const std::optional<Failure>& failure) {
        bool retried = failure && failure->Number == FailureNumber::FileExists;
        if (const auto chain = m_chained.constFind(i); chain != m_chained.cend()) {
            retried = *chain;
            m_chained.erase(chain);
        }
        // A name taken, in a file of merged records, may be held by the very entry of an older
        // record, which frees it when restored: only a record of one rename as made tells that
        // the older record's entry waits for this one.
        if (failure && record.CurrentFileName != record.OriginalFileName &&
            (!m_driver.RenamedFiles.MayBeMergedAt(int(i) + 1) || !retried))
            (retried ? m_blockedThisPass : m_blockedForGood).insert(record.OriginalFileName);
        unsigned char& state = States[i];
        if (!failure) {
            m_progress = true;
            ++m_outcome.RestoredCount;
            // Restored on a retry: its earlier failure is no failure any more.
            if (state & IsLogged)
                m_driver.RestoreErrors.Remove(record.OriginalFileName);
            state = WasRestored;
        } else {
            state |= HasFailed;
            if (!(state & IsLogged)) {
                try {
                    m_driver.RestoreErrors.Add(record.OriginalFileName, record.CurrentFileName,
                                               ErrorNumberOf(*failure), failure->Text,
                                               record.OriginalFileName);
                    state |= IsLogged;
                } catch (const Failure&) {
                    // An error under this earlier name is kept already: the first one stands.
                }
            }
            if (retried)
                m_taken.push_back(i);
        }
        // A retry is told of only when it gives the name back.
        const bool restored = state & WasRestored;
        if (m_driver.Restored && (m_firstPass || restored))
            m_driver.Restored(record.CurrentFileName, record.OriginalFileName, restored);
        if (m_driver.Progress && m_driver.Progress->EntryDone()) {
            Cancelled = true;
            return false;
        }
        return true;
    }

    RunDriver& m_driver;
    RunOutcome& m_outcome;
    RecordReader& m_records;
    // The records to try in this pass, and those to try again in the next.
    std::vector<size_t> m_pending;
    std::vector<size_t> m_taken;
    bool m_firstPass = true;
    // Whether this pass gave some entry its name back.
    bool m_progress = false;
    // The earlier paths of the records that failed. An older record whose entry lies at such
    // a path (or below it) waited for that very rename to free it: whatever is there now is
    // not its entry, so it fails too, and so on down the chain. A failure that a later pass
    // may retry blocks its chain for the pass only.
    QSet<QString> m_blockedForGood;
    QSet<QString> m_blockedThisPass;
    // The records failed for their chain, and whether a later pass may retry them.
    QHash<size_t, bool> m_chained;
};

// What is not restored stays in the restore file, in its order, for a later restore once the
// obstacle is gone. Counts the records that failed in outcome.
FileCollection RecordsLeft(const FileCollection& records, RecordReader& reader,
                           const std::vector<unsigned char>& states, RunOutcome& outcome) {
    FileCollection left;
    for (size_t i = states.size(); i-- > 0;) {
        if (states[i] & WasRestored)
            continue;
        left.Append(reader.Read(i));
        left.CopyFactsFrom(left.Count(), records, int(i) + 1);
        if (states[i] & HasFailed)
            ++outcome.FailedRestoreCount;
    }
    return left;
}

// Writes the error log and the restore file of what is left. The error log is the only place
// the paths of failed restores survive should the restore file go, so it is written first.
// ended is what ended the restores, if anything did; journalKept names the journal when there
// is one.
void WriteWhatIsLeft(FileSystem& files, const ErrorCollection& errors, const QString& errorLog,
                     const FileCollection& left, const QString& restoreFile,
                     const std::optional<Failure>& ended, const QString& journalKept,
                     RunOutcome& outcome) {
    QString writing = errorLog;
    try {
        if (WriteErrorLog(files, errors, errorLog))
            outcome.ErrorLogWritten = errorLog;
        writing = restoreFile;
        if (left.Count() == 0)
            DeleteRestoreFile(files, restoreFile);
        else
            WriteRestoreFile(files, left, restoreFile);
    } catch (const Failure& failure) {
        // The journal stays: the next start takes the restores made out of the restore file.
        QString text = QStringLiteral("%1 could not be written (%2)").arg(writing, failure.Text);
        if (ended)
            text = ended->Text + QStringLiteral("; and ") + text;
        if (!journalKept.isEmpty())
            text += QStringLiteral("; the restores made are kept in the journal %1, and the "
                                   "next start takes them out of the restore file")
                        .arg(journalKept);
        Failure refused(failure.Number, text);
        refused.Path = writing;
        throw WithFullDiskAdvice(refused);
    }
}

} // namespace

void RunDriver::RestoreRun(RunOutcome& outcome) {
    outcome.Result = RunOutcome::Kind::Restored;
    const QString restoreFile = m_settings.RestoreIniFileName;
    if (restoreFile.isEmpty()) {
        outcome.Result = RunOutcome::Kind::NoRestoreFile;
        return;
    }
    ReadRecords(m_files, RenamedFiles, restoreFile);
    const size_t count = size_t(RenamedFiles.Count());
    outcome.RecordsMovedFrom = WrittenForFolder(m_files, RenamedFiles, m_settings.Path);
    RecordReader records(RenamedFiles, outcome.RecordsMovedFrom, m_settings.Path);

    const QString errorLog = ErrorLogPathIn(m_files, m_settings.Path);
    CheckRunFilesWritable(m_files, {errorLog, Journal::PathIn(m_settings.Path)});
    // Every restore goes to a journal before it is made, so that a restore run stopped in any
    // way leaves the restore file to be brought up to date at the next start.
    std::unique_ptr<Journal> journal;
    if (Journaled)
        journal = StartJournal(m_settings.Path, Journal::Purpose::Restores);

    if (Progress)
        Progress->EntriesTotal = qint64(count);
    RestorePasses passes(*this, outcome, records, count);
    std::optional<Failure> ended;
    try {
        const JournaledCaseSteps caseSteps(m_files, journal.get());
        // The chosen folder is resolved once for the run, not for every record, and held open
        // for its renames: each goes beneath that very folder.
        RestoreFolder chosen = RestoreFolderOf(m_files, m_settings.Path);
        chosen.Held = m_files.HoldFolder(chosen.Spelled);
        passes.Run(m_files, chosen, journal.get());
    } catch (...) {
        // Whatever ended the restores, the restore file is brought up to date below.
        ended = CaughtFailure();
        passes.Stopped = true;
    }
    if (ListingCacheControl* cache = m_files.CacheControl())
        cache->ForgetListings();

    const FileCollection left = RecordsLeft(RenamedFiles, records, passes.States, outcome);
    WriteWhatIsLeft(m_files, RestoreErrors, errorLog, left, restoreFile, ended,
                    journal ? Journal::PathIn(m_settings.Path) : QString(), outcome);
    if (left.Count() == 0) {
        SetDefaultConfig(m_settings);
        m_settings.RestoreIniFileName.clear();
        m_host.SetRestoreBoxEnabled(false);
    } else {
        outcome.Cancelled = passes.Cancelled;
        if (passes.Cancelled || passes.Stopped)
            outcome.RestoreFileWritten = restoreFile;
        else
            SetDefaultConfig(m_settings);
        m_settings.RestoreIniFileName = restoreFile;
        m_host.SetRestoreBoxEnabled(true);
    }
    // Left behind, the journal would be recovered at the next start, which finds its restores
    // taken out of the restore file already.
    RemoveJournal(journal.get());
    if (ended)
        throw WithFullDiskAdvice(*ended);
    if (passes.Stopped)
        throw RunStopped{};
}
