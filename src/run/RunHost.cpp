/*
 * Edits the settings' own character set in place; FolderHost inherits this unchanged.
 */
#include "run/RunHost.h"
#include "settings/RenameSettings.h"

void RunHost::ClearAsciiRanges(RenameSettings& settings) {
    RangesToChars(settings.GoodCharSet());
}
