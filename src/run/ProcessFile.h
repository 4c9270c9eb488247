// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct RenameRun;

// Works out the new name of the entry `name` in the folder `folderPath` (ending in the
// separator), renames it on disk and records the rename. Returns the name the entry bears
// afterwards. A refused rename other than a name collision is thrown as a Failure. The run's
// shortcuts are told what became of the entry.
QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run);
