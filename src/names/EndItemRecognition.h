// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RenameSettings;
struct EntryContext;

// Cuts the bracketed groups that open in the last 35 percent of name out into
// entry.NameEnds.Items() (each with the one space in front of it, if any) and returns the
// rest. Which brackets open a group follows EndParentheses, EndBracket, EndBrace and
// ChangeBracket; with TidyCuts a group is a whole bracket pair, nesting counted, and a group
// opening inside another or glued to the word after it («(X)HTML») is none of its own. Marks the entry's end items as scanned, even when name
// is empty.
QString FindBracketGroups(QString name, const RenameSettings& settings, EntryContext& entry);

// The same, the rest left in `name`.
void FindBracketGroupsInPlace(QString& name, const RenameSettings& settings, EntryContext& entry);
