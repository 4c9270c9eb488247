// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;
class RunProgress;
struct CopyProgress;

// Runs work on a worker thread while the window thread goes on serving its events, and
// returns once the work is done. Meanwhile the windows take no input: clicks, keys and close
// requests are dropped, not queued, so nothing happens after the run that the user did
// during it. Once the work has lasted half a second a modal RunProgressDialog titled title
// shows progress, and only its Cancel, Escape and close box are heard: they ask the work to
// stop through progress. Whatever the work throws is thrown again here. copy: a copy run's
// files and bytes, which the dialog then shows in place of the entries.
void RunInBackground(QWidget* owner, const QString& title, RunProgress& progress,
                     const std::function<void()>& work, const CopyProgress* copy = nullptr);

// How long a run goes on before its progress dialog shows.
inline constexpr int kProgressDialogDelayMs = 500;
