// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A field of a line in Dorvane's files ("restore.ini", "error.txt", the journal, the copy's map)
// may hold any character a Linux path can: a tab, CR, LF or backslash in it would break the
// file's line and field structure, so these four are written as \t, \r, \n and \\ and read
// back the same way. Every file escapes its fields here.

QString EscapeField(const QString& field);
// Appends EscapeField(field) to out, without a text of its own for the escaped field.
void AppendEscapedField(QString& out, QStringView field);

// EscapeField for a field shown as text that must be valid Unicode (the command line's JSON):
// besides the four escapes, each byte that is not UTF-8 (the unit U+DC80 + the byte, see
// NameCodec) is written as \xHH with two capital hex digits, and any other stray surrogate as
// U+FFFD. A "\x" of the field's own keeps its backslash escaped, so the two stay apart.
QString EscapeFieldShowingBytes(const QString& field);

// The same escapes over a field's bytes as the disk holds them (EncodeName's): a tab, CR, LF or
// backslash is a byte of its own in UTF-8, never part of a longer sequence, so escaping the
// bytes is escaping the text. Writes them at out, which has room for two bytes each, and answers
// where they end.
char* EscapeBytesAt(const char* bytes, qsizetype size, char* out);
// EscapeBytesAt over a field's packed bytes (EncodeWholeUnits), which are its bytes on the disk
// but for a NUL and a stray surrogate (three bytes led by 0xED 0xA0..0xBF; the disk's bytes that
// are not UTF-8 are such surrogates): answers nullptr where the field holds one, as its line on
// the disk takes neither as those bytes. Such a field is escaped from its text instead.
char* EscapeWholeUnitsAt(const char* bytes, qsizetype size, char* out);

// The field as it was before EscapeField, or nothing when a backslash is not followed by one
// of "t", "r", "n", "\" (errorPosition then gets the 1-based position of that backslash).
std::optional<QString> UnescapeField(const QString& text, qsizetype* errorPosition = nullptr);
// UnescapeField over a field's bytes as the disk holds them: the four escapes are ASCII, so
// they are undone on the bytes as on the text. Nothing when a backslash starts no escape.
std::optional<QByteArray> UnescapeBytes(QByteArrayView field);
