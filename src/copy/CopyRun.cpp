// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy/CopyRun.h"
#include "copy/CopyExecutor.h"
#include "copy/CopyMap.h"
#include "copy/CopyOptions.h"
#include "copy/CopyPlanner.h"
#include "copy/FileCopier.h"
#include "copy/FittedNames.h"
#include "copy/FolderReader.h"
#include "platform/FileSystem.h"
#include "run/RenameRun.h"
#include "settings/RenameSettings.h"

#include <QStorageInfo>

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

using Act = PlanItem::Act;

// Whether the destination lies on a FAT file system, whose files stay below 4 GiB.
bool OnFat(const QString& dest) {
    const QByteArray type = QStorageInfo(dest).fileSystemType().toLower();
    return type == "vfat" || type == "msdos" || type == "fat" || type == "fuse.fusefat" ||
           type.endsWith(".fatfs");
}

// Whether the destination's file system ignores case, as the rename run asks it, with one
// more answer: a FUSE file system (exFAT, NTFS, FAT on Linux) whose folder and mount root give
// the question nothing to try (a fresh stick) is taken to ignore case, which costs at most a
// name settled as a twin that did not need to be.
bool DestIgnoresCase(FileSystem& disk, const QString& dest) {
    if (disk.IgnoresCase(dest + u'/'))
        return true;
    struct statfs fs {};
    constexpr long kFuseMagic = 0x65735546;
    if (::statfs(DiskBytes(dest).constData(), &fs) != 0 || long(fs.f_type) != kFuseMagic)
        return false;
    const auto anyLetter = [](const QString& folder) {
        try {
            for (const DiskEntry& entry : FolderReader::Read(folder))
                for (QChar c : entry.Name)
                    if (c.toLower() != c.toUpper())
                        return true;
        } catch (const Failure&) {
        }
        return false;
    };
    const QString root = QStorageInfo(dest).rootPath();
    return !anyLetter(dest) && (root.isEmpty() || !anyLetter(root));
}

// Tells every entry of a plan in the order a run would carry it out.
void TellPlan(const CopyPlan& plan, int index, const QString& source, const QString& dest,
              const CopyHooks& hooks, CopyOutcome& outcome) {
    const auto full = [](const QString& root, const QString& rel) {
        return rel.isEmpty() ? root : root + u'/' + rel;
    };
    const PlanFolder& folder = plan.Folders[size_t(index)];
    outcome.Kept += folder.Kept;
    for (const PlanItem& item : folder.Items) {
        const char16_t* what = nullptr;
        switch (item.Do) {
        case Act::Copy:
        case Act::Update: {
            const bool update = item.Do == Act::Update;
            what = update ? u"update" : u"copy";
            ++(update ? outcome.Updated : outcome.Copied);
            outcome.BytesCopied += item.Size;
            break;
        }
        case Act::Keep:
            what = u"keep";
            ++outcome.Kept;
            break;
        case Act::Delete:
            what = u"delete";
            ++outcome.Deleted;
            break;
        case Act::MakeFolder:
            what = u"copy";
            ++outcome.FoldersMade;
            break;
        case Act::EnterFolder:
            break;
        case Act::DeleteFolder:
            break;
        }
        if (what && hooks.Told)
            hooks.Told(QString::fromUtf16(what), full(source, folder.SourceOf(item)),
                       full(dest, folder.DestOf(item)));
        if (item.Folder >= 0)
            TellPlan(plan, item.Folder, source, dest, hooks, outcome);
        if (item.Do == Act::DeleteFolder) {
            ++outcome.Deleted;
            if (hooks.Told)
                hooks.Told(QStringLiteral("delete"), full(source, folder.SourceOf(item)),
                           full(dest, folder.DestOf(item)));
        }
    }
}

// Flushes everything written to the destination's file system; false when that failed.
bool SyncDest(const QString& dest) {
    const int fd = ::open(DiskBytes(dest).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

CopyRun::CopyRun(const RenameSettings& settings, const CopyOptions& options, FileSystem& disk)
    : m_settings(settings), m_options(options), m_disk(disk) {}

CopyOutcome CopyRun::Run(const CopyHooks& hooks) {
    CopyOutcome outcome;
    const QString source = m_settings.Path;
    const QString dest = m_options.Dest;
    try {
        const bool ignoresCase = DestIgnoresCase(m_disk, dest);
        CopyOptions options = m_options;
        if (OnFat(dest) && (options.MaxFileSize <= 0 || options.MaxFileSize > kFatMaxFileSize))
            options.MaxFileSize = kFatMaxFileSize;

        // The planned rename run over the whole source is made only once an entry new on the
        // destination needs its name: a sync with nothing new does without it.
        std::unique_ptr<FittedNames> names;
        const auto fittedName = [&](const QString& sourcePath) {
            if (!names) {
                names = std::make_unique<FittedNames>(m_settings, m_disk, ignoresCase,
                                                      hooks.StopRequested);
                if (names->Outcome().Result == RunOutcome::Kind::Stopped)
                    throw RunStopped{};
                if (names->Outcome().Result == RunOutcome::Kind::Failed)
                    throw *names->Outcome().Error;
            }
            return names->NameOf(sourcePath);
        };

        CopyMap map = CopyMap::Load(dest, source, outcome.MapProblem);
        CopyPlanner planner(m_settings, options, source, dest, ignoresCase, fittedName, map);
        planner.ListKept(m_options.DryRun || bool(hooks.Told));
        const CopyPlan plan = planner.Make();
        // The planned rename run is done with: what it holds goes before the copy starts.
        names.reset();
        outcome.LeftOut = plan.LeftOut;
        if (hooks.Progress) {
            hooks.Progress->FilesTotal = plan.FilesToCopy;
            hooks.Progress->BytesTotal = plan.BytesToCopy;
        }

        // The room the copies take, each rounded up to the destination's blocks.
        struct statvfs fs {};
        if (::statvfs(DiskBytes(dest).constData(), &fs) == 0 && plan.FilesToCopy > 0) {
            const qint64 block = fs.f_frsize > 0 ? qint64(fs.f_frsize) : 4096;
            qint64 needed = 0;
            for (const PlanFolder& folder : plan.Folders)
                for (const PlanItem& item : folder.Items)
                    if (item.Do == Act::Copy || item.Do == Act::Update)
                        needed += (item.Size + block - 1) / block * block;
            const qint64 free = qint64(fs.f_bavail) * block;
            if (needed > free) {
                outcome.Result = CopyOutcome::Kind::NoRoom;
                outcome.BytesNeeded = needed;
                outcome.BytesFree = free;
                // A dry run still tells what the run would do, were there room.
                if (!m_options.DryRun)
                    return outcome;
            }
        }

        if (m_options.DryRun) {
            TellPlan(plan, 0, source, dest, hooks, outcome);
            return outcome;
        }

        // A run with nothing to do writes nothing, not even the map.
        bool work = map.Changed() || !plan.Leftovers.isEmpty();
        for (const PlanFolder& folder : plan.Folders) {
            for (const PlanItem& item : folder.Items)
                work =
                    work || item.TimeOff || (item.Do != Act::Keep && item.Do != Act::EnterFolder);
        }
        if (!work) {
            TellPlan(plan, 0, source, dest, hooks, outcome);
            return outcome;
        }
        map.OpenLog(dest + u'/' + FileCopier::StagingName.toString());
        CopyExecutor executor(plan, source, dest, map, hooks, outcome, [&dest] {
            if (!SyncDest(dest))
                throw NumberedFailure(FailureNumber::DeviceIo);
        });
        try {
            executor.Run();
        } catch (...) {
            EndByCaught(outcome);
            if (outcome.Result == CopyOutcome::Kind::Failed) {
                try {
                    map.CloseLog();
                } catch (...) {
                }
                SyncDest(dest);
                return outcome;
            }
        }
        map.CloseLog();
        SyncDest(dest);
    } catch (...) {
        EndByCaught(outcome);
    }
    return outcome;
}
