// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

class RenameSettings;

// One kept part of a name: a bracketed end group or a lone number, with the 1-based position
// it was cut from. Length equals Text's length when the item is made.
struct EndItem {
    QString Text;
    int Start = 0;
    int Length = 0;

    // Whether Text is a number once "V", "K", "&", brackets, points, spaces and leading
    // zeros are ignored. Reads ChangeBracket, which decides whether [] and {} are ignored.
    bool IsNumber(const RenameSettings& settings) const;
};

QString StripNumberText(const QString& text, const RenameSettings& settings);

// The test IsNumber makes, on a text that need not be an item yet: the lone-number scan tests
// every word of a name before it keeps one.
bool IsNumberText(QStringView text, const RenameSettings& settings);
