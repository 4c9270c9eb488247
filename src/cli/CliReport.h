// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "logs/ErrorCollection.h"
#include "run/RunDriver.h"

#include <QString>

#include <optional>

class RenameSettings;

// The exit statuses of dorvane-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// --check: the run would change some names.
constexpr int kExitWouldChange = 3;

// What a rename or restore run leaves for its report.
struct RunReport {
    RunReport(const CliRequest& request, const RenameSettings& settings, CliOutput& output)
        : Request(request), Settings(settings), Output(output) {}

    const CliRequest& Request;
    const RenameSettings& Settings;
    CliOutput& Output;
    RunOutcome Outcome;
    EntryTally Tally;
    ErrorCollection RestoreErrors;
    // Asked before the run: a restore run ends by loading "Default Config" into the settings.
    bool Restore = false;
    // --check plans the run as the dry run does; the exit status tells whether it renames.
    bool Dry = false;
    // Whether every rename is listed, and whether the summary lines are written.
    bool ListEach = false;
    bool Summary = false;
    // What a real run could not write, told once the plan is listed.
    std::optional<QString> Unwritable;
};

// Tells how the run ended, with the signal that asked it to stop (0 for none); answers the
// exit status.
int Report(const RunReport& report, int stopSignal);
