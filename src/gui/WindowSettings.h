// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>

// Where the windows keep what they remember between starts (the folder chosen last, their
// sizes, the preview's column widths): the user's Dorvane/dorvane.conf.
inline QSettings WindowSettings() {
    return QSettings(QSettings::UserScope, QStringLiteral("Dorvane"), QStringLiteral("dorvane"));
}
