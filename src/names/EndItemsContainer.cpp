// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItemsContainer.h"

// Measures, shifts and empties the two item lists of a name's tail, with the extension counted and
// cleared beside them.
int EndItemsContainer::TotalLength() const {
    int total = 0;
    for (const EndItem& item : m_items)
        total += item.Length;
    for (const EndItem& item : m_nItems)
        total += item.Length;
    return total + static_cast<int>(Extension.size());
}

// Lengths stay as they are; a negative offset moves the items towards the front.
void EndItemsContainer::ChangeStart(int offset) {
    for (EndItem& item : m_items)
        item.Start += offset;
    for (EndItem& item : m_nItems)
        item.Start += offset;
}

void EndItemsContainer::Clear() {
    m_items.Clear();
    m_nItems.Clear();
    Extension = QString();
}
