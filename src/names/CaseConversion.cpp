#include "names/CaseConversion.h"

#include "app/RenameSettings.h"
#include "names/EntryContext.h"
#include "names/MapUnits.h"

#include <QString>

QString UCase(const QString& text) {
    return MapUnits(text, UpperUnit);
}

QString LCase(const QString& text) {
    return MapUnits(text, LowerUnit);
}

QString InitCaps(const QString& text) {
    QString result = text;
    bool capitaliseNext = true;
    for (QChar& c : result) {
        c = LowerUnit(c);
        if (c == u' ') {
            capitaliseNext = true;
        } else if (capitaliseNext && c >= u'a' && c <= u'z') {
            c = UpperUnit(c);
            capitaliseNext = false;
        }
    }
    return result;
}

void EndItemsContainer::UCaseEnds(bool uCaseNumbers, const RenameSettings& settings) {
    for (EndItem& item : Items()) {
        if (item.IsNumber(settings))
            item.Text = uCaseNumbers ? UCase(item.Text) : LCase(item.Text);
        else
            item.Text = UCase(item.Text);
    }
    for (EndItem& item : NItems())
        item.Text = uCaseNumbers ? UCase(item.Text) : LCase(item.Text);
}

void EndItemsContainer::LCaseEnds() {
    for (EndItem& item : Items())
        item.Text = LCase(item.Text);
    for (EndItem& item : NItems())
        item.Text = LCase(item.Text);
}

void EndItemsContainer::InitCapsEnds(const RenameSettings& settings) {
    for (EndItem& item : Items())
        item.Text = item.IsNumber(settings) ? LCase(item.Text) : InitCaps(item.Text);
    for (EndItem& item : NItems())
        item.Text = LCase(item.Text);
}

QString ConvertCase(const QString& name, int mode, EntryContext& entry,
                    const RenameSettings& settings) {
    EndItemsContainer& ends = entry.NameEnds;
    QString body;
    switch (mode) {
    case 0:
        body = InitCaps(name);
        ends.InitCapsEnds(settings);
        break;
    case 1:
        body = InitCaps(name);
        ends.LCaseEnds();
        break;
    case 2:
        body = InitCaps(name);
        ends.UCaseEnds(false, settings);
        break;
    case 3:
        body = UCase(name);
        ends.UCaseEnds(true, settings);
        ends.Extension = UCase(ends.Extension);
        return body;
    case 4:
        body = LCase(name);
        ends.LCaseEnds();
        break;
    default:
        return name;
    }
    ends.Extension = LCase(ends.Extension);
    return body;
}
