#include "copy/CopyExecutor.h"
#include "copy/CopyMap.h"
#include "copy/FileCopier.h"
#include "copy/FolderReader.h"
#include "platform/FileSystem.h"
#include "run/RenameRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
                           CopyOutcome& outcome)
    : m_plan(plan), m_source(source), m_dest(dest), m_map(map), m_disk(disk), m_hooks(hooks),
      m_outcome(outcome), m_staging(dest + u'/' + FileCopier::StagingName.toString()) {}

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
        if (::unlink(PathBytes(leftover).constData()) == 0)
            ++m_outcome.LeftoversRemoved;
    }
    // Empty once the run is through or stopped; one that failed may leave it for the next.
    try {
        if (RunFolder(0))
            FileCopier::SetMtime(m_dest, m_plan.Folders[0].SourceMtime);
    } catch (const RunStopped&) {
        ::rmdir(PathBytes(m_staging).constData());
        throw;
    }
    ::rmdir(PathBytes(m_staging).constData());
}

// Writes the copy under a temporary name, records it, and gives it its name (for an update,
// in place of the copy there, which is set aside first and removed once the new one is in its
// place). Answers false when the source could not be read, or the name was taken meanwhile.
bool CopyExecutor::CopyFile(const PlanItem& item, bool update) {
    WrittenCopy written;
    std::atomic<qint64>* bytes = m_hooks.Progress ? &m_hooks.Progress->BytesDone : nullptr;
    try {
        written = FileCopier::Write(SourcePath(item.SourceRel), m_staging, item.Mtime, bytes);
    } catch (const SourceUnreadable& unreadable) {
        m_outcome.Unreadable.push_back({unreadable.Why.Path, unreadable.Why.Text});
        return false;
    }
    const QString destPath = DestPath(item.DestRel);
    const QByteArray temporary = PathBytes(written.TemporaryPath);
    MapEntry entry;
    entry.Dest = item.DestRel;
    entry.Size = written.Size;
    entry.SourceMtime = item.Mtime;
    entry.DestMtime = written.DestMtime;
    if (update) {
        entry.PrevSize = item.Before.Size;
        entry.PrevDestMtime = item.Before.DestMtime;
    }
    try {
        m_map.Set(item.SourceRel, entry);
        QString aside;
        if (update) {
            aside = m_staging + u'/' + FileCopier::SetAsideName();
            m_disk.Rename(destPath, aside);
        }
        try {
            m_disk.Rename(written.TemporaryPath, destPath);
        } catch (const Failure& failure) {
            if (!aside.isEmpty())
                m_disk.Rename(aside, destPath);
            if (failure.Number != FailureNumber::FileExists)
                throw;
            ::unlink(temporary.constData());
            m_map.Forget(item.SourceRel);
            m_outcome.InTheWay.push_back(
                {destPath, QStringLiteral("made by someone else while the copy went on; left")});
            return false;
        }
        if (!aside.isEmpty())
            ::unlink(PathBytes(aside).constData());
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    m_outcome.BytesCopied += written.Size;
    return true;
}

bool CopyExecutor::RunFolder(int index) {
    const PlanFolder& folder = m_plan.Folders[size_t(index)];
    bool changed = false;
    for (const PlanItem& item : folder.Items) {
        if (m_hooks.StopRequested && m_hooks.StopRequested())
            throw RunStopped{};
        switch (item.Do) {
        case Act::Keep:
            Tell(u"keep", item);
            ++m_outcome.Kept;
            break;
        case Act::Copy:
        case Act::Update: {
            const bool update = item.Do == Act::Update;
            if (CopyFile(item, update)) {
                Tell(update ? u"update" : u"copy", item);
                ++(update ? m_outcome.Updated : m_outcome.Copied);
                changed = true;
            }
            if (m_hooks.Progress)
                m_hooks.Progress->FilesDone.fetch_add(1);
            break;
        }
        case Act::Delete: {
            const QString path = DestPath(item.DestRel);
            if (::unlink(PathBytes(path).constData()) != 0 && errno != ENOENT)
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
            if (::mkdir(PathBytes(path).constData(), 0755) != 0) {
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
            FileCopier::SetMtime(path, item.Mtime);
            break;
        }
        case Act::EnterFolder:
            if (RunFolder(item.Folder)) {
                FileCopier::SetMtime(DestPath(item.DestRel), item.Mtime);
                changed = true;
            }
            break;
        case Act::DeleteFolder: {
            RunFolder(item.Folder);
            const QString path = DestPath(item.DestRel);
            if (::rmdir(PathBytes(path).constData()) != 0 && errno != ENOENT) {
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
