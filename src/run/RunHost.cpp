#include "run/RunHost.h"
#include "app/RenameSettings.h"

void RunHost::ClearAsciiRanges(RenameSettings& settings) {
    RangesToChars(settings.GoodCharSet());
}
