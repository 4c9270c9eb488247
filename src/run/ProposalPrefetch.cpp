#include "run/ProposalPrefetch.h"
#include "app/RenameSettings.h"
#include "run/ProcessFile.h"

#include <algorithm>

namespace {

constexpr size_t kBatchSize = 8;
// More helpers than this find too little to do between two renames of the walk.
constexpr int kMostHelpers = 4;

} // namespace

ProposalPrefetch::ProposalPrefetch(const RenameSettings& settings, int threads)
    : m_settings(settings) {
    // The live set is made on first use; made here, before any helper reads it.
    m_settings.GoodCharSet();
    for (int i = 0; i < threads; ++i)
        m_helpers.emplace_back([this] { HelperLoop(); });
}

ProposalPrefetch::~ProposalPrefetch() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

int ProposalPrefetch::DefaultThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, kMostHelpers);
}

void ProposalPrefetch::Offer(const QStringList& names) {
    if (m_helpers.empty() || names.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        BatchPtr batch;
        for (const QString& name : names) {
            if (m_slots.contains(name))
                continue;
            if (!batch) {
                batch = std::make_shared<Batch>();
                batch->Names.reserve(kBatchSize);
            }
            m_slots.emplace(name, Slot{batch, batch->Names.size()});
            batch->Names.push_back(name);
            if (batch->Names.size() == kBatchSize)
                Queue(std::move(batch));
        }
        if (batch)
            Queue(std::move(batch));
    }
    m_queued.notify_all();
}

QString ProposalPrefetch::NewName(const QString& name) {
    std::unique_lock lock(m_mutex);
    const auto it = m_slots.find(name);
    if (it == m_slots.end()) {
        lock.unlock();
        return ProposeName(name, m_settings).NewName;
    }
    const Slot slot = std::move(it.value());
    m_slots.erase(it);
    Batch& batch = *slot.Owner;
    if (batch.Progress == Batch::State::Queued) {
        // No helper has got to it yet: the walk does the batch itself rather than wait. The
        // helpers pass over a batch that is no longer queued.
        batch.Progress = Batch::State::Working;
        lock.unlock();
        Work(batch);
        lock.lock();
        batch.Progress = Batch::State::Done;
        m_done.notify_all();
    } else {
        m_done.wait(lock, [&] { return batch.Progress == Batch::State::Done; });
    }
    if (!batch.Worked[slot.Index]) {
        lock.unlock();
        // Worked out again here, so that whatever stopped the rules reaches the walk.
        return ProposeName(name, m_settings).NewName;
    }
    return std::move(batch.Results[slot.Index]);
}

void ProposalPrefetch::Queue(BatchPtr batch) {
    // Sized here, so that working a batch out allocates nothing but the results themselves.
    batch->Results.resize(batch->Names.size());
    batch->Worked.assign(batch->Names.size(), 0);
    m_queue.push_back(std::move(batch));
}

void ProposalPrefetch::Work(Batch& batch) const {
    for (size_t i = 0; i < batch.Names.size(); ++i) {
        try {
            batch.Results[i] = ProposeName(batch.Names[i], m_settings).NewName;
            batch.Worked[i] = 1;
        } catch (...) {
            // Left to the walk, which meets the same failure when it works the name out.
        }
    }
}

void ProposalPrefetch::HelperLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const BatchPtr batch = std::move(m_queue.front());
        m_queue.pop_front();
        if (batch->Progress != Batch::State::Queued)
            continue;
        batch->Progress = Batch::State::Working;
        lock.unlock();
        Work(*batch);
        lock.lock();
        batch->Progress = Batch::State::Done;
        m_done.notify_all();
    }
}
