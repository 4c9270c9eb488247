// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "settings/SettingsObserver.h"

CharSet& RenameSettings::GoodCharSet() const {
    if (!m_goodCharSet)
        m_goodCharSet = std::make_shared<CharSet>();
    return *m_goodCharSet;
}

void SetDefaultConfig(RenameSettings& settings) {
    settings.RestoreFileNames = 0;
    settings.AffectedFiles = 1;
    settings.ChangeBracket = 1;
    settings.ChangeCase = 1;
    settings.ChangeUnderscore = 1;
    settings.EndBrace = 0;
    settings.EndBracket = 0;
    settings.EndParentheses = 1;
    settings.EndNumbers = 1;
    settings.MaxLengthOfFileName = 42;
    settings.IfLongRemoveSpaces = 0;
    settings.RemoveDoubleSpace = 1;
    settings.RemoveDoubleUnderscore = 0;
    settings.RemoveFunnyChars = 1;
    settings.Target = 0;
    settings.Transliterate = 0;
    settings.WindowsSafeNames = 0;
    settings.CaseInsensitiveNames = 0;
    settings.MaxPathLength = 0;
    settings.CutAtWordBoundary = 0;
    settings.WholeWordCuts = 0;
    settings.TidyCuts = 0;
    settings.NumberCollisions = 0;
    settings.RealExtensions = 0;
    settings.UnicodeTitleCase = 0;

    CharSet& set = settings.GoodCharSet();
    set.OnlyInclude = true;
    set.Ascii = 1;
    set.IgnoreCase = 1;
    set.OnlyIncludeChars = DefaultIncludeRanges;
    set.ExcludeChars = DefaultExcludeRanges;

    // Every value is in place before the windows look: the length box's handler tells a
    // reset to 42 from a user's edit by reading the settings as already reset.
    if (settings.Views) {
        settings.Views->ShowSettings();
        settings.Views->ShowCharSet();
    }
}
