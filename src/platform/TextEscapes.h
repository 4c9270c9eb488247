// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// A field of a line in "restore.ini" or "error.txt" may hold any character a Linux path can:
// a tab, CR, LF or backslash in it would break the file's line and field structure, so these
// four are written as \t, \r, \n and \\ and read back the same way.

QString EscapeField(const QString& field);
// Appends EscapeField(field) to out, without a text of its own for the escaped field.
void AppendEscapedField(QString& out, QStringView field);

// The field as it was before EscapeField, or nothing when a backslash is not followed by one
// of "t", "r", "n", "\" (errorPosition then gets the 1-based position of that backslash).
std::optional<QString> UnescapeField(const QString& text, qsizetype* errorPosition = nullptr);
