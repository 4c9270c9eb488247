#include "names/CaseConversion.h"

#include "app/RenameSettings.h"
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
    bool capitaliseNext = true;
    for (QChar& c : text) {
        c = LowerUnit(c);
        if (c == u' ') {
            capitaliseNext = true;
        } else if (capitaliseNext && c >= u'a' && c <= u'z') {
            c = UpperUnit(c);
            capitaliseNext = false;
        }
    }
    return text;
}

void EndItemsContainer::UCaseEnds(bool uCaseNumbers, const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings))
            item.Text = uCaseNumbers ? UCase(std::move(item.Text)) : LCase(std::move(item.Text));
        else
            item.Text = UCase(std::move(item.Text));
    }
    for (EndItem& item : NItems())
        item.Text = uCaseNumbers ? UCase(std::move(item.Text)) : LCase(std::move(item.Text));
}

void EndItemsContainer::LCaseEnds() {
    for (EndItem& item : Items())
        item.Text = LCase(std::move(item.Text));
    for (EndItem& item : NItems())
        item.Text = LCase(std::move(item.Text));
}

void EndItemsContainer::InitCapsEnds(const RenameSettings& settings) {
    for (EndItem& item : Items())
        item.Text =
            item.IsNumber(settings) ? LCase(std::move(item.Text)) : InitCaps(std::move(item.Text));
    for (EndItem& item : NItems())
        item.Text = LCase(std::move(item.Text));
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
        ends.Extension = UCase(std::move(ends.Extension));
        return body;
    case 4:
        body = LCase(std::move(name));
        ends.LCaseEnds();
        break;
    default:
        return name;
    }
    ends.Extension = LCase(std::move(ends.Extension));
    return body;
}
