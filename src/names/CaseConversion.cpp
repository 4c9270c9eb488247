#include "names/CaseConversion.h"

#include "settings/RenameSettings.h"
#include "names/EntryContext.h"
#include "names/MapUnits.h"

#include <QString>

#include <utility>

namespace {

// Whether the word has a capital after its first letter: its capitals are meant.
bool KeepsItsCapitals(QStringView word) {
    bool seenLetter = false;
    for (QChar c : word) {
        // A character beyond the 16-bit range counts as a letter of no case.
        const bool letter = c.isLetter() || c.isSurrogate();
        if (!letter)
            continue;
        if (seenLetter && c.isUpper())
            return true;
        seenLetter = true;
    }
    return false;
}

void TitleCaseWord(QChar* word, qsizetype size) {
    bool first = true;
    for (qsizetype i = 0; i < size; ++i) {
        QChar& c = word[i];
        if (!c.isLetter() && !c.isSurrogate())
            continue;
        // Straight after digits a letter ends a number (21st, 808s); after a hyphen it starts
        // a word of its own (5-Star).
        const bool afterDigit = i > 0 && word[i - 1].isDigit();
        c = first && !afterDigit ? UpperUnit(c) : LowerUnit(c);
        first = false;
    }
}

} // namespace

QString TitleCase(QString text) {
    QChar* units = text.data();
    const qsizetype n = text.size();
    // Inside a featuring credit: its opening bracket's depth, or 0 for one that lasts to the end.
    int featuring = -1;
    int depth = 0;
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start;
        while (end < n && units[end] != u' ')
            ++end;
        const QStringView word(units + start, end - start);
        if (featuring < 0 && IsFeaturingWord(word))
            featuring =
                depth +
                ((word.front() == u'(' || word.front() == u'[' || word.front() == u'{') ? 1 : 0);
        if (featuring < 0 && !KeepsItsCapitals(word))
            TitleCaseWord(units + start, end - start);
        for (QChar c : word) {
            if (c == u'(' || c == u'[' || c == u'{')
                ++depth;
            else if ((c == u')' || c == u']' || c == u'}') && depth > 0)
                --depth;
        }
        if (featuring > 0 && depth < featuring)
            featuring = -1;
        start = end + 1;
    }
    return text;
}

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

namespace {

// The end items as InitCapsEnds treats them, with Title Case in place of InitCaps.
void TitleCaseEnds(EndItemsContainer& ends, const RenameSettings& settings) {
    for (EndItem& item : ends.Items()) {
        if (item.IsNumber(settings))
            MapUnitsInPlace(item.Text, LowerUnit);
        else
            item.Text = TitleCase(std::move(item.Text));
    }
    for (EndItem& item : ends.NItems())
        MapUnitsInPlace(item.Text, LowerUnit);
}

} // namespace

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
    case 6:
        body = TitleCase(std::move(name));
        TitleCaseEnds(ends, settings);
        break;
    default:
        return name;
    }
    MapUnitsInPlace(ends.Extension, LowerUnit);
    return body;
}

bool IsFeaturingWord(QStringView word) {
    while (!word.isEmpty() &&
           (word.front() == u'(' || word.front() == u'[' || word.front() == u'{'))
        word = word.mid(1);
    for (const char16_t* marker : {u"feat.", u"feat", u"ft.", u"featuring"}) {
        if (word.compare(QStringView(marker), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
