// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UnitCase.h"

#include <QChar>
#include <QString>
#include <QStringView>

class RenameSettings;
struct EntryContext;

// Applies the capitalisation choice (ChangeCase: 0 "InitCaps", 1 lower end groups, 2 upper end
// groups, 3 all caps, 4 all lower case, 6 "Title Case", anything else no change) to the body,
// which it returns, and to the end items and extension kept in entry.NameEnds, which it
// changes in place.
QString ConvertCase(QString name, int mode, EntryContext& entry, const RenameSettings& settings);
// The same, the body changed where it stands.
void ConvertCaseInPlace(QString& name, int mode, EntryContext& entry,
                        const RenameSettings& settings);

// Whether a word of a name marks a guest artist: "feat.", "feat", "ft." or "featuring" in any
// case, an opening bracket before it allowed («(feat.»).
bool IsFeaturingWord(QStringView word);

// Lower-cases the text and capitalises the first letter "a" to "z" after each space (and at
// the start). Other characters neither start nor end a word: "1st" gives "1St".
QString InitCaps(QString text);
void InitCapsInPlace(QString& text);

// InitCaps that keeps what a reader knows in capitals. Words are what spaces part. A word
// with a capital after its first letter keeps its letters as they are: written wholly in
// capitals (AC, ABBA, "(FLAC)", Roman numerals such as II and XIV) or in mixed case
// (McCartney, iPhone). Any other word is lower-cased, and its first letter capitalised unless
// it follows a digit straight (21st, 808s; but 5-Star). After "feat." (or "ft.", "featuring") the
// words keep their case, up to the end of the bracket group the marker stands in, or of the
// text. Keeps the text's length, as InitCaps does.
QString TitleCase(QString text);

// How Title Case treats letters beyond the 16-bit range and names in capitals alone.
struct TitleCaseRules {
    // Letters are read as whole code points, so a cased letter of any script (Deseret, Adlam,
    // Osage) starts a word as its first letter and keeps or loses its capital as any other.
    bool EveryScript = false;
    // The name is shouted (IsShouted): each word is lowered first, Roman numerals excepted,
    // and then title-cased.
    bool Shouted = false;
};
QString TitleCase(QString text, TitleCaseRules rules);

// Whether a name is written wholly in capitals as a way of writing it rather than for its
// acronyms: no cased letter of it is lower case, and at least two of its words (what spaces
// part) hold three letters or more. "THE BEATLES - HELP" is; "ABBA", "AC/DC" and "A DAY" are
// not.
bool IsShouted(QStringView text);

// Whether the word's letters are a Roman numeral in capitals (II, XIV, MCMLXXXIV).
bool IsRomanNumeral(QStringView word);

// Map each 16-bit unit on its own, so a name keeps its length ("ß" stays "ß"); the lengths
// and positions kept for end items rely on that. A text that nothing else shares is changed in
// its own buffer.
QString UCase(QString text);
QString LCase(QString text);
