#include "run/FolderWalk.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/ListingCache.h"
#include "run/ProcessFile.h"
#include "run/ProposalWorker.h"
#include "run/RenameRun.h"
#include "settings/RenameSettings.h"
#include "run/RunProgress.h"

namespace {

// The chosen folder's own restore and error files are the run's bookkeeping, not the user's
// entries: renaming them (the default case rule would make "Restore.ini" of "restore.ini")
// would split the records over two files and break the restore.
bool IsRunFile(const QString& folderPath, const QString& name, const RenameRun& run) {
    return folderPath == run.RootFolder && IsRunFileName(name);
}

// While the walk is in one folder, the new names worked out ahead are that folder's; the
// outer folder's come back when the walk of this one ends, however it ends.
class FolderAhead {
public:
    FolderAhead(const QString& first, const QString& folderPath, RenameRun& run)
        : m_run(run), m_outer(run.Ahead) {
        run.Ahead = nullptr;
        if (!run.Worker || first.isEmpty())
            return;
        QStringList names = run.Cache ? run.Cache->NamesAhead() : QStringList();
        names.prepend(first);
        // A name the run found settled is looked up, not worked out.
        if (run.Settled)
            names.removeIf([&](const QString& name) { return run.Settled->contains(name); });
        names.removeIf([&](const QString& name) { return IsRunFile(folderPath, name, run); });
        if (names.isEmpty())
            return;
        m_folder = run.Worker->Offer(names);
        run.Ahead = m_folder.get();
    }
    ~FolderAhead() {
        if (m_folder)
            m_run.Worker->Leave(*m_folder);
        m_run.Ahead = m_outer;
    }
    FolderAhead(const FolderAhead&) = delete;
    FolderAhead& operator=(const FolderAhead&) = delete;

private:
    RenameRun& m_run;
    FolderProposals* m_outer;
    std::shared_ptr<FolderProposals> m_folder;
};

// Where siblings are compared without regard to case, the names of this folder's entries
// are gathered while the walk is in it; the outer folder's come back when it leaves.
class FolderSiblings {
public:
    explicit FolderSiblings(RenameRun& run) : m_run(run), m_outer(run.Siblings) {
        run.Siblings = run.Settings.CaseInsensitiveNames > 0 ? &m_names : nullptr;
    }
    ~FolderSiblings() { m_run.Siblings = m_outer; }
    FolderSiblings(const FolderSiblings&) = delete;
    FolderSiblings& operator=(const FolderSiblings&) = delete;

private:
    RenameRun& m_run;
    QHash<QString, QString>* m_outer;
    QHash<QString, QString> m_names;
};

} // namespace

void ProcessFolder(const QString& folderPath, RenameRun& run) {
    FileSystem& fs = run.Files;
    int subfolders = 0;
    QString name = fs.StartListing(folderPath);
    FolderAhead ahead(name, folderPath, run);
    FolderSiblings siblings(run);
    RunProgress* const progress = run.Progress;
    if (progress)
        progress->SetFolder(folderPath);
    for (; !name.isEmpty(); name = fs.NextName()) {
        if (name == u"." || name == u".." || IsRunFile(folderPath, name, run))
            continue;
        if (run.StopRequested && (*run.StopRequested)())
            throw RunStopped{};
        name = ProcessFile(name, folderPath, run);
        // A stop asked for ends the walk here, every rename made so far recorded.
        if (progress && progress->EntryDone())
            return;
        if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit) {
            ProcessFolder(folderPath + name + u'/', run);
            if (progress) {
                if (progress->Cancelled())
                    return;
                progress->SetFolder(folderPath);
            }
            ++subfolders;
            SeekSubfolder(folderPath, subfolders, run);
        }
    }
}

void SeekSubfolder(const QString& folderPath, int count, RenameRun& run) {
    // A folder that lost subfolders while the walk was inside it (another program at work)
    // leaves the listing exhausted, which ends the walk of this folder.
    run.Files.SeekPastFolder(folderPath, count);
}
