// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunSafeguards.h"
#include "platform/Failure.h"

// Keeps a run from renaming what it cannot record: write checks and journal creation turn failures
// into refusals before the first rename, and a hook on the file system journals temporary names
// during it. Failure is taken by value, so the caller's copy keeps its text.
Failure WithFullDiskAdvice(Failure failure) {
    if (failure.Number == FailureNumber::DiskFull)
        failure.Text += QStringLiteral(". The drive is full: free some space on it, then start "
                                       "again; nothing is lost meanwhile");
    return failure;
}

void CheckRunFilesWritable(FileSystem& files, const QStringList& paths) {
    for (const QString& path : paths) {
        try {
            files.CheckWritable(path);
        } catch (const Failure& failure) {
            // Failures other than a full drive go on with their own number, text and path; either
            // way the first one ends the loop.
            if (failure.Number != FailureNumber::DiskFull)
                throw;
            Failure refused(failure.Number,
                            QStringLiteral("%1 cannot be written (%2), so the run did not start "
                                           "and nothing was renamed")
                                .arg(path, failure.Text));
            refused.Path = path;
            throw WithFullDiskAdvice(refused);
        }
    }
}

std::unique_ptr<Journal> StartJournal(const QString& folder, Journal::Purpose purpose) {
    try {
        return std::make_unique<Journal>(folder, purpose);
    } catch (const Failure& failure) {
        const QString path = Journal::PathIn(folder);
        // Cuts the path out of the failure's text, so that "denied (/a/j)" gives "The journal /a/j
        // cannot be written (denied)", naming it once.
        const QString text =
            QStringLiteral("The journal %1 cannot be written (%2)")
                .arg(path, QString(failure.Text).remove(QStringLiteral(" (") + path + u')'));
        Failure refused(failure.Number,
                        text +
                            QStringLiteral(", so the run did not start and nothing was renamed"));
        refused.Path = path;
        throw WithFullDiskAdvice(refused);
    }
}

void RemoveJournal(Journal* journal) {
    if (!journal)
        return;
    try {
        journal->Remove();
    } catch (const Failure&) {
        // Left behind, it is recovered at the next start.
    }
}

JournaledCaseSteps::JournaledCaseSteps(FileSystem& files, Journal* journal)
    : m_files(files), m_outer(files.CaseSteps) {
    // Without a journal the file system keeps its earlier steps, and the destructor puts back that
    // same pointer.
    if (!journal)
        return;
    m_steps.BeforeFirstStep = [this, journal](const QString& oldPath, const QString& tempPath,
                                              const QString& newPath) {
        // Journaled first: if this throws, the outer hook is not called.
        journal->IntendTemporary(oldPath, tempPath, newPath);
        if (m_outer && m_outer->BeforeFirstStep)
            m_outer->BeforeFirstStep(oldPath, tempPath, newPath);
    };
    if (m_outer)
        m_steps.BetweenSteps = m_outer->BetweenSteps;
    // The file system now points into this object, which must therefore stay at one address until
    // its destructor restores m_outer.
    m_files.CaseSteps = &m_steps;
}
