#include "run/FolderWalk.h"
#include "platform/FileSystem.h"
#include "run/ProcessFile.h"
#include "run/RenameRun.h"

namespace {

// The chosen folder's own restore and error files are the run's bookkeeping, not the user's
// entries: renaming them (the default case rule would make "Restore.ini" of "restore.ini")
// would split the records over two files and break the restore.
bool IsRunFile(const QString& folderPath, const QString& name, const RenameRun& run) {
    return folderPath == run.RootFolder &&
           (name.compare(u"restore.ini", Qt::CaseInsensitive) == 0 ||
            name.compare(u"error.txt", Qt::CaseInsensitive) == 0);
}

} // namespace

void ProcessFolder(const QString& folderPath, RenameRun& run) {
    FileSystem& fs = run.Files;
    int subfolders = 0;
    for (QString name = fs.StartListing(folderPath); !name.isEmpty(); name = fs.NextName()) {
        if (name == u"." || name == u".." || IsRunFile(folderPath, name, run))
            continue;
        name = ProcessFile(name, folderPath, run);
        if (fs.EntryAttributes(folderPath, name) & FileSystem::DirectoryBit) {
            ProcessFolder(folderPath + name + u'/', run);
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
