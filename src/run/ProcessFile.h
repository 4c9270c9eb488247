#pragma once

#include <QString>

struct RenameRun;

// Works out the new name of the entry `name` in the folder `folderPath` (ending in the
// separator), renames it on disk and records the rename. Returns the name the entry bears
// afterwards. A refused rename other than a name collision is thrown as a Failure.
QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run);
