// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RenameSettings;

// The file systems a user may pick as the target of a run. Each preset is a bundle of values
// for the ordinary settings (maximum length, character set, transliteration, validity rules);
// choosing one sets them, and the user can still change each afterwards.
enum TargetKind : qint16 { Custom = 0, Fat, Ntfs, Joliet, Iso9660, Car };

struct TargetPreset {
    // The entry of the window's "Target:" list and the word of the command line's --target.
    const char16_t* Caption;
    const char16_t* CliName;
    qint16 MaxLength;
    qint16 MaxPathLength;
    qint16 Transliterate;
    qint16 WindowsSafeNames;
    qint16 CaseInsensitiveNames;
    // The most units the target itself stores in one name: the validity check's limit.
    int MaxUnits;
    // The character set, in range form: an exclude list for the targets that store Unicode
    // (every letter of every script stays), an include list for the ASCII ones.
    bool OnlyInclude;
    const char16_t* Ranges;
    // The capitalisation the target needs, -1 when it leaves the choice alone.
    qint16 ChangeCase;
};

inline constexpr int kTargetCount = 6;

// The preset of a TargetKind; Custom for a value out of range.
const TargetPreset& PresetOf(qint16 target);
// The TargetKind whose CliName is `name`, -1 when none is.
int TargetOfCliName(const QString& name);

// Sets the fields of the preset and Target; for Custom only Target, the rest stays as it is.
// The windows are not told: the caller shows the settings.
void ApplyTargetPreset(RenameSettings& settings, qint16 target);

// Whether the settings still hold every value the preset sets.
bool MatchesTargetPreset(const RenameSettings& settings, qint16 target);
