// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/CopyOutcome.h"
#include "copy/FileCopier.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class CopyMap;

// Carries a copy plan out on the destination, folder by folder, each folder's entries made
// in the plan's order. Every change is recorded in the map before it is made; every file is
// written under a temporary name and takes its own name, replacing nothing, once complete and
// on the device. Copies are written in groups (up to kBatchFiles files or kBatchBytes bytes),
// flushed to the device together, their records written together, then named one by one. A
// full group is flushed on a thread of its own while the next one is written; it is recorded
// and named once that flush is through, before the next group is flushed. The copies of a
// group are written side by side by a few writer threads, each into the staging folder; they
// take their names on the run's own thread, in the plan's order.
class CopyExecutor {
public:
    CopyExecutor(const CopyPlan& plan, const QString& source, const QString& dest, CopyMap& map,
                 const CopyHooks& hooks, CopyOutcome& outcome, std::function<void()> sync);

    ~CopyExecutor();
    CopyExecutor(const CopyExecutor&) = delete;
    CopyExecutor& operator=(const CopyExecutor&) = delete;

    // Throws the destination's Failure that ends the run, and RunStopped when a stop is asked.
    void Run();

private:
    // Answers whether anything in the folder changed.
    bool RunFolder(int index);
    void WriteCopy(const PlanItem& item, bool update, int folder);
    // Every copy written so far takes its name.
    void Flush();
    // Waits until the writers have written every copy handed to them; the copies whose source
    // could not be read are counted and leave the group. A copy that failed on the
    // destination ends the group there: the copies before it take their names, the ones
    // after are removed, and the failure is thrown.
    void Drain();
    // Each writer writes the copies its destination cannot make without a name into a folder
    // of its own in the staging folder.
    void Writer(const QString& into);
    QString WriterFolder(unsigned writer) const;
    // Removes the writers' folders and the staging folder, once empty.
    void RemoveStaging();
    // The full group is flushed in the background, once the one flushed before is named.
    void FlushInBackground();
    // The group flushed in the background takes its names, once its flush is through.
    void FinishBackground();
    struct Pending;
    // The group's copies, flushed to the device, are recorded and take their names.
    void Name(std::deque<Pending>& pending);
    void Move(const QString& from, const QString& to);
    void Tell(const char16_t* what, const PlanFolder& folder, const PlanItem& item);
    QString SourcePath(const QString& rel) const;
    QString DestPath(const QString& rel) const;

    const CopyPlan& m_plan;
    QString m_source;
    QString m_dest;
    CopyMap& m_map;
    const CopyHooks& m_hooks;
    CopyOutcome& m_outcome;
    QString m_staging;
    // Flushes everything written to the destination's file system; a failure is thrown.
    std::function<void()> m_sync;

    // A copy written to the staging folder that has not taken its name yet.
    struct Pending {
        const PlanItem* Item = nullptr;
        // The plan's folder it goes into.
        int Folder = 0;
        WrittenCopy Written;
        bool Update = false;
        // Set by the writer: why the source could not be read, or the destination's failure.
        std::optional<PlanSkip> Unreadable;
        std::exception_ptr Error;
    };
    // A deque: the writers hold on to its entries while more are added.
    std::deque<Pending> m_pending;
    // The group being flushed in the background, and how that flush failed.
    std::deque<Pending> m_flushing;
    // The writer threads, the copies handed to them and not yet taken, and how many of the
    // copies handed to them are not written yet.
    std::vector<std::thread> m_writers;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Pending*> m_queue;
    size_t m_unwritten = 0;
    bool m_closing = false;
    // How the writers write, as the destination allows.
    WriteWays m_ways;
    // Whether the destination refuses a rename onto a name that is taken itself.
    bool m_noReplace = true;
    static constexpr unsigned kWriters = 4;
    std::thread m_flusher;
    std::exception_ptr m_flushError;
    qint64 m_pendingBytes = 0;
    // The plan's folders the pending copies go into.
    std::set<int> m_pendingIn;
    // The folders made or changed, with the times they are to bear.
    std::vector<std::pair<QString, qint64>> m_folderTimes;
    static constexpr size_t kBatchFiles = 256;
    static constexpr qint64 kBatchBytes = qint64(64) << 20;
};
