// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class RenameSettings;

// What dorvane-cli was asked to do, read from its command line.
struct CliRequest {
    enum class Action { Run, Help, Version, UsageError };
    Action What = Action::Run;
    // The usage error's message (without the program's name), for Action::UsageError.
    QString Error;
    // The folder as given (not yet checked), for Action::Run.
    QString Folder;
    // -n: plan the run without touching anything; --check: the same, and the exit status
    // tells whether any name would change.
    bool DryRun = false;
    bool Check = false;
    bool Verbose = false;
    // Data lines as JSON objects, and a last line with the counts.
    bool Json = false;
    // No progress line and no summary.
    bool Quiet = false;
    // The progress line even when stderr is not a terminal, or with --quiet.
    bool ForceProgress = false;
    // --copy-to: copy FOLDER into this folder instead of renaming it ("" for a rename run);
    // --delete: remove the copies whose source is gone. FatTarget: --target fat was given, so
    // files over FAT's size limit are not copied.
    QString CopyTo;
    bool Delete = false;
    bool FatTarget = false;
};

// Reads args (args[0] is the program) into settings, which start as "Default Config".
// Whatever the outcome, nothing is printed.
CliRequest ParseCommandLine(const QStringList& args, RenameSettings& settings);

// The text of --help: options grouped by what they are for, each with its default, within 80
// columns.
QString HelpText();
