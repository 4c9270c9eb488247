#pragma once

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

// Case of one ASCII unit, computed without a branch, so that a loop over a text can map several
// units at once and the letters of a name cost no mispredicted jump. Only for units below 0x80.
inline QChar AsciiUpperUnit(QChar c) {
    const char16_t u = c.unicode();
    const char16_t lowerLetter = static_cast<char16_t>(u - u'a') < 26;
    return QChar(static_cast<char16_t>(u & ~(lowerLetter << 5)));
}

inline QChar AsciiLowerUnit(QChar c) {
    const char16_t u = c.unicode();
    const char16_t upperLetter = static_cast<char16_t>(u - u'A') < 26;
    return QChar(static_cast<char16_t>(u | (upperLetter << 5)));
}

// One 16-bit unit in upper or lower case, exactly as QChar::toUpper / toLower map it. Names
// are mostly ASCII, and the library call costs more than the rest of the work on a unit, so
// ASCII is mapped here and everything else goes to QChar.
inline QChar UpperUnit(QChar c) {
    return c.unicode() < 0x80 ? AsciiUpperUnit(c) : c.toUpper();
}

inline QChar LowerUnit(QChar c) {
    return c.unicode() < 0x80 ? AsciiLowerUnit(c) : c.toLower();
}
