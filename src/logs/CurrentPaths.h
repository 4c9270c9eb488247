// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

class FileCollection;

// Two entries can never stand under one path at once. Replayed from the oldest record (the
// last) on, a record's current path is taken by its entry until a newer record renames that
// entry away, or a folder above it (any path its current path starts with, followed by "/");
// a record naming a current path still taken cannot have been written by a run.
//
// Answers the lines (1-based positions in records, newest first) of the first such pair met
// in that replay: the line that holds the path, then the newer line that names it again; or
// nothing when every current path is free when its record names it. Near-linear in the paths'
// total length: a path freed is only noted, and only a path named again is looked at against
// the folders above it.
std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const std::vector<OriginalFile>& records);
// The same for the records of a FileCollection, position 1 the newest: each is read as text
// only while it is looked at, so that no record is held as text beside the collection.
std::optional<std::pair<qsizetype, qsizetype>>
FirstCurrentPathTakenTwice(const FileCollection& newestFirst);
