// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/CopyPlan.h"
#include "platform/Failure.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// How far a copy has come, for a terminal or a window on another thread to show.
struct CopyProgress {
    std::atomic<qint64> FilesDone{0};
    std::atomic<qint64> FilesTotal{0};
    std::atomic<qint64> BytesDone{0};
    std::atomic<qint64> BytesTotal{0};
};

// What a copy run is told of and asked while it goes.
struct CopyHooks {
    // One entry of the plan as it is carried out (in a dry run, as it would be): what is done
    // ("copy", "update", "delete", "keep"), the source path and the destination path.
    std::function<void(const QString& what, const QString& source, const QString& dest)> Told;
    // Asked before every entry: true ends the run there, everything done recorded.
    std::function<bool()> StopRequested;
    // Counted as the run goes; none, when null.
    CopyProgress* Progress = nullptr;
};

// How a copy run ended, and what it did.
struct CopyOutcome {
    enum class Kind { Done, Failed, Stopped, NoRoom };
    Kind Result = Kind::Done;
    // The failure that ended the run (Failed).
    std::optional<Failure> Error;
    // NoRoom: what the copy needs and what the destination has free, in bytes.
    qint64 BytesNeeded = 0;
    qint64 BytesFree = 0;
    // Why the map was not used, "" when it was (or there was none yet).
    QString MapProblem;

    int Copied = 0;
    int Updated = 0;
    int Deleted = 0;
    int Kept = 0;
    int FoldersMade = 0;
    qint64 BytesCopied = 0;
    // What was left as it is: the plan's, and what the run found in the way or could not read.
    CopyLeftOut LeftOut;
    // Temporary files of an earlier run removed.
    int LeftoversRemoved = 0;

    // Something asked for was not copied: the exit status says so.
    bool SomethingSkipped() const {
        return !LeftOut.Unreadable.empty() || !LeftOut.TooLarge.isEmpty();
    }
};
