// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Field-by-field comparisons of character sets and of the dialog that shows one, so that a
// failure names the field or the control.

#include "charset/CharSet.h"
#include "settings/RenameSettings.h"

#include <QTest>

// The set that "Default Config" puts in force: ranges included, case ignored.
inline CharSet DefaultSet() {
    CharSet set;
    set.OnlyInclude = true;
    set.Ascii = 1;
    set.IgnoreCase = 1;
    set.OnlyIncludeChars = DefaultIncludeRanges;
    set.ExcludeChars = DefaultExcludeRanges;
    return set;
}

// The dialog's controls show the set: the boxes, the buttons, which list is open, the lists.
#define COMPARE_CONTROLS(dialog, set)                                                              \
    do {                                                                                           \
        QCOMPARE((dialog).CheckBox2->isChecked(), (set).IgnoreCase != 0);                          \
        QCOMPARE((dialog).CheckBox1->isChecked(), (set).Ascii != 0);                               \
        QCOMPARE((dialog).RadioButton1->isChecked(), (set).OnlyInclude);                           \
        QCOMPARE((dialog).RadioButton2->isChecked(), !(set).OnlyInclude);                          \
        QCOMPARE((dialog).TextBox1->isEnabled(), (set).OnlyInclude);                               \
        QCOMPARE((dialog).TextBox2->isEnabled(), !(set).OnlyInclude);                              \
        QCOMPARE((dialog).TextBox1->text(), (set).OnlyIncludeChars);                               \
        QCOMPARE((dialog).TextBox2->text(), (set).ExcludeChars);                                   \
    } while (false)

// Two sets are the same, field by field.
#define COMPARE_SET(actual, expected)                                                              \
    do {                                                                                           \
        QCOMPARE((actual).OnlyInclude, (expected).OnlyInclude);                                    \
        QCOMPARE((actual).OnlyIncludeChars, (expected).OnlyIncludeChars);                          \
        QCOMPARE((actual).ExcludeChars, (expected).ExcludeChars);                                  \
        QCOMPARE((actual).IgnoreCase, (expected).IgnoreCase);                                      \
        QCOMPARE((actual).Ascii, (expected).Ascii);                                                \
    } while (false)
