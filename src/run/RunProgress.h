// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// How far a run has come, for a window on another thread to show, and that window's request
// to stop it. Every member may be read from any thread at any time. The run looks at the
// request after each entry and then ends as a run without failures ends, its records written.
class RunProgress {
public:
    // Entries the walk dealt with over all passes (rename run), or records tried (restore run).
    std::atomic<qint64> EntriesDone{0};
    // The records a restore run tries; 0 for a rename run, whose total is not known ahead.
    std::atomic<qint64> EntriesTotal{0};
    // The pass of a rename run, 1 to 3; 0 for a restore run.
    std::atomic<int> Pass{0};
    // EntriesDone when the pass began, so that a pass's own count can be told.
    std::atomic<qint64> PassStart{0};
    std::atomic<bool> CancelRequested{false};

    // The folder the walk is in; for a restore run, the entry being restored.
    void SetFolder(const QString& folder) {
        const std::lock_guard lock(m_mutex);
        m_folder = folder;
    }
    QString Folder() const {
        const std::lock_guard lock(m_mutex);
        return m_folder;
    }

    // Counts one entry as done; answers whether the run is to stop now.
    bool EntryDone() {
        EntriesDone.fetch_add(1, std::memory_order_relaxed);
        return CancelRequested.load(std::memory_order_relaxed);
    }
    bool Cancelled() const { return CancelRequested.load(std::memory_order_relaxed); }

private:
    mutable std::mutex m_mutex;
    QString m_folder;
};
