// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An allowed character set. Both lists are always in the form that Ascii names:
// 1 = ranges of character codes ("48-57;65;"), 0 = the characters themselves.
struct CharSet {
    bool OnlyInclude = false;
    QString OnlyIncludeChars;
    QString ExcludeChars;
    qint16 IgnoreCase = 0;
    qint16 Ascii = 0;

    bool operator==(const CharSet&) const = default;
};

// Character codes of the single-byte code page (Windows-1252). Returns -1 for a character
// that has no code.
int CharToCode(QChar c);
// The character of a code 0..255; codes outside that range have none (a null QChar).
QChar CodeToChar(int code);

QString CharsToAsciiRanges(const QString& chars);
// Reads a list in range form; "" when the text cannot be read. IgnoreCase folds 97..122.
QString AsciiRangesToChars(const QString& ranges, qint16 ignoreCase);
// Rewrites both lists of a set written as code ranges as the characters themselves (Ascii 0),
// the form a run filters with.
void RangesToChars(CharSet& set);
