// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "charset/CharSet.h"

#include <QString>

#include <memory>

class SettingsObserver;

// The one record every part of a run takes its instructions from. Plain fields, no logic.
class RenameSettings {
public:
    QString Drive;
    QString Path;
    qint16 MaxLengthOfFileName = 0;
    qint16 AffectedFiles = 0;
    qint16 ChangeBracket = 0;
    qint16 EndBracket = 0;
    qint16 EndBrace = 0;
    qint16 EndParentheses = 0;
    qint16 EndNumbers = 0;
    qint16 ChangeUnderscore = 0;
    qint16 RemoveDoubleUnderscore = 0;
    qint16 RemoveDoubleSpace = 0;
    qint16 RemoveFunnyChars = 0;
    qint16 ChangeCase = 0;
    qint16 IfLongRemoveSpaces = 0;
    qint16 RestoreFileNames = 0;
    QString RestoreIniFileName;

    // Targets (settings/TargetPresets.h). Target names the preset the other fields were last
    // set from, 0 ("Custom") once any of them changed; the run reads the fields alone, except
    // for the target's own unit limit in the final validity check.
    qint16 Target = 0;
    // Before the character filter, letters are brought to ASCII ("é" to "e", Cyrillic to Latin).
    qint16 Transliterate = 0;
    // The final validity check of every name made: no leading or trailing space, no trailing
    // dot, no reserved device name, no control or forbidden character, at most 255 bytes.
    qint16 WindowsSafeNames = 0;
    // Two siblings whose names differ only in letter case count as a collision.
    qint16 CaseInsensitiveNames = 0;
    // The longest path below the chosen folder, in units; 0: no limit.
    qint16 MaxPathLength = 0;
    // Fitting that keeps a name's meaning; each is off in "Default Config".
    // A cut body ends at the last word boundary within the budget, if that loses at most a
    // third of the budget.
    qint16 CutAtWordBoundary = 0;
    // With CutAtWordBoundary: the cut goes back to the last word boundary whatever it loses,
    // as long as a word is left; only a first word longer than the budget is cut inside.
    qint16 WholeWordCuts = 0;
    // A cut body loses what dangles at its end: spaces, " -", "&", ",", an unclosed bracket,
    // a trailing "feat.", and any dot before the extension.
    qint16 TidyCuts = 0;
    // A taken name is settled by " (2)", " (3)", ... after the body, not by cutting further.
    qint16 NumberCollisions = 0;
    // Folders have no extension, and a file's is at most its last two short dot-separated
    // parts of letters and digits (".tar.gz", ".1.gz"), not all after its last dot.
    qint16 RealExtensions = 0;
    // Title Case reads letters as whole code points, so a word of any script starts with a
    // capital, and a name written wholly in capitals (two words of three letters or more) is
    // title-cased, Roman numerals kept.
    qint16 UnicodeTitleCase = 0;

    // The live character set. Never null: the first read creates an empty set, and every
    // read hands out that same object, so changes through it change the live set.
    CharSet& GoodCharSet() const;
    void SetGoodCharSet(std::shared_ptr<CharSet> set) { m_goodCharSet = std::move(set); }

    // The windows that show these settings, if any (none in tests and on the command line).
    SettingsObserver* Views = nullptr;

private:
    mutable std::shared_ptr<CharSet> m_goodCharSet;
};

inline const QString DefaultIncludeRanges =
    QStringLiteral("32-33;35-41;45-46;48-57;64-91;93-96;123;125-126;");
inline const QString DefaultExcludeRanges = QStringLiteral("44;");

// Loads the built-in defaults (Drive, Path and RestoreIniFileName stay), then has the
// windows show them: ShowSettings first, then ShowCharSet.
void SetDefaultConfig(RenameSettings& settings);
