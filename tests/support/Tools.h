// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

// The system's own tools that tests use to make and mount file-system images.

// A tool on the PATH, or in the system folders that an ordinary user's PATH leaves out.
inline QString FindTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")});
    return found;
}

// How a tool's run ended: its exit status (-1 when it did not end by itself) and what it wrote.
struct ToolRun {
    int Status = -1;
    QString Out;
    QString Err;

    bool Ok() const { return Status == 0; }
    explicit operator bool() const { return Ok(); }
};

// Runs a tool to its end, with nothing on its standard input, for a minute at the most.
inline ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    ToolRun run;
    if (finished && process.exitStatus() == QProcess::NormalExit)
        run.Status = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Unmounts a FUSE mount, trying again while it is still busy (a file system process that
// has not let go of it yet), and lazily at the last, so that its loop device can go.
inline void UnmountFuse(const QString& fusermount, const QString& mount) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (RunTool(fusermount, {QStringLiteral("-u"), mount}).Status == 0)
            return;
        QThread::msleep(100);
    }
    RunTool(fusermount, {QStringLiteral("-uz"), mount});
}
