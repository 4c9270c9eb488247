// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One rename record: the full path an entry had before Dorvane first renamed it, and the
// full path it has after its latest recorded rename. A new record holds "" in both.
struct OriginalFile {
    QString OriginalFileName;
    QString CurrentFileName;
};
