// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"
#include "logs/RestoreEntry.h"
#include "platform/Failure.h"

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

class FileSystem;
class Journal;

// The restores of a restore run, made in batches: the records added are gathered, then
// announced in the journal together, the journal made durable once, and the renames made in
// the order added, each refused one marked in the journal after them. A batch ends before a
// record that names a path of the batch, or a path inside one: the records of a batch are
// independent of each other but for a folder given its name back after the entries inside it,
// so the disk tells which of them were made whatever part of the batch a kill left made.
// A record whose rename goes to another folder or only changes the letter case (which may go
// through a temporary name) is made on its own, as is every record without a journal.
class RestoreBatch {
public:
    // Told each record's fate in the order the records were added: nothing when it got its
    // earlier name back, else the failure. Answers false to end the restores: the records of
    // the batch not made yet are then left as they are, and no more are made.
    using Outcome = std::function<bool(size_t index, const OriginalFile& record,
                                       const std::optional<Failure>& failure)>;

    RestoreBatch(FileSystem& fs, const RestoreFolder& chosen, Journal* journal,
                 const std::function<void()>& beforeRename);
    RestoreBatch(const RestoreBatch&) = delete;
    RestoreBatch& operator=(const RestoreBatch&) = delete;

    Outcome Told;
    // Asked of each record once every record added before it that names its paths (or a
    // folder above them) has been told: a failure it answers refuses the record unrenamed.
    std::function<std::optional<Failure>(size_t index, const OriginalFile& record)> Blocked;

    // Adds the record at index, whose entry must have identity (when known) to be renamed;
    // the batch gathered so far may be made first. Answers false once an outcome has ended
    // the restores. A journal that cannot take the restores throws the Failure that ends
    // the run.
    bool Add(size_t index, const OriginalFile& record, const EntryIdentity& identity);
    // Makes the records gathered. Answers false once an outcome has ended the restores.
    bool Make();

    static constexpr size_t MostRecords = 2048;

private:
    struct Entry {
        size_t Index;
        OriginalFile Record;
        EntryIdentity Identity;
        std::optional<RestoreStep> Step;
        std::optional<Failure> Refusal;
    };
    bool Tell(const Entry& entry);
    // Whether path or a folder above it is a path of the batch.
    bool Meets(const QString& path, qsizetype start) const;
    void Remember(const QString& path);
    size_t Key(QStringView path) const;

    FileSystem& m_fs;
    const RestoreFolder& m_chosen;
    Journal* m_journal;
    const std::function<void()>& m_beforeRename;
    bool m_foldCase = false;
    bool m_ended = false;
    std::vector<Entry> m_entries;
    // The batch's paths by their hashes: two paths that only share a hash end a batch early,
    // which costs a sync and nothing else.
    std::unordered_set<size_t> m_paths;
};
