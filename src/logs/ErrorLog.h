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
