// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunPreview.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "platform/Failure.h"
#include "platform/ListingCache.h"
#include "platform/PlannedFileSystem.h"
#include "run/RunHost.h"

#include <QMap>

#include <memory>

QList<PlannedRename> WholeRunRenames(const QList<PlannedRename>& renames) {
    // The path each renamed entry has now, mapped to the one it had before the run.
    QMap<QString, QString> before;
    auto originalOf = [&before](const QString& path) {
        // The entry itself, else the nearest folder above it that was renamed.
        for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(u'/', end - 1)) {
            const auto found = before.constFind(path.left(end));
            if (found != before.constEnd())
                return found.value() + path.mid(end);
        }
        return path;
    };
    for (const PlannedRename& rename : renames) {
        const QString original = originalOf(rename.OldPath);
        // Entries below a renamed folder now stand under its new name.
        const QString oldFolder = rename.OldPath + u'/';
        QList<std::pair<QString, QString>> moved;
        for (auto it = before.lowerBound(oldFolder);
             it != before.end() && it.key().startsWith(oldFolder);) {
            moved.append({rename.NewPath + it.key().mid(rename.OldPath.size()), it.value()});
            it = before.erase(it);
        }
        for (const auto& [path, was] : moved)
            before.insert(path, was);
        before.remove(rename.OldPath);
        before.insert(rename.NewPath, original);
    }
    QList<PlannedRename> entries;
    entries.reserve(before.size());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != it.value())
            entries.append({it.value(), it.key()});
    }
    return entries;
}

RunPreview PreviewRun(const RenameSettings& settings, FileSystem& disk, RunProgress* progress) {
    // A copy that shares nothing the run changes: the live character set is copied too, and
    // no window is told of what the run does to the copy.
    RenameSettings copy = settings;
    copy.SetGoodCharSet(std::make_shared<CharSet>(settings.GoodCharSet()));
    copy.Views = nullptr;

    // The real run starts by forgetting what the disk's file system kept of earlier
    // listings; the planned one passes on no such request, so it is made here.
    if (ListingCacheControl* cache = disk.CacheControl())
        cache->ForgetListings();
    PlannedFileSystem planned(disk);
    FolderHost host(copy.Path);
    CharSetSnapshot snapshot;
    RunDriver driver(copy, planned, snapshot, host);
    driver.Progress = progress;
    // A preview renames nothing on disk: it keeps no journal and leaves one found alone.
    driver.Journaled = false;

    RunPreview preview;
    preview.Restore = copy.RestoreFileNames > 0;
    driver.Renamed = [&preview](const QString& oldPath, const QString& newPath) {
        preview.Renames.append({oldPath, newPath});
    };
    driver.Restored = [&](const QString& from, const QString& to, bool ok) {
        PlannedRestore restore{from, to, ok, 0, {}};
        if (!ok) {
            // Failed restores are kept under the earlier path; the first failure for it stands.
            try {
                const OriginalErrorPtr error = driver.RestoreErrors.Item(to);
                restore.ErrorNumber = error->ErrorNumber;
                restore.ErrorText = error->ErrorDesc;
            } catch (const Failure&) {
            }
        }
        preview.Restores.append(restore);
    };
    preview.Outcome = driver.Button1_Click();
    preview.KeptPaths = preview.Outcome.Names.KeptNoUsableName;
    return preview;
}
