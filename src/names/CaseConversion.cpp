#include "names/CaseConversion.h"

#include "settings/RenameSettings.h"
#include "names/EntryContext.h"
#include "names/MapUnits.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Eight flags of 0 or 1, a byte each, as eight bits, the first flag in the lowest: the product
// gathers the lowest bit of byte i into bit 56 + i, and no two of its partial products meet.
quint64 PackFlags(const unsigned char* flags) {
    quint64 bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bytes, flags, sizeof bytes);
    } else {
        for (int i = 0; i < 8; ++i)
            bytes |= quint64{flags[i]} << (8 * i);
    }
    return (bytes * 0x0102040810204080ULL) >> 56;
}

// Upper-cases the first letter "a" to "z" after each space and at the start of an ASCII text
// already in lower case, as InitCaps does. A loop that carries the flag from unit to unit is
// slow, because every unit waits for the one before it, so 64 units are done at a time with
// bitmaps: a letter is capitalised when the nearest letter or space before it is a space, or
// when there is none. Adding a one just past every space (and at the start) to the bitmap of
// the other units carries each one over those units onto the first letter or space that
// follows: where it lands on a letter, that letter starts its word.
void CapitaliseWordStarts(QChar* units, qsizetype n) {
    quint64 carry = 0;
    quint64 startIn = 1;
    for (qsizetype from = 0; from < n; from += 64) {
        const qsizetype count = std::min<qsizetype>(n - from, 64);
        unsigned char letterFlags[64] = {};
        unsigned char spaceFlags[64] = {};
        for (qsizetype j = 0; j < count; ++j) {
            const char16_t u = units[from + j].unicode();
            letterFlags[j] = static_cast<char16_t>(u - u'a') < 26;
            spaceFlags[j] = u == u' ';
        }
        quint64 letters = 0;
        quint64 spaces = 0;
        for (int k = 0; k < 64; k += 8) {
            letters |= PackFlags(letterFlags + k) << k;
            spaces |= PackFlags(spaceFlags + k) << k;
        }
        // Past the end of the text nothing is carried.
        const quint64 inText = count == 64 ? ~quint64{0} : (quint64{1} << count) - 1;
        const quint64 others = ~(letters | spaces) & inText;
        const quint64 starts = (spaces << 1) | startIn;
        const quint64 sum = others + starts;
        const quint64 landed = sum + carry;
        carry = quint64{sum < others} | quint64{landed < sum};
        startIn = spaces >> 63;
        for (quint64 capitals = landed & ~others & letters; capitals != 0; capitals &= capitals - 1)
            units[from + std::countr_zero(capitals)] =
                AsciiUpperUnit(units[from + std::countr_zero(capitals)]);
    }
}

} // namespace

QString UCase(QString text) {
    return MapUnits(std::move(text), UpperUnit);
}

QString LCase(QString text) {
    return MapUnits(std::move(text), LowerUnit);
}

QString InitCaps(QString text) {
    if (AllAscii(text)) {
        QChar* units = text.data();
        std::transform(units, units + text.size(), units, AsciiLowerUnit);
        CapitaliseWordStarts(units, text.size());
        return text;
    }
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
