// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunHost.h"
#include "settings/RenameSettings.h"

// Converts the character set held by settings, touching no window control.
void RunHost::ClearAsciiRanges(RenameSettings& settings) {
    RangesToChars(settings.GoodCharSet());
}
