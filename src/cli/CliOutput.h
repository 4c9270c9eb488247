// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <mutex>

class Failure;
struct CopyOutcome;

// Where dorvane-cli writes: data lines (one a rename, a kept name, a failed restore) on stdout,
// as text or as JSON objects, and messages on stderr. A progress line on the terminal is
// cleared before any other line is written there, and shown again by the next update.
class CliOutput {
public:
    CliOutput(bool json, FILE* out = stdout, FILE* err = stderr);

    // One rename made (or planned), old and new path.
    void Renamed(const QString& oldPath, const QString& newPath);
    // An entry whose name the run could not make fit; why is "kept", "too long" or "invalid".
    void Unfitted(const QString& why, const QString& path);
    // A restore that failed: the failure's number and text, the current and the earlier path.
    void RestoreFailed(int number, const QString& text, const QString& current,
                       const QString& original);
    // One entry of a copy as it is carried out (in a dry run, as it would be): what is done
    // ("copy", "update", "delete", "keep"), the source path and the destination path.
    void CopyTold(const QString& what, const QString& source, const QString& dest);
    // With --json, the entries a copy left out, each an object with why: the source entries
    // it skipped and the destination entries that were in its way. Without it the messages
    // on stderr name them.
    void CopyLeftOut(const CopyOutcome& outcome);
    // The counts of the run, the last line of --json; nothing without it.
    void Counts(const QJsonObject& counts);
    // A message on stderr, after "dorvane-cli: " when it is a warning or a failure.
    void Message(const QString& text);

    // The progress line: written over the last one on stderr. Any thread may call these.
    void ShowProgress(const QString& line);
    void ClearProgress();

    bool Json() const { return m_json; }

private:
    void DataLine(const QByteArray& bytes);
    void ClearShownLocked();

    const bool m_json;
    FILE* const m_out;
    FILE* const m_err;
    // Whether stdout shares the terminal the progress line is on.
    const bool m_outOnTerminal;
    std::mutex m_mutex;
    bool m_progressShown = false;
};

// A path as its bytes in the restore file: the restore file's escapes of tab, CR, LF and
// backslash, and every byte that is not UTF-8 as it was on disk.
QByteArray PathBytes(const QString& path);
// A path as a JSON string holds it: the restore file's escapes, and each byte that is not
// UTF-8 as \xHH, which the escaped backslash of a path's own "\x" keeps apart.
QString PathText(const QString& path);

// The counts of a copy run for --json's last line.
QJsonObject CopyCounts(const CopyOutcome& outcome, bool dryRun);

// Counts the entries a run renamed, each once however many times it was renamed: a folder
// renamed in two passes is one entry of two renames. Each rename is told by its paths as the
// run made it; an entry is known by its path at the start of the run, worked out through the
// renames of the folders above it.
class EntryTally {
public:
    void Renamed(const QString& oldPath, const QString& newPath);
    int Entries() const { return m_entries; }
    int Renames() const { return m_renames; }

private:
    // The path an entry had at the start of the run, from its path now.
    QString FirstPathOf(const QString& path) const;
    // The key of the entry at path in m_firstPath.
    QString KeyOf(const QString& path) const;

    // The first path of each renamed entry, by its folder's first path and its current name.
    QHash<QString, QString> m_firstPath;
    int m_entries = 0;
    int m_renames = 0;
};

// A failure in words a user can act on: what happened ("read-only file system", "no space left
// on /media/usb"), what could not be done, the path, and the failure's number in brackets.
// folder is the chosen folder; plannedOnly words it for a dry run: what a real run could not do.
QString FailureMessage(const Failure& failure, const QString& folder, bool plannedOnly = false);
