// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/CopyExecutor.h"
#include "copy/CopyMap.h"
#include "copy/FileCopier.h"
#include "copy/FolderReader.h"
#include "platform/FileSystem.h"
#include "run/RenameRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

using Act = PlanItem::Act;

Failure NamedFailure(int err, const QString& path) {
    Failure failure = FailureFromErrno(err);
    failure.Path = path;
    return failure;
}

} // namespace

CopyExecutor::CopyExecutor(const CopyPlan& plan, const QString& source, const QString& dest,
                           CopyMap& map, FileSystem& disk, const CopyHooks& hooks,
                           CopyOutcome& outcome, std::function<void()> sync)
    : m_plan(plan), m_source(source), m_dest(dest), m_map(map), m_disk(disk), m_hooks(hooks),
      m_outcome(outcome), m_staging(dest + u'/' + FileCopier::StagingName.toString()),
      m_sync(std::move(sync)) {}

CopyExecutor::~CopyExecutor() {
    {
        const std::lock_guard lock(m_lock);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& writer : m_writers)
        writer.join();
    if (m_flusher.joinable())
        m_flusher.join();
}

void CopyExecutor::Writer() {
    std::atomic<qint64>* bytes = m_hooks.Progress ? &m_hooks.Progress->BytesDone : nullptr;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_closing)
            return;
        Pending* p = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        try {
            p->Written =
                FileCopier::Write(SourcePath(p->Item->SourceRel), m_staging, p->Item->Mtime, bytes);
        } catch (const SourceUnreadable& unreadable) {
            p->Unreadable = PlanSkip{unreadable.Why.Path, unreadable.Why.Text};
        } catch (...) {
            p->Error = std::current_exception();
        }
        lock.lock();
        if (--m_unwritten == 0)
            m_written.notify_all();
    }
}

void CopyExecutor::Drain() {
    {
        std::unique_lock lock(m_lock);
        m_written.wait(lock, [this] { return m_unwritten == 0; });
    }
    std::deque<Pending> written;
    written.swap(m_pending);
    m_pendingBytes = 0;
    std::exception_ptr error;
    for (Pending& p : written) {
        if (error) {
            if (!p.Error && !p.Unreadable)
                ::unlink(DiskBytes(p.Written.TemporaryPath).constData());
        } else if (p.Error) {
            error = p.Error;
        } else if (p.Unreadable) {
            m_outcome.Unreadable.push_back(*p.Unreadable);
        } else {
            m_pending.push_back(std::move(p));
        }
    }
    if (error) {
        Flush();
        std::rethrow_exception(error);
    }
}

QString CopyExecutor::SourcePath(const QString& rel) const {
    return rel.isEmpty() ? m_source : m_source + u'/' + rel;
}

QString CopyExecutor::DestPath(const QString& rel) const {
    return rel.isEmpty() ? m_dest : m_dest + u'/' + rel;
}

void CopyExecutor::Tell(const char16_t* what, const PlanItem& item) {
    if (m_hooks.Told)
        m_hooks.Told(QString::fromUtf16(what), SourcePath(item.SourceRel), DestPath(item.DestRel));
}

void CopyExecutor::Run() {
    for (const QString& leftover : m_plan.Leftovers) {
        if (::unlink(DiskBytes(leftover).constData()) == 0)
            ++m_outcome.LeftoversRemoved;
    }
    // Empty once the run is through or stopped; one that failed may leave it for the next.
    // The folders' times are set once nothing more is made in them.
    const auto setFolderTimes = [this] {
        for (const auto& [path, mtime] : m_folderTimes)
            FileCopier::SetMtime(path, mtime);
    };
    try {
        if (RunFolder(0))
            m_folderTimes.emplace_back(m_dest, m_plan.Folders[0].SourceMtime);
        Flush();
        setFolderTimes();
    } catch (const RunStopped&) {
        setFolderTimes();
        ::rmdir(DiskBytes(m_staging).constData());
        throw;
    } catch (...) {
        // The copies complete before the failure take their names and are recorded.
        try {
            Flush();
        } catch (...) {
        }
        throw;
    }
    ::rmdir(DiskBytes(m_staging).constData());
}

// Hands the copy to the writers, which write it into the staging folder, and holds it for
// the next flush.
void CopyExecutor::WriteCopy(const PlanItem& item, bool update, int folder) {
    if (m_writers.empty()) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(kWriters, cores); ++i)
            m_writers.emplace_back([this] { Writer(); });
    }
    m_pending.push_back(Pending{&item, {}, update, {}, {}});
    {
        const std::lock_guard lock(m_lock);
        m_queue.push_back(&m_pending.back());
        ++m_unwritten;
    }
    m_wake.notify_one();
    m_pendingBytes += item.Size;
    m_pendingIn.insert(folder);
    if (m_pending.size() >= kBatchFiles || m_pendingBytes >= kBatchBytes)
        FlushInBackground();
}

// The copies written since the last flush take their names, in the order they were written:
// first everything written is flushed to the device (one syncfs for them all), then their
// records go to the map in one write, flushed, and only then does each copy take its name,
// for an update in place of the copy there, which is set aside first and removed once the new
// one is in its place. A run stopped anywhere in this leaves no part of a file under a real
// name and no copy under a real name that the map does not list.
void CopyExecutor::Flush() {
    Drain();
    FinishBackground();
    m_pendingIn.clear();
    if (m_pending.empty())
        return;
    std::deque<Pending> pending;
    pending.swap(m_pending);
    m_pendingBytes = 0;
    try {
        m_sync();
    } catch (...) {
        for (const Pending& p : pending)
            ::unlink(DiskBytes(p.Written.TemporaryPath).constData());
        throw;
    }
    Name(pending);
}

void CopyExecutor::FlushInBackground() {
    Drain();
    FinishBackground();
    m_flushing.swap(m_pending);
    m_pendingBytes = 0;
    m_flushError = nullptr;
    // Everything the group holds is written and closed: a flush begun now takes it all.
    m_flusher = std::thread([this] {
        try {
            m_sync();
        } catch (...) {
            m_flushError = std::current_exception();
        }
    });
}

void CopyExecutor::FinishBackground() {
    if (!m_flusher.joinable())
        return;
    m_flusher.join();
    std::deque<Pending> flushed;
    flushed.swap(m_flushing);
    if (m_flushError) {
        for (const Pending& p : flushed)
            ::unlink(DiskBytes(p.Written.TemporaryPath).constData());
        std::rethrow_exception(std::exchange(m_flushError, nullptr));
    }
    Name(flushed);
}

void CopyExecutor::Name(std::deque<Pending>& pending) {
    const auto dropAll = [&](size_t from) {
        for (size_t i = from; i < pending.size(); ++i)
            ::unlink(DiskBytes(pending[i].Written.TemporaryPath).constData());
    };
    std::vector<std::pair<QString, MapEntry>> records;
    try {
        for (const Pending& p : pending) {
            MapEntry entry;
            entry.Dest = p.Item->DestRel;
            entry.Size = p.Written.Size;
            entry.SourceMtime = p.Item->Mtime;
            entry.DestMtime = p.Written.DestMtime;
            if (p.Update) {
                entry.PrevSize = p.Item->Before.Size;
                entry.PrevDestMtime = p.Item->Before.DestMtime;
            }
            records.emplace_back(p.Item->SourceRel, entry);
        }
        m_map.SetAll(records);
    } catch (...) {
        dropAll(0);
        throw;
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        const QString destPath = DestPath(p.Item->DestRel);
        try {
            QString aside;
            if (p.Update) {
                aside = m_staging + u'/' + FileCopier::SetAsideName();
                m_disk.Rename(destPath, aside);
            }
            try {
                m_disk.Rename(p.Written.TemporaryPath, destPath);
            } catch (const Failure& failure) {
                if (!aside.isEmpty())
                    m_disk.Rename(aside, destPath);
                if (failure.Number != FailureNumber::FileExists)
                    throw;
                ::unlink(DiskBytes(p.Written.TemporaryPath).constData());
                m_map.Forget(p.Item->SourceRel);
                m_outcome.InTheWay.push_back(
                    {destPath,
                     QStringLiteral("made by someone else while the copy went on; left")});
                continue;
            }
            if (!aside.isEmpty())
                ::unlink(DiskBytes(aside).constData());
        } catch (...) {
            dropAll(i);
            throw;
        }
        Tell(p.Update ? u"update" : u"copy", *p.Item);
        ++(p.Update ? m_outcome.Updated : m_outcome.Copied);
        m_outcome.BytesCopied += p.Written.Size;
    }
}

bool CopyExecutor::RunFolder(int index) {
    const PlanFolder& folder = m_plan.Folders[size_t(index)];
    m_outcome.Kept += folder.Kept;
    bool changed = false;
    for (const PlanItem& item : folder.Items) {
        if (m_hooks.StopRequested && m_hooks.StopRequested()) {
            Flush();
            throw RunStopped{};
        }
        // What follows copies in a folder (a folder made, a copy deleted) comes after them
        // there too; copies into other folders may wait.
        if (item.Do != Act::Copy && item.Do != Act::Update && item.Do != Act::Keep &&
            item.Do != Act::EnterFolder && m_pendingIn.count(index) > 0)
            Flush();
        switch (item.Do) {
        case Act::Keep:
            Tell(u"keep", item);
            ++m_outcome.Kept;
            break;
        case Act::Copy:
        case Act::Update:
            WriteCopy(item, item.Do == Act::Update, index);
            changed = true;
            if (m_hooks.Progress)
                m_hooks.Progress->FilesDone.fetch_add(1);
            continue;
        case Act::Delete: {
            const QString path = DestPath(item.DestRel);
            if (::unlink(DiskBytes(path).constData()) != 0 && errno != ENOENT)
                throw NamedFailure(errno, path);
            m_map.Forget(item.SourceRel);
            Tell(u"delete", item);
            ++m_outcome.Deleted;
            changed = true;
            break;
        }
        case Act::MakeFolder: {
            const QString path = DestPath(item.DestRel);
            MapEntry entry;
            entry.Folder = true;
            entry.Dest = item.DestRel;
            m_map.Set(item.SourceRel, entry);
            if (::mkdir(DiskBytes(path).constData(), 0755) != 0) {
                const int err = errno;
                m_map.Forget(item.SourceRel);
                if (err != EEXIST)
                    throw NamedFailure(err, path);
                m_outcome.InTheWay.push_back(
                    {path, QStringLiteral("made by someone else while the copy went on; its "
                                          "source folder was not copied")});
                break;
            }
            Tell(u"copy", item);
            ++m_outcome.FoldersMade;
            changed = true;
            RunFolder(item.Folder);
            m_folderTimes.emplace_back(path, item.Mtime);
            break;
        }
        case Act::EnterFolder:
            if (RunFolder(item.Folder) || item.TimeOff) {
                m_folderTimes.emplace_back(DestPath(item.DestRel), item.Mtime);
                changed = true;
            }
            break;
        case Act::DeleteFolder: {
            RunFolder(item.Folder);
            const QString path = DestPath(item.DestRel);
            if (::rmdir(DiskBytes(path).constData()) != 0 && errno != ENOENT) {
                if (errno != ENOTEMPTY && errno != EEXIST)
                    throw NamedFailure(errno, path);
                m_outcome.InTheWay.push_back(
                    {path, QStringLiteral("holds entries that are not copies; not deleted")});
                break;
            }
            m_map.Forget(item.SourceRel);
            Tell(u"delete", item);
            ++m_outcome.Deleted;
            changed = true;
            break;
        }
        }
    }
    return changed;
}
