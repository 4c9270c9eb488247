#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RenameSettings;

// Works out on other cores the new names of the entries a walk is about to meet, while the
// walk itself waits for the disk. The rules give a name the same result wherever and whenever
// it is worked out, so a result done ahead serves any entry of that name.
//
// The settings must not change while this object lives: the helper threads read them.
class ProposalPrefetch {
public:
    // With no helper threads nothing is done ahead and NewName works every name out itself.
    ProposalPrefetch(const RenameSettings& settings, int threads);
    ~ProposalPrefetch();
    ProposalPrefetch(const ProposalPrefetch&) = delete;
    ProposalPrefetch& operator=(const ProposalPrefetch&) = delete;

    // Names the walk will soon ask NewName for.
    void Offer(const QStringList& names);
    // ProposeName(name, settings).NewName: the result worked out ahead when there is one (it
    // waits for one under way), else worked out here.
    QString NewName(const QString& name);

    // Helper threads for a run on this machine: one core stays with the walk.
    static int DefaultThreads();

private:
    // Names are handed out in small batches, so that a helper takes a lock once per batch and
    // the walk waits for little more than the name it needs.
    struct Batch {
        enum class State { Queued, Working, Done };
        std::vector<QString> Names;
        std::vector<QString> Results;
        // Per name: whether Results holds its result (the rules threw otherwise).
        std::vector<char> Worked;
        State Progress = State::Queued;
    };
    using BatchPtr = std::shared_ptr<Batch>;
    struct Slot {
        BatchPtr Owner;
        size_t Index = 0;
    };

    // Called with the lock held; batch is moved from.
    void Queue(BatchPtr batch);
    void Work(Batch& batch) const;
    void HelperLoop();

    const RenameSettings& m_settings;
    std::mutex m_mutex;
    // Told when a batch is queued (the helpers) and when one is done (the walk).
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<BatchPtr> m_queue;
    QHash<QString, Slot> m_slots;
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};
