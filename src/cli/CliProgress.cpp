// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliProgress.h"
#include "cli/CliOutput.h"
#include "run/RunDriver.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <chrono>

namespace {

// 12345678 as "12,345,678": easier to read while it changes.
QString Grouped(qint64 value) {
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits;
}

QString Duration(qint64 seconds) {
    if (seconds < 60)
        return QString::number(seconds) + u's';
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ") +
               QString::number(seconds % 60).rightJustified(2, u'0') + u's';
    return QString::number(seconds / 3600) + QStringLiteral("h ") +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u'm';
}

// The columns a terminal gives text: two for a wide character (CJK, most emoji), none for a
// combining mark.
int Columns(const QString& text) {
    int columns = 0;
    for (const char32_t c : text.toUcs4()) {
        const int w = ::wcwidth(wchar_t(c));
        columns += w < 0 ? 1 : w;
    }
    return columns;
}

// text in at most `width` columns, cut in its middle where it is longer.
QString ElidedMiddle(const QString& text, int width) {
    if (Columns(text) <= width)
        return text;
    const QList<uint> units = text.toUcs4();
    const auto columnsOf = [](uint c) {
        const int w = ::wcwidth(wchar_t(c));
        return w < 0 ? 1 : w;
    };
    // The left half, then as much of the right as the rest of the width holds.
    const int budget = std::max(width - 1, 0);
    qsizetype begin = 0;
    int used = 0;
    while (begin < units.size() && used + columnsOf(units[begin]) <= budget / 2)
        used += columnsOf(units[begin++]);
    qsizetype end = units.size();
    while (end > begin && used + columnsOf(units[end - 1]) <= budget)
        used += columnsOf(units[--end]);
    const auto part = [&](qsizetype from, qsizetype to) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(units.constData()) + from,
                                 to - from);
    };
    return part(0, begin) + u'…' + part(end, units.size());
}

} // namespace

int TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

CliProgress::CliProgress(RunProgress& progress, CliOutput& output, QString folder, QString counted)
    : m_progress(progress), m_output(output), m_folder(std::move(folder)),
      m_counted(std::move(counted)) {}

CliProgress::~CliProgress() {
    Stop();
}

void CliProgress::Start() {
    m_clock.start();
    m_ticker.Start(std::chrono::milliseconds(kIntervalMs), [this] { Tick(); });
}

void CliProgress::Stop() {
    if (m_ticker.Stop())
        m_output.ClearProgress();
}

void CliProgress::Tick() {
    const qint64 now = m_clock.elapsed();
    // The pass's start as seen here, within one interval of the true one.
    if (m_progress.Pass.load() != m_pass) {
        m_pass = m_progress.Pass.load();
        m_passStartMs = m_pass > 1 ? now - kIntervalMs / 2 : 0;
    }
    // The last column stays free: a terminal that wraps there would leave a line behind.
    m_output.ShowProgress(
        Line(m_progress, m_folder, now, TerminalWidth() - 1, m_passStartMs, m_counted));
}

QString CliProgress::Line(const RunProgress& progress, const QString& folder, qint64 elapsedMs,
                          int width, qint64 passStartMs, const QString& counted) {
    const int pass = progress.Pass.load();
    const qint64 total = progress.EntriesTotal.load();
    // A rename run's passes each meet the whole tree: the count and the rate are the pass's.
    qint64 done = progress.EntriesDone.load();
    if (total == 0 && pass > 0) {
        done = std::max<qint64>(done - progress.PassStart.load(), 0);
        elapsedMs -= passStartMs;
    }
    QString line;
    if (total > 0)
        line = counted + u' ' + Grouped(std::min(done, total)) + QStringLiteral(" of ") +
               Grouped(total) + QStringLiteral(" (") +
               QString::number(std::min(done, total) * 100 / total) + QStringLiteral("%)");
    else if (pass > 0)
        line = QStringLiteral("pass ") + QString::number(pass) + QStringLiteral(" of ") +
               QString::number(RunDriver::PassCount) + QStringLiteral(": ") + Grouped(done) +
               QStringLiteral(" entries");
    else
        line = QStringLiteral("starting");
    // The rate only once there is enough of the run to tell it.
    if (elapsedMs >= 500 && done > 0) {
        const qint64 rate = done * 1000 / elapsedMs;
        line += QStringLiteral(", ") + Grouped(rate) + QStringLiteral("/s");
        if (total > 0 && rate > 0 && done < total)
            line += QStringLiteral(", ") + Duration((total - done + rate - 1) / rate) +
                    QStringLiteral(" left");
    }
    QString where = progress.Folder();
    if (where.startsWith(folder + u'/'))
        where = where.mid(folder.size() + 1);
    else if (where == folder || where == folder + u'/')
        where.clear();
    if (where.size() > 1 && where.endsWith(u'/'))
        where.chop(1);
    if (where.isEmpty())
        where = QStringLiteral(".");
    const int room = width - Columns(line) - 3;
    if (room >= 8)
        line += QStringLiteral(" · ") + ElidedMiddle(where, room);
    return line.left(std::max(width, 0));
}
