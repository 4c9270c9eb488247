// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The text with its letters brought to ASCII by ICU's "Any-Latin; Latin-ASCII": «Beyoncé –
// Déjà Vu» becomes «Beyonce - Deja Vu», «Straße» «Strasse», «Мумий Тролль» «Mumij Troll'».
// What ICU has no ASCII for stays as it was, for the character filter to judge. A unit that
// stands for a byte that was not UTF-8 (a lone surrogate) is kept in its place untouched.
//
// Safe to call from several threads at once: each thread keeps its own transliterator, cloned
// from one made once for the process (making one from its rules is slow).
QString TransliterateToAscii(QString text);
