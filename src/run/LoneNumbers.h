// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RenameSettings;
struct EntryContext;

// Cuts every word of `body` that is a number (a track number, a year, "(2003)") out into
// entry.NameEnds.NItems(), each with the space in front of it, and returns what is left.
// A bracketed group that is not a number as a whole is looked at word by word. The whole
// body is never taken for a number. With TidyCuts a number is taken only whole with its
// brackets: never one inside a group, nor one holding half a bracket pair. Marks the entry's end
// items as scanned, even when nothing is found. Reads ChangeBracket, which decides whether "[" and
// "{" open a group.
QString FindLoneNumbers(QString body, const RenameSettings& settings, EntryContext& entry);

// The same, what is left kept in `body`.
void FindLoneNumbersInPlace(QString& body, const RenameSettings& settings, EntryContext& entry);
