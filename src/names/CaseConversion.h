#pragma once

#include "platform/UnitCase.h"

#include <QChar>
#include <QString>

class RenameSettings;
struct EntryContext;

// Applies the capitalisation choice (ChangeCase: 0 "InitCaps", 1 lower end groups, 2 upper end
// groups, 3 all caps, 4 all lower case, anything else no change) to the body, which it returns,
// and to the end items and extension kept in entry.NameEnds, which it changes in place.
QString ConvertCase(QString name, int mode, EntryContext& entry, const RenameSettings& settings);

// Lower-cases the text and capitalises the first letter "a" to "z" after each space (and at
// the start). Other characters neither start nor end a word: "1st" gives "1St".
QString InitCaps(QString text);

// Map each 16-bit unit on its own, so a name keeps its length ("ß" stays "ß"); the lengths
// and positions kept for end items rely on that. A text that nothing else shares is changed in
// its own buffer.
QString UCase(QString text);
QString LCase(QString text);
