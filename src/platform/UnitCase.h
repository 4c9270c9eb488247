// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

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

// One 16-bit unit in upper or lower case, exactly as QChar::toUpper / toLower map it: one unit
// to one unit, so a name keeps its length. Names are mostly ASCII, and the library call costs
// more than the rest of the work on a unit, so ASCII is mapped here and everything else goes
// to QChar.
inline QChar UpperUnit(QChar c) {
    return c.unicode() < 0x80 ? AsciiUpperUnit(c) : c.toUpper();
}

inline QChar LowerUnit(QChar c) {
    return c.unicode() < 0x80 ? AsciiLowerUnit(c) : c.toLower();
}
