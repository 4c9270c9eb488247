// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"

#include <QString>

#include <vector>

class FileCollection;
class FileSystem;

// "restore.ini" holds one line per record, the most recent rename first: the earlier path, a
// tab, the current path, CR LF. A tab, CR, LF or backslash inside a path is written as \t,
// \r, \n or \\, so any Linux path round-trips and the line structure stays intact.

// A line stands for one rename as it was made, and the lines stand in the order made: undone
// in reverse order, they give every entry its first name back, whatever was renamed in
// between (a folder renamed again after renames inside it, a name that another entry took
// after its first owner left it). So no rename is ever merged into an earlier record.

// Beside the restore file, a hidden file (".dorvane-identities") holds the identity of each
// record's entry (its device and inode, where the file system keeps them), line for line, and a
// hash of the restore file it was written with: a restore file changed since (by hand, or by a
// program that knows nothing of the identities) is read without them. Its first line:
//   dorvane-identities TAB 1 TAB hash TAB device of the folder
// then one line per record in the restore file's order: device TAB inode, "-" for none, or "?"
// for a record that may stand for several renames merged (FileCollection::MayBeMergedAt), as a
// restore file without this file beside it was read.

// Adds the records of a restore file to the end of renamedFiles, in the order of its lines.
// A file that cannot have been written by WriteRestoreFile (an empty line, a line without a
// tab, a bad escape, an empty path, bytes that are not text, a current path recorded twice
// with no rename in between taking the entry away from it or from a folder above it) is
// refused whole with a Failure naming the file, the line and the problem; renamedFiles then
// stays as it was.
// The identities beside the file are read with the records when they belong to it (a file of
// them that cannot be read is passed over); without them, every record may be merged.
void ReadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName);

// ReadRestoreFile, then the list reversed, so that the earliest rename stands first and the
// renames of the coming run are added behind the loaded ones.
void LoadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName);

// Writes every record, the last position first, replacing the file atomically, and then the
// identities beside it. Answers false, touching nothing, when there are no records.
bool WriteRestoreFile(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName);

// Deletes the restore file and the identities beside it.
void DeleteRestoreFile(FileSystem& fs, const QString& fileName);

// The path of the identities beside the restore file fileName.
QString IdentitiesPathFor(const QString& fileName);
