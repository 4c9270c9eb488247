// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class FileCollection;
class FileSystem;
class Journal;

// A step of the rename run: renames oldPath to newPath on disk and records it at the end of
// the list. With a journal,
// the rename is appended to it before it is made. A refused rename is passed up with its
// number and nothing is recorded (except a case-only rename that left the entry at its
// temporary name, which is recorded as the rename it is).
// With identityDevice set, the entry's identity is recorded with it when it lies on that device
// (the chosen folder's: a drive mounted inside the tree may make its inodes up).
void RecordRename(FileSystem& fs, FileCollection& renamedFiles, const QString& oldPath,
                  const QString& newPath, Journal* journal = nullptr, quint64 identityDevice = 0);
