// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "names/EndItemsContainer.h"

// What the rename pipeline knows about the one entry it is working on. Each entry starts from
// a new context or one cleared, so nothing of the previous entry's analysis can leak into the
// next.
struct EntryContext {
    EndItemsContainer NameEnds;
    // Set once an end-item search (bracket groups or lone numbers) ran for this entry; only
    // then are end items put back into the name.
    bool EndItemsScanned = false;

    // As a new context, but the item lists keep the room they grew to.
    void Clear() {
        NameEnds.Clear();
        EndItemsScanned = false;
    }
};
