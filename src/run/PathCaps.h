// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

class RenameSettings;
class FileSystem;

// How short the folders of a tree must be for the whole-path limit, where fitting the
// deepest name alone cannot bring a path under it. Worked out before the walk renames
// anything, from the names the rules give each entry.
struct PathCaps {
    // The most units a folder's name may have, by the folder's path relative to the chosen
    // folder as it was before the run (no separator at its end). Folders the limit leaves
    // alone are not in it.
    QHash<QString, int> FolderCaps;
    // The path each folder renamed so far had before the run, relative and ending in the
    // separator, by its path now (ending in the separator).
    QHash<QString, QString> OriginalFolder;

    bool Empty() const { return FolderCaps.isEmpty(); }
    // The relative path before the run of the folder now at folderPath (ending in the
    // separator), below the chosen folder `root`.
    QString OriginalOf(const QString& folderPath, const QString& root) const;
};

// Walks the tree below root (ending in the separator) and, for every path the limit leaves too
// long, shortens its names, the last one and its folders alike: the longest first, the
// deepest of those as long, one unit at a time, none below its shortest form (end items,
// extension and one character of its body). A path whose last name alone is far the longest
// so only shortens that. A folder gets the smallest length any of the paths through it
// needs; a path that cannot be brought under the limit shortens none. The listings are read
// through `files`; nothing is renamed.
PathCaps WorkOutPathCaps(const RenameSettings& settings, FileSystem& files, const QString& root);

// The shortest length a name keeps in the pipeline: its end items and extension with one
// character of its body, or its whole proposed name when that is shorter.
int ShortestFit(int proposedLength, int endsLength);
