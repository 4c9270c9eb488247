#include "names/CaseConversion.h"

#include "settings/RenameSettings.h"
#include "names/EntryContext.h"
#include "names/MapUnits.h"

#include <QString>

#include <utility>

QString UCase(QString text) {
    return MapUnits(std::move(text), UpperUnit);
}

QString LCase(QString text) {
    return MapUnits(std::move(text), LowerUnit);
}

QString InitCaps(QString text) {
    // One loop for every text: a path that did ASCII texts 64 units at a time with bitmaps
    // gained nothing on BM_GroupsAndCase (bench/bm_NameAnalysis: 1,640 ns with it, 1,570
    // without) nor on BM_ProposeNameDefaults, and was taken out.
    // The flag is kept without a branch on the unit: words start at no predictable place, and
    // a branch per space or letter would be mispredicted at nearly every word.
    unsigned capitaliseNext = 1;
    for (QChar& c : text) {
        const char16_t lower = LowerUnit(c).unicode();
        const unsigned letter = static_cast<char16_t>(lower - u'a') < 26;
        const unsigned space = lower == u' ';
        const unsigned capitalise = capitaliseNext & letter;
        capitaliseNext = space | (capitaliseNext & (letter ^ 1));
        // Upper case of "a" to "z" is 0x20 below.
        c = QChar(static_cast<char16_t>(lower - (capitalise << 5)));
    }
    return text;
}

// The items' texts are changed where they are, so that no string is handed to and fro for
// the few units of an item.
void EndItemsContainer::UCaseEnds(bool uCaseNumbers, const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings) && !uCaseNumbers)
            MapUnitsInPlace(item.Text, LowerUnit);
        else
            MapUnitsInPlace(item.Text, UpperUnit);
    }
    for (EndItem& item : NItems()) {
        if (uCaseNumbers)
            MapUnitsInPlace(item.Text, UpperUnit);
        else
            MapUnitsInPlace(item.Text, LowerUnit);
    }
}

void EndItemsContainer::LCaseEnds() {
    for (EndItem& item : Items())
        MapUnitsInPlace(item.Text, LowerUnit);
    for (EndItem& item : NItems())
        MapUnitsInPlace(item.Text, LowerUnit);
}

void EndItemsContainer::InitCapsEnds(const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings))
            MapUnitsInPlace(item.Text, LowerUnit);
        else
            item.Text = InitCaps(std::move(item.Text));
    }
    for (EndItem& item : NItems())
        MapUnitsInPlace(item.Text, LowerUnit);
}

QString ConvertCase(QString name, int mode, EntryContext& entry, const RenameSettings& settings) {
    EndItemsContainer& ends = entry.NameEnds;
    QString body;
    switch (mode) {
    case 0:
        body = InitCaps(std::move(name));
        ends.InitCapsEnds(settings);
        break;
    case 1:
        body = InitCaps(std::move(name));
        ends.LCaseEnds();
        break;
    case 2:
        body = InitCaps(std::move(name));
        ends.UCaseEnds(false, settings);
        break;
    case 3:
        body = UCase(std::move(name));
        ends.UCaseEnds(true, settings);
        MapUnitsInPlace(ends.Extension, UpperUnit);
        return body;
    case 4:
        body = LCase(std::move(name));
        ends.LCaseEnds();
        break;
    default:
        return name;
    }
    MapUnitsInPlace(ends.Extension, LowerUnit);
    return body;
}
