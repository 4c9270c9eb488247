// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// What a copy run is asked to do beyond the naming rules, which come from the settings record:
// where the copy goes and how a sync treats what is already there.
struct CopyOptions {
    // The folder the copy goes into; it must exist and must not lie inside the source.
    QString Dest;
    // Remove from Dest the copies whose source entry is gone (only entries the map lists).
    bool Delete = false;
    // Write nothing anywhere: work out and tell what a run would do.
    bool DryRun = false;
    // The largest file the target takes, in bytes; 0 for no limit of the target's own. A FAT
    // file system found at Dest brings its limit in any case.
    qint64 MaxFileSize = 0;
};

// FAT32 keeps a file's size in 32 bits.
inline constexpr qint64 kFatMaxFileSize = 4294967295LL;
