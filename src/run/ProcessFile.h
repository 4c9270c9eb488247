// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

struct RenameRun;

// What the walk of a folder gathers of its entries to settle it once the pass is done.
struct SettlingWatch {
    // Whether every entry so far kept its name or was renamed to the rules' own name, one the
    // pass will tell settled or not, with nothing for the summary to tell of either.
    bool Possible = true;
    // The new names of those renamed that the helper may yet find unsettled.
    std::vector<QString> NewNames;
    // The new names of those renamed that no one has worked out, with no helper to do it.
    std::vector<QString> Unchecked;
};

// Works out the new name of the entry `name` in the folder `folderPath` (ending in the
// separator), renames it on disk and records the rename. Returns the name the entry bears
// afterwards. A refused rename other than a name collision is thrown as a Failure. quiet, when
// given, is cleared unless the entry keeps its name and the summary has nothing to tell of it
// (whether or not the run asks for a summary). settling, when given and still Possible, is
// told of the entry.
QString ProcessFile(const QString& name, const QString& folderPath, RenameRun& run,
                    bool* quiet = nullptr, SettlingWatch* settling = nullptr);
