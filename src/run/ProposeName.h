#pragma once

#include "names/EntryContext.h"

#include <QString>

class RenameSettings;

// The name the rules give an entry, worked out without touching the disk.
struct NameProposal {
    QString NewName;
    // The body right after fitting; collision candidates are cut from it.
    QString FittedBody;
    // The entry's extension and end items, kept aside while the body was worked on.
    EntryContext Entry;
    // Whether the end items go back into every candidate.
    bool PutBack = false;
};

NameProposal ProposeName(const QString& name, const RenameSettings& settings);

// The candidate tried after `attempt` collisions: the fitted body less its last `attempt`
// characters, with the end items and the extension whole. A surrogate pair is one character:
// it goes as a whole.
QString CollisionCandidate(const NameProposal& proposal, qsizetype attempt);

// Whether the rules may give an entry called `oldName` the name `candidate`: never an empty
// name, "." or "..", a name holding "/" or NUL, a name that starts with "." (hidden) when the
// old one did not, one holding half of a surrogate pair (other than the name codec's escaped
// bytes) or escaped bytes that would meet as another character on the disk, or one whose
// bytes do not fit in a Linux name (kMaxNameBytes).
bool IsUsableName(const QString& candidate, const QString& oldName);
