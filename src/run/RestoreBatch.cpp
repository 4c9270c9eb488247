// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RestoreBatch.h"
#include "logs/Journal.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"

#include <QHash>

// Queues restores so that many renames share one journal sync. Add turns a record into a checked
// step, has the queue made first when the record touches a path in it, then queues the record or
// restores it at once. Make writes the journal lines, syncs, renames and tells the outcomes.
// m_entries and m_paths describe one queue and are emptied together; once m_ended is set, later
// calls answer false. Told must be set before the first Add, and a last Make is needed for records
// still queued. The chosen folder and beforeRename are held by reference and must outlive the
// batch.
RestoreBatch::RestoreBatch(FileSystem& fs, const RestoreFolder& chosen, Journal* journal,
                           const std::function<void()>& beforeRename)
    : m_fs(fs), m_chosen(chosen), m_journal(journal), m_beforeRename(beforeRename) {
    if (m_journal)
        m_foldCase = m_fs.IgnoresCase(m_chosen.Spelled);
}

// Remember and Meets both use this key, so where case is ignored "/d/A" and "/d/a" meet.
size_t RestoreBatch::Key(QStringView path) const {
    if (m_foldCase)
        return qHash(path.toString().toCaseFolded());
    return qHash(path);
}

// With start 3, "/d/a/b" is tried as "/d/a", then whole. Batch paths inside path are not looked
// for, which lets a folder follow its own entries into one batch.
bool RestoreBatch::Meets(const QString& path, qsizetype start) const {
    for (qsizetype slash = path.indexOf(u'/', start); slash >= 0;
         slash = path.indexOf(u'/', slash + 1)) {
        if (m_paths.contains(Key(QStringView(path).first(slash))))
            return true;
    }
    return m_paths.contains(Key(path));
}

void RestoreBatch::Remember(const QString& path) {
    m_paths.insert(Key(path));
}

bool RestoreBatch::Tell(const Entry& entry) {
    if (!Told(entry.Index, entry.Record, entry.Refusal))
        m_ended = true;
    return !m_ended;
}

bool RestoreBatch::Add(size_t index, const OriginalFile& record, const EntryIdentity& identity) {
    if (m_ended)
        return false;
    Entry entry{index, record, identity, {}, {}};
    if (!m_journal) {
        if (Blocked)
            entry.Refusal = Blocked(index, record);
        if (!entry.Refusal)
            entry.Refusal =
                TryRestore(m_fs, record, m_chosen, m_beforeRename, nullptr, &entry.Identity);
        return Tell(entry);
    }
    try {
        entry.Step = CheckedRestore(record, m_chosen);
    } catch (const Failure& failure) {
        // The refused record goes on without a step, so it is still told in its turn.
        entry.Refusal = failure;
    }
    bool alone = false;
    if (entry.Step) {
        const RestoreStep& step = *entry.Step;
        const qsizetype folder = Paths::LastSlash(step.From) + 1;
        // "/d/b.txt" and "/d/a.txt" both give folder 3 and share "/d/", so they count as one
        // folder.
        const bool sameFolder =
            Paths::LastSlash(step.To) + 1 == folder &&
            QStringView(step.To).first(folder) == QStringView(step.From).first(folder);
        alone =
            !sameFolder || FolderListing::EqualIgnoringCase(QStringView(step.From).sliced(folder),
                                                            QStringView(step.To).sliced(folder));
        if (alone || m_entries.size() >= MostRecords || Meets(step.From, step.FromStart) ||
            Meets(step.To, step.ToStart)) {
            if (!Make())
                return false;
        }
    } else if (!m_entries.empty() && Meets(record.CurrentFileName, 0)) {
        if (!Make())
            return false;
    }
    // Asked only after the Make above, so the answer can rest on outcomes already told. Its
    // failure replaces one from the check.
    if (Blocked) {
        if (std::optional<Failure> failure = Blocked(index, record)) {
            entry.Step.reset();
            entry.Refusal = std::move(failure);
            alone = false;
        }
    }
    if (alone) {
        // Told straight away: the batch before it is made and told already.
        entry.Step.reset();
        entry.Refusal =
            TryRestore(m_fs, record, m_chosen, m_beforeRename, m_journal, &entry.Identity);
        return Tell(entry);
    }
    if (entry.Step) {
        Remember(entry.Step->From);
        Remember(entry.Step->To);
    }
    m_entries.push_back(std::move(entry));
    if (m_entries.size() >= MostRecords)
        return Make();
    return true;
}

bool RestoreBatch::Make() {
    // Taken out before anything can throw, so a later Make cannot repeat these records.
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    m_paths.clear();
    if (m_ended || entries.empty())
        return !m_ended;
    // A journal that cannot take every line (a full disk) ends the run once the records it
    // took are made: what came before a refused line is whole and goes to the disk with the
    // sync. A sync refused makes none.
    size_t held = 0;
    bool announced = false;
    std::optional<Failure> journalFull;
    try {
        for (; held < entries.size(); ++held) {
            if (entries[held].Step) {
                announced = true;
                m_journal->Hold(entries[held].Step->From, entries[held].Step->To);
            }
        }
    } catch (const Failure& failure) {
        journalFull = JournalRefusal(m_chosen, failure);
    }
    // No rename may come before this sync; a batch of refusals alone needs none.
    try {
        if (announced)
            m_journal->MakeDurable();
    } catch (const Failure& failure) {
        throw journalFull ? *journalFull : JournalRefusal(m_chosen, failure);
    }
    // If the third of five lines is refused, held is 2: the first two records go on, the rest are
    // dropped untold.
    entries.erase(entries.begin() + std::ptrdiff_t(held), entries.end());
    bool refused = false;
    for (Entry& entry : entries) {
        if (entry.Step) {
            try {
                if (m_beforeRename)
                    m_beforeRename();
                MakeRestore(m_fs, m_chosen, *entry.Step, &entry.Identity);
            } catch (const Failure& failure) {
                entry.Refusal = failure;
                refused = true;
                try {
                    m_journal->Unmade(entry.Step->From, entry.Step->To);
                } catch (const Failure& journalFailure) {
                    throw JournalRefusal(m_chosen, journalFailure);
                }
            }
        }
        // Leaving the loop here still reaches the sync of refusals below.
        if (!Tell(entry))
            break;
    }
    // A refusal must be on the disk before any later line: a later batch would tell the
    // refused rename made.
    if (refused) {
        try {
            m_journal->MakeDurable();
        } catch (const Failure& failure) {
            throw journalFull ? *journalFull : JournalRefusal(m_chosen, failure);
        }
    }
    // Thrown last, once the records that were announced have been made and told.
    if (journalFull)
        throw *journalFull;
    return !m_ended;
}
