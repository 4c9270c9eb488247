// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// What a rename run could not do for the names it met, each entry once, by its full path as
// the run left it: the window's summary and the command line's report read it.
struct NameSummary {
    // A new name was wanted, but every candidate was taken or unusable: the entry kept its name.
    QStringList KeptNoUsableName;
    // Longer than the maximum length, or on a path longer than the whole-path limit.
    QStringList StillTooLong;
    // Refused by the final validity check of the target, or the case twin of a sibling where
    // siblings are compared without regard to case.
    QStringList StillInvalid;
    // Entries that a file system or an operating system owns (platform-owned names such as
    // "lost+found" at a mount's root or "$RECYCLE.BIN"): never renamed nor walked. Not counted
    // by IsEmpty, as nothing failed for them.
    QStringList LeftAlone;

    bool IsEmpty() const {
        return KeptNoUsableName.isEmpty() && StillTooLong.isEmpty() && StillInvalid.isEmpty();
    }
};
