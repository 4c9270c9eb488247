#pragma once

#include <QString>

class FileCollection;
class FileSystem;

// "restore.ini" holds one line per record, the most recent rename first: the earlier path, a
// tab, the current path, CR LF. A tab, CR, LF or backslash inside a path is written as \t,
// \r, \n or \\, so any Linux path round-trips and the line structure stays intact.

// Renames oldPath to newPath on disk and records it: an entry renamed before keeps its one
// record, which then names newPath and moves to the end of the list. A refused rename is
// passed up with its number and nothing is recorded. A name that another record holds as its
// current path counts as taken (Failure 58), since two records under one key cannot both be
// kept and the first name of one of the two entries would be lost.
void RecordRename(FileSystem& fs, FileCollection& renamedFiles, const QString& oldPath,
                  const QString& newPath);

// Adds the records of a restore file to the end of renamedFiles, in the order of its lines.
// A file that cannot have been written by WriteRestoreFile (an empty line, a line without a
// tab, a bad escape, an empty path, a current path met twice, bytes that are not text) is
// refused whole with a Failure naming the file, the line and the problem; renamedFiles then
// stays as it was.
void ReadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName);

// ReadRestoreFile, then the list reversed, so that the earliest rename stands first and the
// renames of the coming run are added behind the loaded ones.
void LoadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName);

// Writes every record, the last position first, replacing the file atomically. Answers false,
// touching nothing, when there are no records.
bool WriteRestoreFile(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName);
