#include "run/LengthFitting.h"
#include "settings/RenameSettings.h"
#include "names/EndItemFiltering.h"
#include "names/EndItemsContainer.h"

#include <algorithm>
#include <utility>

QString SplitExtension(QString name, EndItemsContainer& nameEnds) {
    // An extension is a few units long, so the dot is found sooner from the end by hand than a
    // library search would be ready to start.
    const QChar* units = name.constData();
    qsizetype dot = name.size() - 1;
    while (dot >= 0 && units[dot] != u'.')
        --dot;
    if (dot < 0) {
        nameEnds.Extension.clear();
        return name;
    }
    nameEnds.Extension = QStringView(name).mid(dot).toString();
    name.truncate(dot);
    return name;
}

QString TruncateBody(QString body, int maxLength, const EndItemsContainer& nameEnds) {
    const qsizetype budget = std::max(0, maxLength - nameEnds.TotalLength());
    if (body.size() <= budget)
        return body;
    qsizetype keep = budget;
    if (keep > 0 && body.at(keep - 1).isHighSurrogate() && body.at(keep).isLowSurrogate())
        --keep;
    body.truncate(keep);
    return body;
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

QString ReinsertEndItems(QString body, const EndItemsContainer& nameEnds) {
    qsizetype total = body.size();
    for (const EndItems* items : {&nameEnds.NItems(), &nameEnds.Items()}) {
        for (const EndItem& item : *items)
            total += item.Text.size();
    }
    if (total == body.size())
        return body;
    QString s;
    s.reserve(total + nameEnds.Extension.size());
    s.resize(total);
    Reassembly text{s.data(), body.size()};
    std::copy(body.cbegin(), body.cend(), text.units);
    // The lone numbers count their Start in the text the groups were cut from, so they go
    // back first.
    text.Insert(nameEnds.NItems());
    text.Insert(nameEnds.Items());
    return s;
}

QString AppendExtension(QString body, const EndItemsContainer& nameEnds) {
    body.append(nameEnds.Extension);
    return body;
}

QString FitBody(QString body, const RenameSettings& settings, EndItemsContainer& nameEnds) {
    const int maxLength = settings.MaxLengthOfFileName;
    if (maxLength <= 0)
        return body;
    if (body.size() + nameEnds.TotalLength() > maxLength && settings.IfLongRemoveSpaces > 0)
        body = RemoveAllSpaces(std::move(body), nameEnds);
    // Removing spaces shortens the end items as well.
    if (body.size() + nameEnds.TotalLength() > maxLength)
        body = TruncateBody(std::move(body), maxLength, nameEnds);
    return body;
}
