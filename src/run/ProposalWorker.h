// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RenameSettings;

// A new name worked out ahead, and whether the rules leave that new name as it is
// (ProposeName(NewName).NewName == NewName), when that was worked out too.
struct ProposedName {
    QString NewName;
    std::optional<bool> Settled;
};

// The new names of one folder's entries, worked out ahead by a ProposalWorker while the walk
// renames. The walk takes them in listing order; each name is worked out exactly once, by
// the worker or, when the walk gets there first, by the walk itself.
class FolderProposals {
public:
    // With tellSettled, the helper also works out whether each new name is settled.
    FolderProposals(const QStringList& names, const RenameSettings& settings,
                    bool tellSettled = false);

    // ProposeName(name, settings).NewName. A name the folder was not listed with (an entry a
    // rename brought in) is worked out here.
    QString Take(const QString& name) { return TakeProposed(name).NewName; }
    // The same, with whether the new name is settled when the helper has worked that out by
    // then: never for a name worked out here, where it is left to whoever needs it.
    ProposedName TakeProposed(const QString& name);
    // Whether the helper was given the folder.
    bool Offered() const { return m_offered; }

private:
    friend class ProposalWorker;
    enum State : int { Pending, Working, Done, TakenOver };
    enum Settledness : int { SettledUnknown, SettledNo, SettledYes };
    struct Slot {
        QString Name;
        QString NewName;
        // Whether NewName holds the result (the rules threw otherwise).
        bool Worked = false;
        // Whether NewName is settled (SettledNo, SettledYes), told after Done: the walk does
        // not wait for it.
        std::atomic<int> Settled{SettledUnknown};
        std::atomic<int> Progress{Pending};
    };

    // Works out the next pending name the walk has not reached; false when none is left.
    bool WorkOutNextName();
    static void Work(Slot& slot, const RenameSettings& settings);
    static void WorkOutSettled(Slot& slot, const QString& newName, const RenameSettings& settings);

    const RenameSettings& m_settings;
    const bool m_tellSettled;
    std::vector<Slot> m_slots;
    // Where the walk looks first: just past the name it took last.
    size_t m_walkAt = 0;
    // The worker goes from the last name back, the walk from the first on: where the walk
    // is quicker (no renames), the two share the folder instead of taking turns at one name.
    // The slots before this one are left to the worker; only the worker moves it.
    size_t m_workLeft = 0;
    // Set when the walk has left the folder: what is still pending is not needed.
    std::atomic<bool> m_abandoned{false};
    // Whether the helper was given the folder (a folder of a few names is the walk's alone).
    bool m_offered = false;
};

// One helper thread that works out the new names of the folders the walk has just listed,
// the newest folder first (the walk goes depth first, so that is the one it walks next). The
// rules give a name the same result wherever and whenever they work it out.
//
// The settings must not change while this object lives: the helper reads them.
class ProposalWorker {
public:
    explicit ProposalWorker(const RenameSettings& settings);
    ~ProposalWorker();
    ProposalWorker(const ProposalWorker&) = delete;
    ProposalWorker& operator=(const ProposalWorker&) = delete;

    // Hands a folder's names to the helper; the walk takes their new names from the answer
    // and calls Leave(folder) when it is done with the folder. A folder of fewer than
    // kLeastOffered names is not given to the helper: the answer works each name out as the
    // walk takes it. With tellSettled the helper also tells which new names are settled.
    std::shared_ptr<FolderProposals> Offer(const QStringList& names, bool tellSettled = false);
    void Leave(FolderProposals& folder);
    static constexpr qsizetype kLeastOffered = 4;

    // Hands over a new name the walk gave an entry, fitted as a file's, that no one told as
    // settled or not: the helper works that out while the walk renames on, rather than the
    // next pass when it meets the entry. The names go over in batches, one lock a batch.
    void CheckSettled(QString newName);
    // Appends to `settled` every name handed to CheckSettled since the last call that the
    // rules leave as they are; what the helper has not got to is worked out here. A name the
    // rules fail on is left out, for the pass that meets it to meet the failure.
    void TakeSettled(std::vector<QString>& settled);
    static constexpr size_t kChecksHanded = 64;

    // Whether this machine has a core to spare for the helper.
    static bool Worthwhile();

private:
    struct SettledCheck {
        std::vector<QString> Names;
        // The names worked out so far, and those of them found settled.
        size_t Done = 0;
        std::vector<QString> Settled;
    };

    void HelperLoop();
    // Works the batch out, on the helper until a folder is offered (false then), elsewhere
    // whole.
    bool Check(SettledCheck& check, const std::atomic<unsigned>* folderOffers = nullptr,
               unsigned folderOffersSeen = 0) const;

    const RenameSettings& m_settings;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The folders offered and not yet left, oldest first.
    std::vector<std::shared_ptr<FolderProposals>> m_folders;
    // Counts every Offer, so that the helper sees a newer folder without taking the lock.
    std::atomic<unsigned> m_offers{0};
    // Counts the folders offered alone: a batch of names to check gives way to a folder.
    std::atomic<unsigned> m_folderOffers{0};
    std::atomic<bool> m_sleeping{false};
    bool m_stopping = false;
    // The walk's names to check, not handed over yet (the walk's alone).
    std::vector<QString> m_walkChecks;
    // The batches handed over and not started; whether the helper holds one; the settled
    // names of the batches it finished; told when it gives one back or finishes it.
    std::deque<SettledCheck> m_checks;
    bool m_checking = false;
    std::vector<QString> m_checked;
    std::condition_variable m_checkDone;
    std::thread m_helper;
};
