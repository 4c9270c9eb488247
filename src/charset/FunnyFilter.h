#pragma once

#include "charset/CharSet.h"

#include <QString>

#include <functional>

class EndItemsContainer;

// The text without the characters that `set` does not allow, the others kept in order and in
// their own case. The list in force is read as literal characters; Ascii is not looked at, so
// a set in range form must be converted first. With IgnoreCase the upper case of each
// character is looked up in the list as it stands.
//
// A surrogate pair is one character: it is looked up as a whole and stays or goes as a whole,
// so filtering never leaves half of a pair behind.
//
// When adjustEnds is not null, ShiftEndItems moves its items for every removed unit, from the
// last to the first, so each reported position is valid in the text as given.
//
// A text that nothing else shares is filtered in its own buffer; a shared one is copied only
// once a unit goes.
QString FilterFunnyChars(QString text, const CharSet& set, EndItemsContainer* adjustEnds);

// The same filter, calling `removed` with the 1-based position of every unit it leaves out,
// last to first.
QString FilterFunnyCharsReporting(QString text, const CharSet& set,
                                  const std::function<void(int)>& removed);

// The body without its spaces. The end items lose their spaces too, their positions following
// the characters removed before them. Filters through a set of its own, so the live set is
// never touched.
QString RemoveAllSpaces(QString body, EndItemsContainer& nameEnds);
