// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProposeName.h"
#include "run/ProposalWorker.h"
#include "settings/RenameSettings.h"
#include "run/ProcessFile.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace {

// How far past the name it took last the walk looks for the next one: it passes over the
// chosen folder's own files, and over entries that went away.
constexpr size_t kLookAhead = 8;

// How long the helper waits for the next folder before it sleeps: long enough to span the
// walk of a folder whose entries need no rename, short beside a folder of renames.
constexpr auto kSpinTime = std::chrono::microseconds(100);

void PauseWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

FolderProposals::FolderProposals(const QStringList& names, const RenameSettings& settings,
                                 bool tellSettled)
    : m_settings(settings), m_tellSettled(tellSettled), m_slots(size_t(names.size())),
      m_workLeft(m_slots.size()) {
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i].Name = names.at(qsizetype(i));
}

ProposedName FolderProposals::TakeProposed(const QString& name) {
    const size_t end = std::min(m_slots.size(), m_walkAt + kLookAhead);
    for (size_t i = m_walkAt; i < end; ++i) {
        Slot& slot = m_slots[i];
        if (slot.Name != name)
            continue;
        m_walkAt = i + 1;
        // Neither the walk nor the helper reads a taken slot's names again: let the listed
        // name go now, so that a large folder does not hold every old name until it is left.
        struct LetNameGo {
            Slot& Taken;
            ~LetNameGo() { Taken.Name = QString(); }
        } letGo{slot};
        int expected = Pending;
        if (slot.Progress.compare_exchange_strong(expected, TakenOver, std::memory_order_acq_rel))
            break;
        // The helper is at it, or done with it.
        while (slot.Progress.load(std::memory_order_acquire) != Done)
            PauseWhileSpinning();
        if (!slot.Worked)
            break;
        ProposedName taken{std::move(slot.NewName), std::nullopt};
        if (const int settled = slot.Settled.load(std::memory_order_acquire);
            settled != SettledUnknown)
            taken.Settled = settled == SettledYes;
        return taken;
    }
    // Worked out here; the rules meet the same failure, if any, as they did on the helper.
    return {ProposeNewName(name, m_settings), std::nullopt};
}

bool FolderProposals::WorkOutNextName() {
    while (m_workLeft > 0) {
        if (m_abandoned.load(std::memory_order_relaxed))
            return false;
        Slot& slot = m_slots[--m_workLeft];
        int expected = Pending;
        if (!slot.Progress.compare_exchange_strong(expected, Working, std::memory_order_acq_rel))
            continue;
        Work(slot, m_settings);
        // The walk may take the new name, and let the slot's names go, from here on; the
        // helper works on with a copy.
        const QString newName =
            m_tellSettled && slot.Worked && slot.NewName != slot.Name ? slot.NewName : QString();
        slot.Progress.store(Done, std::memory_order_release);
        if (!newName.isNull())
            WorkOutSettled(slot, newName, m_settings);
        return true;
    }
    return false;
}

void FolderProposals::Work(Slot& slot, const RenameSettings& settings) {
    try {
        slot.NewName = ProposeNewName(slot.Name, settings);
        slot.Worked = true;
    } catch (...) {
        // Left to the walk, which works the name out again and meets the failure itself.
    }
}

void FolderProposals::WorkOutSettled(Slot& slot, const QString& newName,
                                     const RenameSettings& settings) {
    // Not known when the rules fail: the pass that meets the new name works it out.
    if (const std::optional<bool> settled = IsSettledName(newName, settings))
        slot.Settled.store(*settled ? SettledYes : SettledNo, std::memory_order_release);
}

ProposalWorker::ProposalWorker(const RenameSettings& settings) : m_settings(settings) {
    // The live set is made on first use; made here, before the helper reads it.
    m_settings.GoodCharSet();
    m_helper = std::thread([this] { HelperLoop(); });
}

ProposalWorker::~ProposalWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_helper.join();
}

bool ProposalWorker::Worthwhile() {
    // The cores this process may run on (taskset, a container's share), not the machine's:
    // on a single one the helper would only take turns with the walk, and spin while it waits.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed) >= 2;
    return std::thread::hardware_concurrency() >= 2;
}

std::shared_ptr<FolderProposals> ProposalWorker::Offer(const QStringList& names, bool tellSettled) {
    auto folder = std::make_shared<FolderProposals>(names, m_settings, tellSettled);
    // A folder of a few names is left to the walk, which reaches its first name at once: the
    // helper would win a name or two at the cost of being woken, or of spinning for the next
    // folder (on a tree of many two-file folders it spun for much of the run, for no gain that
    // could be told from the noise).
    if (names.size() < kLeastOffered)
        return folder;
    folder->m_offered = true;
    {
        const std::lock_guard lock(m_mutex);
        m_folders.push_back(folder);
        m_folderOffers.fetch_add(1, std::memory_order_release);
        m_offers.fetch_add(1, std::memory_order_release);
    }
    // Every folder offered wakes a sleeping helper.
    if (m_sleeping.load(std::memory_order_acquire))
        m_wake.notify_one();
    return folder;
}

void ProposalWorker::Leave(FolderProposals& folder) {
    folder.m_abandoned.store(true, std::memory_order_relaxed);
    if (!folder.m_offered)
        return;
    const std::lock_guard lock(m_mutex);
    // Nearly always the newest: the walk leaves folders in the order opposite to entering.
    for (auto it = m_folders.end(); it != m_folders.begin();) {
        --it;
        if (it->get() == &folder) {
            m_folders.erase(it);
            break;
        }
    }
}

void ProposalWorker::CheckSettled(QString newName) {
    if (m_walkChecks.empty())
        m_walkChecks.reserve(kChecksHanded);
    m_walkChecks.push_back(std::move(newName));
    if (m_walkChecks.size() < kChecksHanded)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_checks.push_back(SettledCheck{std::move(m_walkChecks), 0, {}});
        m_offers.fetch_add(1, std::memory_order_release);
    }
    m_walkChecks = {};
    if (m_sleeping.load(std::memory_order_acquire))
        m_wake.notify_one();
}

void ProposalWorker::TakeSettled(std::vector<QString>& settled) {
    const auto append = [&](std::vector<QString>& names) {
        for (QString& name : names)
            settled.push_back(std::move(name));
        names.clear();
    };
    SettledCheck own{std::move(m_walkChecks), 0, {}};
    m_walkChecks = {};
    Check(own);
    append(own.Settled);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The batches the helper has not started are quicker worked out here than waited for.
        while (!m_checks.empty()) {
            SettledCheck check = std::move(m_checks.front());
            m_checks.pop_front();
            lock.unlock();
            Check(check);
            append(check.Settled);
            lock.lock();
        }
        if (!m_checking)
            break;
        m_checkDone.wait(lock);
    }
    append(m_checked);
}

bool ProposalWorker::Check(SettledCheck& check, const std::atomic<unsigned>* folderOffers,
                           unsigned folderOffersSeen) const {
    for (; check.Done < check.Names.size(); ++check.Done) {
        if (folderOffers && folderOffers->load(std::memory_order_acquire) != folderOffersSeen)
            return false;
        QString& name = check.Names[check.Done];
        // Not known when the rules fail: the pass that meets the name works it out.
        if (IsSettledName(name, m_settings).value_or(false))
            check.Settled.push_back(std::move(name));
        name = QString();
    }
    return true;
}

void ProposalWorker::HelperLoop() {
    for (;;) {
        std::shared_ptr<FolderProposals> folder;
        std::optional<SettledCheck> check;
        unsigned seen;
        unsigned foldersSeen;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            seen = m_offers.load(std::memory_order_relaxed);
            foldersSeen = m_folderOffers.load(std::memory_order_relaxed);
            for (auto it = m_folders.rbegin(); it != m_folders.rend() && !folder; ++it) {
                if ((*it)->m_workLeft > 0)
                    folder = *it;
            }
            // The names of a folder are needed first; the names to check, by the next pass.
            if (!folder && !m_checks.empty()) {
                check.emplace(std::move(m_checks.front()));
                m_checks.pop_front();
                m_checking = true;
            }
        }
        if (folder) {
            // Back to the choice of folder as soon as the walk lists a newer one.
            while (folder->WorkOutNextName() && m_offers.load(std::memory_order_acquire) == seen) {
            }
            continue;
        }
        if (check) {
            const bool finished = Check(*check, &m_folderOffers, foldersSeen);
            {
                const std::lock_guard lock(m_mutex);
                m_checking = false;
                if (finished) {
                    for (QString& name : check->Settled)
                        m_checked.push_back(std::move(name));
                } else {
                    m_checks.push_front(std::move(*check));
                }
            }
            m_checkDone.notify_all();
            continue;
        }

        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (unsigned spin = 1; m_offers.load(std::memory_order_acquire) == seen; ++spin) {
            PauseWhileSpinning();
            if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until)
                break;
        }
        if (m_offers.load(std::memory_order_acquire) != seen)
            continue;
        std::unique_lock lock(m_mutex);
        m_sleeping.store(true, std::memory_order_release);
        m_wake.wait(lock,
                    [&] { return m_stopping || m_offers.load(std::memory_order_relaxed) != seen; });
        m_sleeping.store(false, std::memory_order_relaxed);
    }
}
