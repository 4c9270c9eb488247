// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

class RenameSettings;

// What a run touches outside the core: the main window's pointer, folder list and restore
// box, and the character-set dialog's "Use Ascii value ranges" box. The windows give one that
// acts on their controls; tests and the command line give a plain one.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The folder list's current path: the root of every pass.
    virtual QString FolderListPath() = 0;
    // Busy pointer on at the start of a run; the previous pointer back at its end.
    virtual void SetBusy(bool /*busy*/) {}
    virtual void SetRestoreBoxEnabled(bool /*enabled*/) {}
    // Turns a live set written as code ranges into literal characters, as clearing the
    // dialog's "Use Ascii value ranges" box does. This plain version converts the set itself.
    virtual void ClearAsciiRanges(RenameSettings& settings);
};

// A host without a window: every pass starts at one folder. The command line, the preview,
// the benchmarks and the tests give this one.
class FolderHost : public RunHost {
public:
    explicit FolderHost(QString folder) : Folder(std::move(folder)) {}
    QString FolderListPath() override { return Folder; }

    QString Folder;
};
