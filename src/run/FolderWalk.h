// SPDX-License-Identifier: GPL-3.0-or-later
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

// Walks the subfolder `name` of folderPath (ProcessFolder), then tells the progress that the
// walk is back in folderPath; false when a cancel was asked for meanwhile, which ends the walk
// of folderPath too.
bool WalkSubfolder(const QString& folderPath, const QString& name, RenameRun& run);

// Whether the walk leaves the entry `name` of folderPath alone: the run's own files, and what
// a file system or an operating system owns. Most names are none by their length or first
// unit, without a comparison.
bool IsLeftAlone(const QString& folderPath, const QString& name, RenameRun& run);

// Whether an entry of this name is owned by a file system or an operating system (a file
// system's "lost+found" at the root of a mount, a recycle bin, a search index): the walk leaves
// it alone, name and content. atMountRoot tells whether its folder is the root of a mount.
// Names starting with "." among them are never listed anyway.
bool IsOwnedBySystem(QStringView name, bool atMountRoot);
