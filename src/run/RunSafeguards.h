// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/Journal.h"
#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

#include <memory>

// What a rename run and a restore run both do to keep their records whatever ends them: the
// files they write besides the tree checked before anything moves, the journal, and failures
// told with what to do about a full drive.

class Failure;

// The failure, with what to do about it in words where the drive is full.
Failure WithFullDiskAdvice(Failure failure);

// The files a run writes besides the tree must be writable before anything in the tree moves:
// a run that could not keep its records, or a restore run that could not log what failed,
// does not start. The dry run asks the same of its plan, so it refuses as the run would.
void CheckRunFilesWritable(FileSystem& files, const QStringList& paths);

// The journal of a run in folder, created before anything is renamed; a journal that cannot be
// written stops the run there, with a message that says so.
std::unique_ptr<Journal> StartJournal(const QString& folder, Journal::Purpose purpose);

// Removes the journal of a run whose records are written, when it kept one. One left behind
// is recovered at the next start, which finds its renames recorded already.
void RemoveJournal(Journal* journal);

// While a run is on, a case-only rename's temporary name goes to the journal before the entry
// takes it; seams set on the file system before the run stay in force.
class JournaledCaseSteps {
public:
    JournaledCaseSteps(FileSystem& files, Journal* journal);
    ~JournaledCaseSteps() { m_files.CaseSteps = m_outer; }
    JournaledCaseSteps(const JournaledCaseSteps&) = delete;
    JournaledCaseSteps& operator=(const JournaledCaseSteps&) = delete;

private:
    FileSystem& m_files;
    const FileSystem::CaseOnlySteps* m_outer;
    FileSystem::CaseOnlySteps m_steps;
};
