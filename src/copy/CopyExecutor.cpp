// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/CopyExecutor.h"
#include "copy/CopyMap.h"
#include "copy/FileCopier.h"
#include "copy/FolderReader.h"
#include "platform/Failure.h"
#include "run/RenameRun.h"

#include <fcntl.h>
#include <stdio.h>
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
                           CopyMap& map, const CopyHooks& hooks, CopyOutcome& outcome,
                           std::function<void()> sync)
    : m_plan(plan), m_source(source), m_dest(dest), m_map(map), m_hooks(hooks), m_outcome(outcome),
      m_staging(dest + u'/' + FileCopier::StagingName.toString()), m_sync(std::move(sync)) {}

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

void CopyExecutor::Writer(const QString& into) {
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
            const QString folderPath = DestPath(m_plan.Folders[size_t(p->Folder)].DestRel);
            p->Written =
                FileCopier::Write(SourcePath(m_plan.Folders[size_t(p->Folder)].SourceOf(*p->Item)),
                                  into, p->Item->Mtime, bytes, &folderPath, &m_ways);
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
                FileCopier::Discard(p.Written);
        } else if (p.Error) {
            error = p.Error;
        } else if (p.Unreadable) {
            m_outcome.LeftOut.Unreadable.push_back(*p.Unreadable);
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

void CopyExecutor::Tell(const char16_t* what, const PlanFolder& folder, const PlanItem& item) {
    if (m_hooks.Told)
        m_hooks.Told(QString::fromUtf16(what), SourcePath(folder.SourceOf(item)),
                     DestPath(folder.DestOf(item)));
}

void CopyExecutor::Run() {
    for (const QString& leftover : m_plan.Leftovers) {
        const QByteArray path = DiskBytes(leftover);
        if (::unlink(path.constData()) == 0) {
            ++m_outcome.LeftoversRemoved;
        } else if (errno == EISDIR) {
            // A writer's own folder.
            try {
                for (const DiskEntry& left : FolderReader::Read(leftover))
                    if (::unlink(DiskBytes(leftover + u'/' + left.Name).constData()) == 0)
                        ++m_outcome.LeftoversRemoved;
            } catch (const Failure&) {
            }
            ::rmdir(path.constData());
        }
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
        RemoveStaging();
        throw;
    } catch (...) {
        // The copies complete before the failure take their names and are recorded.
        try {
            Flush();
        } catch (...) {
        }
        for (unsigned i = 0; i < m_writers.size(); ++i)
            ::rmdir(DiskBytes(WriterFolder(i)).constData());
        throw;
    }
    RemoveStaging();
}

QString CopyExecutor::WriterFolder(unsigned writer) const {
    return m_staging + QStringLiteral("/w") + QString::number(writer);
}

void CopyExecutor::RemoveStaging() {
    for (unsigned i = 0; i < m_writers.size(); ++i)
        ::rmdir(DiskBytes(WriterFolder(i)).constData());
    ::rmdir(DiskBytes(m_staging).constData());
}

// Hands the copy to the writers, which write it into the staging folder, and holds it for
// the next flush.
void CopyExecutor::WriteCopy(const PlanItem& item, bool update, int folder) {
    if (m_writers.empty()) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(kWriters, cores); ++i) {
            // Files made in one folder by several threads wait for each other's turn at it.
            const QString own = WriterFolder(i);
            const bool made = ::mkdir(DiskBytes(own).constData(), 0755) == 0 || errno == EEXIST;
            m_writers.emplace_back([this, into = made ? own : m_staging] { Writer(into); });
        }
    }
    m_pending.push_back(Pending{&item, folder, {}, update, {}, {}});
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
        for (Pending& p : pending)
            FileCopier::Discard(p.Written);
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
        for (Pending& p : flushed)
            FileCopier::Discard(p.Written);
        std::rethrow_exception(std::exchange(m_flushError, nullptr));
    }
    Name(flushed);
}

// One rename that replaces nothing. Where the file system cannot refuse to replace (FUSE), the
// run stops asking it to and looks whether the name is free first: the way a rename run takes
// there, without the question asked again for every copy.
void CopyExecutor::Move(const QString& from, const QString& to) {
    const QByteArray fromBytes = DiskBytes(from);
    const QByteArray toBytes = DiskBytes(to);
    if (m_noReplace) {
        if (::renameat2(AT_FDCWD, fromBytes.constData(), AT_FDCWD, toBytes.constData(),
                        RENAME_NOREPLACE) == 0)
            return;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            throw NamedFailure(errno, to);
        m_noReplace = false;
    }
    struct stat st;
    if (::lstat(toBytes.constData(), &st) == 0)
        throw NamedFailure(EEXIST, to);
    if (errno != ENOENT)
        throw NamedFailure(errno, to);
    if (::rename(fromBytes.constData(), toBytes.constData()) != 0)
        throw NamedFailure(errno, to);
}

void CopyExecutor::Name(std::deque<Pending>& pending) {
    const auto dropAll = [&](size_t from) {
        for (size_t i = from; i < pending.size(); ++i)
            FileCopier::Discard(pending[i].Written);
    };
    std::vector<std::pair<QString, MapEntry>> records;
    try {
        for (Pending& p : pending) {
            const PlanFolder& folder = m_plan.Folders[size_t(p.Folder)];
            MapEntry entry;
            entry.Dest = folder.DestOf(*p.Item);
            entry.Size = p.Written.Size;
            entry.SourceMtime = p.Item->Mtime;
            entry.DestMtime = p.Written.DestMtime;
            if (p.Update) {
                entry.PrevSize = p.Item->Before.Size;
                entry.PrevDestMtime = p.Item->Before.DestMtime;
            }
            records.emplace_back(folder.SourceOf(*p.Item), entry);
        }
        m_map.SetAll(records);
    } catch (...) {
        dropAll(0);
        throw;
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        Pending& p = pending[i];
        const PlanFolder& folder = m_plan.Folders[size_t(p.Folder)];
        const QString destPath = DestPath(folder.DestOf(*p.Item));
        try {
            QString aside;
            if (p.Update) {
                aside = m_staging + u'/' + FileCopier::SetAsideName();
                Move(destPath, aside);
            }
            try {
                if (p.Written.Unnamed >= 0)
                    FileCopier::Link(p.Written, destPath);
                else
                    Move(p.Written.TemporaryPath, destPath);
            } catch (const Failure& failure) {
                if (!aside.isEmpty())
                    Move(aside, destPath);
                if (failure.Number != FailureNumber::FileExists)
                    throw;
                FileCopier::Discard(p.Written);
                m_map.Forget(folder.SourceOf(*p.Item));
                m_outcome.LeftOut.InTheWay.push_back(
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
        Tell(p.Update ? u"update" : u"copy", folder, *p.Item);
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
            Tell(u"keep", folder, item);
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
            const QString path = DestPath(folder.DestOf(item));
            if (::unlink(DiskBytes(path).constData()) != 0 && errno != ENOENT)
                throw NamedFailure(errno, path);
            m_map.Forget(folder.SourceOf(item));
            Tell(u"delete", folder, item);
            ++m_outcome.Deleted;
            changed = true;
            break;
        }
        case Act::MakeFolder: {
            const QString path = DestPath(folder.DestOf(item));
            MapEntry entry;
            entry.Folder = true;
            entry.Dest = folder.DestOf(item);
            m_map.Set(folder.SourceOf(item), entry);
            if (::mkdir(DiskBytes(path).constData(), 0755) != 0) {
                const int err = errno;
                m_map.Forget(folder.SourceOf(item));
                if (err != EEXIST)
                    throw NamedFailure(err, path);
                m_outcome.LeftOut.InTheWay.push_back(
                    {path, QStringLiteral("made by someone else while the copy went on; its "
                                          "source folder was not copied")});
                break;
            }
            Tell(u"copy", folder, item);
            ++m_outcome.FoldersMade;
            changed = true;
            RunFolder(item.Folder);
            m_folderTimes.emplace_back(path, item.Mtime);
            break;
        }
        case Act::EnterFolder:
            if (RunFolder(item.Folder) || item.TimeOff) {
                m_folderTimes.emplace_back(DestPath(folder.DestOf(item)), item.Mtime);
                changed = true;
            }
            break;
        case Act::DeleteFolder: {
            RunFolder(item.Folder);
            const QString path = DestPath(folder.DestOf(item));
            if (::rmdir(DiskBytes(path).constData()) != 0 && errno != ENOENT) {
                if (errno != ENOTEMPTY && errno != EEXIST)
                    throw NamedFailure(errno, path);
                m_outcome.LeftOut.InTheWay.push_back(
                    {path, QStringLiteral("holds entries that are not copies; not deleted")});
                break;
            }
            m_map.Forget(folder.SourceOf(item));
            Tell(u"delete", folder, item);
            ++m_outcome.Deleted;
            changed = true;
            break;
        }
        }
    }
    return changed;
}
