// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunDriver.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileSystem;
class RenameSettings;
class RunProgress;

// One rename the run would make, by full paths as they stand when it is made.
struct PlannedRename {
    QString OldPath;
    QString NewPath;
};

// One record a restore run would try: the entry's path now, the earlier path it would get
// back, and, for a restore that would fail, the failure's number and text.
struct PlannedRestore {
    QString CurrentPath;
    QString OriginalPath;
    bool Ok = true;
    qint16 ErrorNumber = 0;
    QString ErrorText;
};

// What a Start with these settings would do on settings.Path, worked out on a planned view of
// the disk: the same run driver makes the same renames, collisions and all, and nothing on
// the disk changes. The settings are left as they are; the run works on a copy of them and of
// their character set.
struct RunPreview {
    RunOutcome Outcome;
    bool Restore = false;
    // A rename run's renames in the order made (each pass's renames after the last pass's).
    QList<PlannedRename> Renames;
    // The entries that would keep their names because no usable name was found, in the order
    // the last pass meets them (Outcome.Names.KeptNoUsableName).
    QStringList KeptPaths;
    // A restore run's records in the order tried.
    QList<PlannedRestore> Restores;
};

// Each entry that renames (made in that order) give a new name, once: its path before the
// first of them and its path after the last, a folder's renames carried into the paths of
// the entries below it. An entry that ends with the name it had is left out. In the order of
// the paths after.
QList<PlannedRename> WholeRunRenames(const QList<PlannedRename>& renames);

// progress: counted and asked for a stop as in a real run; none, when null.
RunPreview PreviewRun(const RenameSettings& settings, FileSystem& disk,
                      RunProgress* progress = nullptr);
