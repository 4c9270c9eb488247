// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/FolderPrefetch.h"

#include <algorithm>

// Reads wanted folders on worker threads and hands each result over through a slot that goes from
// Queued to Reading to Done. Want adds a slot and a queue entry, Work reads one folder at a time
// with the mutex released, and Take waits for a read already begun or does an unbegun one itself.
// One mutex guards the queue, the slots and the ending flag.
int FolderPrefetch::DefaultThreads() {
    // An unknown core count comes as 0 and gives 2 threads; 16 cores give 8.
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

FolderPrefetch::FolderPrefetch(int threads) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

FolderPrefetch::~FolderPrefetch() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void FolderPrefetch::Want(const QString& folder) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_threads.empty() || m_slots.contains(folder))
            return;
        m_slots.insert(folder, Slot{});
        m_queue.push_back(folder);
    }
    m_queued.notify_one();
}

std::vector<DiskEntry> FolderPrefetch::Take(const QString& folder) {
    {
        std::unique_lock lock(m_mutex);
        auto it = m_slots.find(folder);
        if (it != m_slots.end() && it->At != Slot::State::Queued) {
            m_done.wait(lock, [&] {
                // Looked up again at each wake: inserts made while the lock was released may have
                // moved the table's contents.
                it = m_slots.find(folder);
                return it->At == Slot::State::Done;
            });
            Slot slot = std::move(*it);
            m_slots.erase(it);
            if (slot.Error)
                std::rethrow_exception(slot.Error);
            return std::move(slot.Entries);
        }
        // Not begun: its place in the queue is skipped once its slot is gone.
        if (it != m_slots.end())
            m_slots.erase(it);
    }
    return FolderReader::Read(folder);
}

void FolderPrefetch::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_ending)
            return;
        const QString folder = std::move(m_queue.front());
        m_queue.pop_front();
        const auto it = m_slots.find(folder);
        // Want, Take, Want of one folder can leave it queued twice; the entry that finds no Queued
        // slot is passed over.
        if (it == m_slots.end() || it->At != Slot::State::Queued)
            continue;
        it->At = Slot::State::Reading;
        lock.unlock();
        Slot read;
        read.At = Slot::State::Done;
        try {
            read.Entries = FolderReader::Read(folder);
        } catch (...) {
            read.Error = std::current_exception();
        }
        lock.lock();
        m_slots[folder] = std::move(read);
        m_done.notify_all();
    }
}
