// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the text holds a character of Unicode's format category (Cf) that no emoji needs:
// the invisible ones and those that turn the direction of the text («photo\u202Egpj.exe»
// shows as «photoexe.jpg»), zero-width spaces, joiners and marks, the byte-order mark.
bool HoldsStrayFormatCharacters(QStringView text);

// The text without them. An emoji sequence keeps what makes it one: a zero-width joiner
// between two pictographs (a family, a rainbow flag) and the tags that follow a black flag
// (the flags of England, Scotland, Wales). A joiner or non-joiner between two letters of a
// script whose letters join (Sinhala, Devanagari, Arabic, Persian) shapes the word: it stays.
QString RemoveStrayFormatCharacters(QString text);
