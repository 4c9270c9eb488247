// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "names/EntryContext.h"
#include "run/LengthFitting.h"

#include <QString>

#include <optional>

class RenameSettings;
struct CharSet;

// The name the rules give an entry, worked out without touching the disk.
struct NameProposal {
    QString NewName;
    // The body right after fitting; collision candidates are cut from it.
    QString FittedBody;
    // The entry's extension and end items, kept aside while the body was worked on.
    EntryContext Entry;
    // Whether the end items go back into every candidate.
    bool PutBack = false;
    // What the collision candidates are made with: the maximum the name was fitted to (0: none),
    // how a body is cut, and whether a taken name gets a number instead of a shorter body.
    int MaxLength = 0;
    CutChoices Cut;
    bool NumberCollisions = false;
};

// Only with RealExtensions does it matter whether an entry is a folder: a folder has no
// extension then.
enum class EntryKind { File, Folder };

NameProposal ProposeName(const QString& name, const RenameSettings& settings,
                         EntryKind kind = EntryKind::File);

// ProposeName(...).NewName, without the rest of the proposal: for the many entries whose new
// name is free, or is only compared with the name it came from.
QString ProposeNewName(const QString& name, const RenameSettings& settings,
                       EntryKind kind = EntryKind::File);

// Whether the rules leave newName, a name they gave a file, as it is: the question the next
// pass would ask of it. Nothing when the rules fail on it; that pass then meets the failure.
std::optional<bool> IsSettledName(const QString& newName, const RenameSettings& settings);

// The candidate tried after `attempt` collisions: the fitted body less its last `attempt`
// characters, with the end items and the extension whole; with NumberCollisions, the
// numbered candidate attempt + 1. A surrogate pair is one character: it goes as a whole.
QString CollisionCandidate(const NameProposal& proposal, qsizetype attempt);

// How many collision candidates there are after the proposal itself.
qsizetype CollisionAttempts(const NameProposal& proposal);

// The fitted body with " (number)" after it, before the end items at its end and the
// extension, the body cut (as the proposal's CutChoices say) as far as the number needs to
// keep within the maximum. "" when not even one character of the body would be left.
QString NumberedCandidate(const NameProposal& proposal, int number);

// Whether the rules may give an entry called `oldName` the name `candidate`: never an empty
// name, "." or "..", a name holding "/" or NUL, a name that starts with "." (hidden) when the
// old one did not, one holding half of a surrogate pair (other than the name codec's escaped
// bytes) or escaped bytes that would meet as another character on the disk, or one whose
// bytes do not fit in a Linux name (kMaxNameBytes).
bool IsUsableName(const QString& candidate, const QString& oldName);

// Whether `candidate` holds no letter while `oldName` held one: a name such as «(2).txt» made
// of «北京.txt» tells nothing of what it was.
bool LosesEveryLetter(const QString& candidate, const QString& oldName);

// The extension through the character filter, its dot kept. An extension the filter empties
// goes whole, so no dot is left at the end of the name.
QString FilterExtension(const QString& extension, const CharSet& set);
