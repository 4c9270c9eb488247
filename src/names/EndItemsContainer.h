// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "names/EndItems.h"

#include <QString>

class RenameSettings;
struct CharSet;

// The analysed tail of the name being worked on: its extension, its bracketed end groups
// (Items, positions in the body before any cut) and its lone numbers (NItems, positions in
// the body after the groups were cut out).
class EndItemsContainer {
public:
    EndItems& Items() { return m_items; }
    const EndItems& Items() const { return m_items; }
    EndItems& NItems() { return m_nItems; }
    const EndItems& NItems() const { return m_nItems; }

    EndItem& Item(int index) { return m_items.Item(index); }
    EndItem& NItem(int index) { return m_nItems.Item(index); }

    QString Extension;

    // The room the kept parts take: every item's Length plus the extension's length.
    int TotalLength() const;
    void ChangeStart(int offset);

    // Empty as a new container, the room for the items kept.
    void Clear();

    void UCaseEnds(bool uCaseNumbers, const RenameSettings& settings);
    void LCaseEnds();
    void InitCapsEnds(const RenameSettings& settings);

    // Filters every item's Text through the given character set, keeping Start and Length
    // consistent.
    void RemoveFunnyEnds(const CharSet& set);

private:
    EndItems m_items;
    EndItems m_nItems;
};
