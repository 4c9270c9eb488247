// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/FolderReader.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Reads folders on a few threads ahead of the code that goes through them. Reading a tree
// spends nearly all its time in the system calls (a look at each entry), and those of
// different folders run side by side. Folders are read in the order they are wanted.
class FolderPrefetch {
public:
    // Threads for a machine of this many cores: a few, leaving the rest to others.
    static int DefaultThreads();

    explicit FolderPrefetch(int threads);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // Queues the folder to be read (a folder wanted and not yet taken is queued once).
    void Want(const QString& folder);
    // The folder's entries as FolderReader::Read gives them, or its failure thrown; a folder
    // not wanted, or not yet begun, is read here and now. Its read entries are then
    // forgotten: a folder taken again is read again.
    std::vector<DiskEntry> Take(const QString& folder);

private:
    struct Slot {
        enum class State { Queued, Reading, Done } At = State::Queued;
        std::vector<DiskEntry> Entries;
        std::exception_ptr Error;
    };
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<QString> m_queue;
    QHash<QString, Slot> m_slots;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};
