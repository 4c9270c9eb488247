// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct RunOutcome;

// "1 entry", "12 entries".
QString EntryCount(qint64 count);

// What a run that ended without a failure did and where it is recorded: renamed, kept
// because no usable name was found, the restore file; for a restore run restored, failed and
// the error log; for a cancelled run what was done up to the stop; then, one by one up to a
// few tens, the entries whose names could not be made to fit and why, relative to folder
// (full paths when it is empty). restore: the run was a restore run.
QString RunSummaryText(const RunOutcome& outcome, bool restore, const QString& folder = {});

// The failure that ended a run, the entry it names, and what the run did up to it and where
// that is recorded.
QString RunFailureText(const RunOutcome& outcome, bool restore);
