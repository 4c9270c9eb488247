#include "run/RunHost.h"
#include "app/RenameSettings.h"

void RunHost::ClearAsciiRanges(RenameSettings& settings) {
    CharSet& set = settings.GoodCharSet();
    set.OnlyIncludeChars = AsciiRangesToChars(set.OnlyIncludeChars, set.IgnoreCase);
    set.ExcludeChars = AsciiRangesToChars(set.ExcludeChars, set.IgnoreCase);
    set.Ascii = 0;
}
