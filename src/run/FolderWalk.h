#pragma once

#include <QString>

struct RenameRun;

// Offers every entry below folderPath (ending in the separator) to the rename pipeline, depth
// first: a folder is renamed first, then walked under its new name. Symbolic links are
// entries like files and are never entered.
void ProcessFolder(const QString& folderPath, RenameRun& run);

// Restarts the listing of folderPath and moves the one listing cursor just past its
// count-th subfolder, so the walk can go on with the entry after it.
void SeekSubfolder(const QString& folderPath, int count, RenameRun& run);
