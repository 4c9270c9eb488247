// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/EndItemFiltering.h"
#include "charset/FunnyFilter.h"
#include "names/EndItemsContainer.h"

#include <utility>

namespace {

// Moves the items after the removed character at `p` one place towards the start and answers
// the character's position in the text that also holds these items.
int ShiftList(int p, EndItems& items) {
    for (EndItem& item : items) {
        if (p >= item.Start)
            p += item.Length;
        else
            --item.Start;
    }
    return p;
}

} // namespace

void ShiftEndItems(int pos, EndItemsContainer& nameEnds) {
    const int p = ShiftList(pos, nameEnds.NItems());
    ShiftList(p, nameEnds.Items());
}

void EndItemsContainer::RemoveFunnyEnds(const CharSet& set) {
    // Most items are a few common units that the set keeps: those are known to stay whole
    // without setting the filter up for each, and so is such a body below: the filter is set
    // up only for the rare item that needs it.
    const bool commonStay = KeepsCommonUnits(set);
    const auto staysWhole = [commonStay](const QString& text) {
        return commonStay && HoldsOnlyCommonUnits(text);
    };
    int shift = 0;
    for (EndItem& item : m_items) {
        item.Start -= shift;
        if (!staysWhole(item.Text))
            item.Text = FilterFunnyChars(std::move(item.Text), set);
        const int oldLength = item.Length;
        item.Length = static_cast<int>(item.Text.size());
        shift += oldLength - item.Length;
    }

    // A character taken out of a lone number is also taken out of the text the groups count
    // in, so the groups after it move as they do for a character of the body. Without this a
    // group that is followed by more of the name goes back one place too far for every
    // character a lone number before it lost.
    shift = 0;
    for (EndItem& item : m_nItems) {
        item.Start -= shift;
        const int start = item.Start;
        if (!staysWhole(item.Text))
            item.Text =
                FilterFunnyCharsReporting(std::move(item.Text), set, [this, start](int pos) {
                    ShiftList(start + pos - 1, m_items);
                });
        const int oldLength = item.Length;
        item.Length = static_cast<int>(item.Text.size());
        shift += oldLength - item.Length;
    }
}

QString FilterFunnyChars(QString text, const CharSet& set, EndItemsContainer* adjustEnds) {
    if (!adjustEnds)
        return FilterFunnyChars(std::move(text), set);
    if (HoldsOnlyCommonUnits(text) && KeepsCommonUnits(set))
        return text;
    return FilterFunnyCharsReporting(std::move(text), set,
                                     [adjustEnds](int pos) { ShiftEndItems(pos, *adjustEnds); });
}

QString RemoveAllSpaces(QString body, EndItemsContainer& nameEnds) {
    CharSet spacesOut;
    spacesOut.OnlyInclude = false;
    spacesOut.ExcludeChars = QStringLiteral(" ");
    QString result = FilterFunnyChars(std::move(body), spacesOut, &nameEnds);
    nameEnds.RemoveFunnyEnds(spacesOut);
    return result;
}

namespace {

// What FilterKeepsAll asks of an extension: none or a dot alone, or a dot and common units.
bool ExtensionKeepsAll(const QString& extension) {
    return extension.size() <= 1 ||
           (extension.front() == u'.' && HoldsOnlyCommonUnits(QStringView(extension).mid(1)));
}

} // namespace

bool FilterKeepsAll(const QString& body, const EndItemsContainer& nameEnds, const CharSet& set) {
    if (!KeepsCommonUnits(set) || !HoldsOnlyCommonUnits(body))
        return false;
    for (const EndItems* items : {&nameEnds.Items(), &nameEnds.NItems()}) {
        for (const EndItem& item : *items) {
            if (item.Length != item.Text.size() || !HoldsOnlyCommonUnits(item.Text))
                return false;
        }
    }
    return ExtensionKeepsAll(nameEnds.Extension);
}

bool FilterKeepsAllBeforeCuts(const QString& body, const QString& extension, const CharSet& set) {
    return KeepsCommonUnits(set) && HoldsOnlyCommonUnits(body) && ExtensionKeepsAll(extension);
}
