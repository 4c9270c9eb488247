// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class RenameSettings;
struct CopyOptions;

// dorvane-cli --copy-to: one copy run of settings.Path into options.Dest, told on the terminal;
// answers the exit status. verbose lists every entry; quiet shows no progress line and no
// counts (what was skipped or left is still named). json writes every line on stdout as a
// JSON object, the counts last. stopSignal answers the signal that asked the run to stop, 0
// while none has.
int RunCopyCommand(const RenameSettings& settings, const CopyOptions& options, bool verbose,
                   bool quiet, bool json, const std::function<int()>& stopSignal);
