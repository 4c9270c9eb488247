// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ErrorCollection;
class FileSystem;

// "error.txt" holds one line per failed restore, the last one first: the number (with its
// sign), a tab, the failure's text, a tab, the current path, a tab, the earlier path, CR LF.
// Tab, CR, LF and backslash inside a field are written as \t, \r, \n and \\.
//
// Writes every record, replacing the file atomically. Answers false, touching nothing (an
// earlier file stays as it was), when there are no records.
bool WriteErrorLog(FileSystem& fs, const ErrorCollection& restoreErrors, const QString& fileName);

// Whether path is an error log Dorvane wrote: a text file whose every line has the four
// fields above, the first a number. A missing file is none.
bool IsDorvaneErrorLog(FileSystem& fs, const QString& path);

// Where a restore lists its failures in folder (no closing separator): "error.txt", unless a
// file of that name lies there that is not Dorvane's error log (the user's own, which is
// never overwritten), or another entry of that name; then the first of "error-1.txt",
// "error-2.txt", ... that is free or Dorvane's.
QString ErrorLogPathIn(FileSystem& fs, const QString& folder);
