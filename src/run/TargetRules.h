// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class RenameSettings;

// What a name must be to serve the file system it is meant for, beyond what the character
// set removes: the final check of every name the rules make, the proposal and every
// collision candidate alike.
struct TargetRules {
    // Whether the check is on at all; when not, every name passes.
    bool Checked = false;
    // The most UTF-16 units the target stores in one name; 0: no limit of its own.
    int MaxUnits = 0;
    // The limit of the disk the run works on (ext4 and most Linux file systems).
    int MaxBytes = 255;
    // Characters the target refuses in a name, beside the control characters.
    QString Forbidden;
    // Where the extension starts: at most the last two short dot-separated parts
    // (RealExtensionStart) rather than at the last dot.
    bool RealExtensions = false;
};

// The rules of the settings' target: those of the preset while the settings match it, the
// Windows ones (255 units) for "Windows-safe names" on a custom setting.
TargetRules TargetRulesOf(const RenameSettings& settings);

// Whether `name` is a device name Windows reserves (CON, PRN, AUX, NUL, COM1-9, LPT1-9),
// in any case and with any extension: "con.txt" and "Lpt1.tar.gz" are.
bool IsReservedDeviceName(const QString& name);

// Whether the target takes `name`: no leading or trailing space, no trailing dot, no
// reserved device name, no control, format (outside emoji) or forbidden character, no more
// bytes of UTF-8 and units than allowed.
bool IsValidForTarget(const QString& name, const TargetRules& rules);

// The name with every byte that was not UTF-8 (the name codec's lone surrogates) read as the
// Windows-1252 character it most likely stood for ("Caf\xE9" gives "Café"); the few bytes that
// stand for no printable character go. FAT, exFAT and NTFS store names in UTF-16: such a byte
// has no form there.
QString ReadStrayBytes(QString name);

// The name with what the target refuses mended where it can be without losing letters:
// bytes that were not UTF-8 read as characters (ReadStrayBytes),
// control, format and forbidden characters taken out (a space left doubled by one goes too),
// leading spaces and trailing spaces and dots taken off (spaces and dots before the
// extension too), and an underscore appended to a reserved stem ("CON.txt" becomes
// "CON_.txt"). What it cannot mend (a name too long) is left to the check.
QString FixForTarget(QString name, const TargetRules& rules);
