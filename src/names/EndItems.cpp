#include "names/EndItems.h"

#include <algorithm>
#include <cstring>

QString CutOutItems(QString text, const EndItems& items, int from) {
    if (from >= items.Count())
        return text;
    const qsizetype n = text.size();
    QChar* units = text.data();
    qsizetype kept = std::clamp<qsizetype>(items.Item(from).Start - 1, 0, n);
    for (int i = from; i < items.Count(); ++i) {
        const EndItem& item = items.Item(i);
        const qsizetype after = std::clamp<qsizetype>(item.Start - 1 + item.Length, kept, n);
        const qsizetype next = i + 1 < items.Count()
                                   ? std::clamp<qsizetype>(items.Item(i + 1).Start - 1, after, n)
                                   : n;
        std::memmove(units + kept, units + after,
                     static_cast<size_t>(next - after) * sizeof(QChar));
        kept += next - after;
    }
    text.truncate(kept);
    return text;
}
