// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// File names on Linux are bytes; Dorvane works on QString. A name's bytes are read as UTF-8,
// and every byte that is not part of valid UTF-8 becomes the lone surrogate U+DC80 + byte, so
// a name in a broken encoding survives listing, renaming, recording and reading back.

QString DecodeName(const QByteArray& bytes);

// Whether every byte of a name is ASCII: DecodeName then gives each byte as a unit of its own.
bool IsAsciiName(const char* bytes, qsizetype size);

// The bytes of a name: UTF-8, with each lone surrogate U+DC80..U+DCFF turned back into its
// byte. A lone surrogate outside that range cannot come from DecodeName and has no byte form;
// it is written as U+FFFD. Check CanEncodeName first where that would change a name.
QByteArray EncodeName(const QString& name);

// Whether EncodeName gives bytes for every unit of name (no stray surrogate, no NUL).
bool CanEncodeName(const QString& name);

// Whether the disk gives name back as it is once it is written: CanEncodeName, and no two
// escaped bytes that meet form a valid UTF-8 character (a name made by cutting or filtering a
// broken one can bring such bytes together, and the disk would then list another name).
bool RoundTripsName(const QString& name);

// The longest name Linux file systems take, in bytes (NAME_MAX).
constexpr qsizetype kMaxNameBytes = 255;

// The number of bytes EncodeName gives for name, without making them: an escaped byte counts
// one, a surrogate pair four, a stray surrogate the three of U+FFFD.
qsizetype EncodedNameSize(QStringView name);

// Appends the bytes EncodeName gives for name to bytes, in place, without a block of its own.
// Answers false, leaving bytes as it was, when CanEncodeName would refuse name.
bool AppendEncodedName(QByteArray& bytes, QStringView name);
// The same bytes written at out, which has room for three bytes a unit, answering where they
// end; nullptr (what was written at out then means nothing) when CanEncodeName would refuse.
char* EncodeNameAt(QStringView name, char* out);

// A lossless byte form of any text, for keeping names packed in memory, not for the disk: UTF-8,
// with every stray surrogate (the escaped bytes among them) and every NUL kept as a unit of its
// own (a surrogate in three bytes). EncodeWholeUnits writes it at out, which has room for three
// bytes a unit, and answers where it ends; DecodeWholeUnits gives back the very units from the
// bytes EncodeWholeUnits wrote, at out (never more units than bytes), answering where they end.
char* EncodeWholeUnits(QStringView text, char* out);
char16_t* DecodeWholeUnits(const char* bytes, qsizetype size, char16_t* out);
