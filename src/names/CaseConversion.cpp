#include "names/CaseConversion.h"

#include "app/RenameSettings.h"
#include "names/EntryContext.h"

#include <QString>

namespace {

// Maps every unit of text on its own. A text that the mapping leaves as it is (an extension
// already in lower case, a number) is handed back shared rather than copied.
template <typename MapUnit> QString MapUnits(const QString& text, MapUnit map) {
    const QChar* units = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && map(units[i]) == units[i])
        ++i;
    if (i == n)
        return text;
    QString result = text;
    QChar* out = result.data();
    for (; i < n; ++i)
        out[i] = map(out[i]);
    return result;
}

} // namespace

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
