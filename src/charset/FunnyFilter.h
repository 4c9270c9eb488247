// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "charset/CharSet.h"

#include <QString>
#include <QStringView>

#include <functional>

// The text without the characters that `set` does not allow, the others kept in order and in
// their own case. The list in force is read as literal characters; Ascii is not looked at, so
// a set in range form must be converted first. With IgnoreCase the upper case of each
// character is looked up in the list as it stands.
//
// A surrogate pair is one character: it is looked up as a whole and stays or goes as a whole,
// so filtering never leaves half of a pair behind.
//
// A text that nothing else shares is filtered in its own buffer; a shared one is copied only
// once a unit goes.
QString FilterFunnyChars(QString text, const CharSet& set);

// The same filter, calling `removed` with the 1-based position of every unit it leaves out,
// last to first.
QString FilterFunnyCharsReporting(QString text, const CharSet& set,
                                  const std::function<void(int)>& removed);

// Whether `set` keeps every one of the units most names are made of alone: ASCII letters and
// digits, the space, "(", ")" and "-". A text made of those alone (HoldsOnlyCommonUnits) then
// comes out of the filter as it went in, and nothing is reported removed. For running several
// short texts through one set without setting the filter up for each.
bool KeepsCommonUnits(const CharSet& set);
bool HoldsOnlyCommonUnits(QStringView text);
