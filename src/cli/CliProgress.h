// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Ticker.h"
#include "run/RunProgress.h"

#include <QElapsedTimer>
#include <QString>

class CliOutput;

// The progress line of a run on stderr: what the run is at (its pass, "restoring"), the entries
// done, the folder, the rate and, where the total is known, the share done and the time left.
// A thread of its own reads the run's RunProgress and writes the line at most ten times a
// second; the line is cleared when the run ends.
class CliProgress {
public:
    // folder is the chosen folder, which the line's paths are shown below.
    // The work whose total is known ahead is called `counted` on the line ("restoring").
    CliProgress(RunProgress& progress, CliOutput& output, QString folder,
                QString counted = QStringLiteral("restoring"));
    ~CliProgress();
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    void Start();
    // Stops the updates and clears the line; the destructor does the same.
    void Stop();

    // The line for what progress tells after `elapsedMs`, at most `width` columns; the pass
    // in progress began at `passStartMs`.
    static QString Line(const RunProgress& progress, const QString& folder, qint64 elapsedMs,
                        int width, qint64 passStartMs = 0,
                        const QString& counted = QStringLiteral("restoring"));

    static constexpr int kIntervalMs = 100;

private:
    void Tick();

    RunProgress& m_progress;
    CliOutput& m_output;
    const QString m_folder;
    const QString m_counted;
    QElapsedTimer m_clock;
    // The pass the line last told of, and when it began as seen here.
    int m_pass = 0;
    qint64 m_passStartMs = 0;
    Ticker m_ticker;
};

// The width of the terminal on stderr, 80 when it tells none.
int TerminalWidth();
