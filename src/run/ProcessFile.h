#pragma once

#include <QString>

struct RenameRun;

// Works out the new name of the entry `name` in the folder `folderPath` (ending in the
// separator), renames it on disk and records the rename. Returns the name the entry bears
// afterwards. A refused rename other than a name collision is thrown as a Failure. quiet, when
// given, is cleared unless the entry keeps its name and the summary has nothing to tell of it
// (whether or not the run asks for a summary).
QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run,
                    bool* quiet = nullptr);
