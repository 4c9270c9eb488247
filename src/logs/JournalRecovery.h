// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/Journal.h"
#include "logs/OriginalFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

class FileSystem;

// Reading a journal that a run left behind (see Journal for its lines), and bringing its renames
// into the folder's restore file.

// What reading a journal found besides its renames. Lines count from 1, the header's first.
struct JournalReading {
    // Lines that failed their checksum, or that are no line a run writes; they count as never
    // written, and the lines around them stand.
    std::vector<qsizetype> DamagedLines;
    // The first of the lines at the journal's end that never reached the disk whole (a kill
    // within a write, the power cut before a sync): no sound line follows them. 0 for none.
    qsizetype TornLine = 0;
    // A line whose paths leave the chosen folder (outside it, "." or "..", through a symbolic
    // link) or name one of the run's own files; 0 for none. Such a journal is no run's: none
    // of its renames counts, and nothing on disk is touched for it.
    qsizetype RefusedLine = 0;
    QString RefusedProblem;
    // Renames looked up on the disk (the last batch's, the last one announced) whose entry
    // bears neither its old name nor its new one: lost by the file system in a cut between its
    // writes of the two, or gone since. They are no renames made: their records stay.
    std::vector<OriginalFile> Vanished;
};

// What recovering a folder's journal found.
struct JournalRecovery {
    bool Found = false;
    // Renames found made and added to the restore file (for a restore run's journal: records
    // found restored and taken out of it).
    int Recovered = 0;
    Journal::Purpose Purpose = Journal::Purpose::Renames;
    // The restore file the renames went to, "" when none was written.
    QString RestoreFile;
    // Where a journal with damaged lines was kept, set aside, rather than removed; "" when it
    // was removed.
    QString KeptAs;
    // What the reading found besides the renames (damaged lines, a last line cut short).
    JournalReading Reading;
};

// The message, in words, for what recovering a journal found and did; "" when nothing was
// found.
QString RecoveryText(const JournalRecovery& recovery);

// The renames a journal's text holds that were made, in the order made, with its paths mapped
// from the folder it was written in onto `folder`. Every path must lie below folder; the last
// rename announced is looked up on the disk beneath folder, never through a symbolic link
// (made, not made, or stopped at its temporary name, which is then finished there). A line cut
// short, or failing its checksum, counts as never written. A line refused (see JournalReading)
// gives no renames at all, and nothing is looked up or renamed. purpose, when given, gets what
// the journal's renames were; reading, what the reading found besides them.
std::vector<OriginalFile> MadeRenames(FileSystem& fs, const QByteArray& journal,
                                      const QString& folder, Journal::Purpose* purpose = nullptr,
                                      JournalReading* reading = nullptr);

// Recovers a journal left behind in folder (no closing separator) by a run that did not end
// normally: the renames a rename run made are added to the folder's restore file (written
// atomically); the records a restore run gave their names back are taken out of it (and the
// file deleted once none is left). The journal is then removed, or, when lines of it were
// damaged, set aside (KeptAs). Nothing happens when there is no journal. A restore file that
// cannot be read or written throws its Failure and the journal stays for the next attempt; the
// journal of a run still going on (it holds the journal's lock) is refused with 70. A journal
// that is no plain file (a symbolic link), or that holds a refused line, is not recovered: it is
// set aside under a name of its own (".dorvane-journal.damaged", never replacing an entry) and
// a Failure 75 names it, the line and what is wrong; neither the tree nor the restore file is
// touched.
JournalRecovery RecoverJournal(FileSystem& fs, const QString& folder);
