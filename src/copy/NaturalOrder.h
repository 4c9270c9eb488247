// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

// The order a device plays a folder's entries in when they are written in it: runs of digits
// compared by their value ("2 - b" before "10 - c"), other characters without regard to case,
// ties by the exact text so that the order is total.
bool NaturalLess(QStringView a, QStringView b);

// Negative, zero or positive as a sorts before, with or after b in that order.
int NaturalCompare(QStringView a, QStringView b);
