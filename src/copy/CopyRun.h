// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/CopyOutcome.h"

class FileSystem;
class RenameSettings;
struct CopyOptions;

// A copy run: every file and folder below settings.Path copied into options.Dest with the
// names a rename run would give them, kept in sync with the map on the destination. The
// source is only read. What is done is worked out first (and, in a dry run, only told); the
// run stops before its first copy when the destination has no room for it.
class CopyRun {
public:
    CopyRun(const RenameSettings& settings, const CopyOptions& options, FileSystem& disk);
    CopyOutcome Run(const CopyHooks& hooks);

private:
    const RenameSettings& m_settings;
    const CopyOptions& m_options;
    FileSystem& m_disk;
};
