// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/TargetPresets.h"
#include "settings/RenameSettings.h"

#include <array>

namespace {

// What FAT32, exFAT and NTFS refuse beside the control characters, which the range form
// cannot hold: the validity check's fixer takes those out.
constexpr const char16_t* kWindowsForbidden = u"34;42;47;58;60;62;63;92;124;";
// Joliet refuses * / : ; ? and the backslash; a disc is mostly read by Windows, which refuses
// " < > | as well.
constexpr const char16_t* kJolietForbidden = u"34;42;47;58-60;62-63;92;124;";
// ISO 9660's d-characters (A-Z, 0-9, _) and the dot of the extension, with the space, the
// hyphen and the parentheses of end items, which every reader of level-2 discs shows.
constexpr const char16_t* kIsoChars = u"32;40-41;45-46;48-57;65-90;95;";
// Printable ASCII without what the FAT file system of a car stereo's stick refuses.
constexpr const char16_t* kCarChars = u"32-33;35-41;43-46;48-57;59;61;64-91;93-123;125-126;";

constexpr qint16 kAllCaps = 3;
constexpr qint16 kTitleCase = 6;

const std::array<TargetPreset, kTargetCount> kPresets = {{
    {u"Custom", u"custom", 0, 0, 0, 0, 0, 0, true, u"", -1},
    {u"FAT32 / exFAT (USB stick)", u"fat", 255, 0, 0, 1, 1, 255, false, kWindowsForbidden,
     kTitleCase},
    {u"NTFS (Windows)", u"ntfs", 255, 260, 0, 1, 1, 255, false, kWindowsForbidden, kTitleCase},
    {u"Joliet (CD)", u"joliet", 64, 255, 0, 1, 1, 64, false, kJolietForbidden, kTitleCase},
    {u"ISO 9660 level 2", u"iso9660", 31, 0, 1, 1, 1, 31, true, kIsoChars, kAllCaps},
    {u"Car stereo / old player (ASCII, 32)", u"car", 32, 0, 1, 1, 1, 255, true, kCarChars,
     kTitleCase},
}};

// The characters a list stands for, whichever form it is written in.
QString CharsOf(const QString& list, qint16 ascii, qint16 ignoreCase) {
    return ascii > 0 ? AsciiRangesToChars(list, ignoreCase) : list;
}

} // namespace

const TargetPreset& PresetOf(qint16 target) {
    if (target < 0 || target >= kTargetCount)
        return kPresets[Custom];
    return kPresets[size_t(target)];
}

int TargetOfCliName(const QString& name) {
    for (int i = 0; i < kTargetCount; ++i) {
        if (name == QString::fromUtf16(kPresets[size_t(i)].CliName))
            return i;
    }
    return -1;
}

void ApplyTargetPreset(RenameSettings& s, qint16 target) {
    const TargetPreset& p = PresetOf(target);
    s.Target = target > 0 && target < kTargetCount ? target : qint16(Custom);
    if (s.Target == Custom)
        return;
    s.MaxLengthOfFileName = p.MaxLength;
    s.MaxPathLength = p.MaxPathLength;
    s.Transliterate = p.Transliterate;
    s.WindowsSafeNames = p.WindowsSafeNames;
    s.CaseInsensitiveNames = p.CaseInsensitiveNames;
    // The character set does its part only while the rules apply and the filter is on.
    if (s.AffectedFiles == 0)
        s.AffectedFiles = 1;
    s.RemoveFunnyChars = 1;
    if (p.ChangeCase >= 0)
        s.ChangeCase = p.ChangeCase;
    // Every target is best served by the fitting that keeps a name's meaning.
    s.CutAtWordBoundary = 1;
    s.WholeWordCuts = 1;
    s.TidyCuts = 1;
    s.NumberCollisions = 1;
    s.RealExtensions = 1;
    s.UnicodeTitleCase = 1;

    CharSet& set = s.GoodCharSet();
    set.Ascii = 1;
    set.IgnoreCase = 1;
    set.OnlyInclude = p.OnlyInclude;
    const QString ranges = QString::fromUtf16(p.Ranges);
    set.OnlyIncludeChars = p.OnlyInclude ? ranges : DefaultIncludeRanges;
    set.ExcludeChars = p.OnlyInclude ? DefaultExcludeRanges : ranges;
}

bool MatchesTargetPreset(const RenameSettings& s, qint16 target) {
    if (target == Custom)
        return true;
    const TargetPreset& p = PresetOf(target);
    if (s.MaxLengthOfFileName != p.MaxLength || s.MaxPathLength != p.MaxPathLength ||
        s.Transliterate != p.Transliterate || s.WindowsSafeNames != p.WindowsSafeNames ||
        s.CaseInsensitiveNames != p.CaseInsensitiveNames || s.AffectedFiles == 0 ||
        s.RemoveFunnyChars == 0 || (p.ChangeCase >= 0 && s.ChangeCase != p.ChangeCase))
        return false;
    if (s.CutAtWordBoundary == 0 || s.WholeWordCuts == 0 || s.TidyCuts == 0 ||
        s.NumberCollisions == 0 || s.RealExtensions == 0 || s.UnicodeTitleCase == 0)
        return false;
    // The set is compared by the characters it stands for: the dialog may show it in either
    // form.
    const CharSet& set = s.GoodCharSet();
    if (set.OnlyInclude != p.OnlyInclude || set.IgnoreCase != 1)
        return false;
    const QString& list = set.OnlyInclude ? set.OnlyIncludeChars : set.ExcludeChars;
    return CharsOf(list, set.Ascii, set.IgnoreCase) ==
           AsciiRangesToChars(QString::fromUtf16(p.Ranges), 1);
}
