#include "run/LengthFitting.h"
#include "app/RenameSettings.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemsContainer.h"

#include <algorithm>

QString SplitExtension(const QString& name, EndItemsContainer& nameEnds) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        nameEnds.Extension.clear();
        return name;
    }
    nameEnds.Extension = name.mid(dot);
    return name.left(dot);
}

QString TruncateBody(const QString& body, int maxLength, const EndItemsContainer& nameEnds) {
    const qsizetype budget = std::max(0, maxLength - nameEnds.TotalLength());
    if (body.size() <= budget)
        return body;
    qsizetype keep = budget;
    if (keep > 0 && body.at(keep - 1).isHighSurrogate() && body.at(keep).isLowSurrogate())
        --keep;
    return body.left(keep);
}

namespace {

// The text being put back together: `size` units in use at the front of a buffer that has room
// for every item. Qt's own insert may reallocate when it makes room at the front, and a lone
// number at the start of a name goes there.
struct Reassembly {
    QChar* units;
    qsizetype size;

    void Insert(const EndItems& items) {
        for (const EndItem& item : items) {
            // Start is at least 1 for every item the program makes; anything below goes in
            // front rather than being lost.
            const qsizetype at = std::clamp<qsizetype>(item.Start - 1, 0, size);
            std::copy_backward(units + at, units + size, units + size + item.Text.size());
            std::copy(item.Text.cbegin(), item.Text.cend(), units + at);
            size += item.Text.size();
        }
    }
};

} // namespace

QString ReinsertEndItems(const QString& body, const EndItemsContainer& nameEnds) {
    qsizetype total = body.size();
    for (const EndItems* items : {&nameEnds.NItems(), &nameEnds.Items()}) {
        for (const EndItem& item : *items)
            total += item.Text.size();
    }
    if (total == body.size())
        return body;
    QString s(total, Qt::Uninitialized);
    Reassembly text{s.data(), body.size()};
    std::copy(body.cbegin(), body.cend(), text.units);
    // The lone numbers count their Start in the text the groups were cut from, so they go
    // back first.
    text.Insert(nameEnds.NItems());
    text.Insert(nameEnds.Items());
    return s;
}

QString AppendExtension(const QString& body, const EndItemsContainer& nameEnds) {
    return body + nameEnds.Extension;
}

QString FitBody(const QString& body, const RenameSettings& settings, EndItemsContainer& nameEnds) {
    const int maxLength = settings.MaxLengthOfFileName;
    if (maxLength <= 0)
        return body;
    QString fitted = body;
    if (fitted.size() + nameEnds.TotalLength() > maxLength && settings.IfLongRemoveSpaces > 0)
        fitted = RemoveAllSpaces(fitted, nameEnds);
    // Removing spaces shortens the end items as well.
    if (fitted.size() + nameEnds.TotalLength() > maxLength)
        fitted = TruncateBody(fitted, maxLength, nameEnds);
    return fitted;
}
