// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItems.h"

#include <algorithm>
#include <cstring>

// Closes the gaps of the cut items in one pass from left to right, in the text's own buffer, so
// that a kept stretch moves at most once; CutOutItems wraps the same pass for a text taken by
// value.
void CutOutItemsInPlace(QString& text, const EndItems& items, int from) {
    if (from >= items.Count())
        return;
    // Checked once, which throws for a negative `from`; the items after it are in range.
    const EndItem* const first = &items.Item(from);
    const EndItem* const last = items.List().data() + items.Count();
    const qsizetype n = text.size();
    QChar* units = text.data();
    qsizetype kept = std::clamp<qsizetype>(first->Start - 1, 0, n);
    for (const EndItem* item = first; item != last; ++item) {
        // In "abc (x) de (y)", with items at 4 and 11 of Length 4, " de" moves from 7 to 3 and 6
        // units stay.
        const qsizetype after = std::clamp<qsizetype>(item->Start - 1 + item->Length, kept, n);
        const qsizetype next =
            item + 1 != last ? std::clamp<qsizetype>(item[1].Start - 1, after, n) : n;
        std::memmove(units + kept, units + after,
                     static_cast<size_t>(next - after) * sizeof(QChar));
        kept += next - after;
    }
    text.truncate(kept);
}

QString CutOutItems(QString text, const EndItems& items, int from) {
    CutOutItemsInPlace(text, items, from);
    return text;
}
