// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"
#include "platform/AppendOnlyFile.h"

#include <QString>

#include <optional>
#include <vector>

class FileSystem;

// The write-ahead journal of a rename run: a hidden file beside the restore file in the
// chosen folder. Every rename is appended to it and on stable storage before it is made: the
// file system may write the rename to its device at any moment after (ext4 does whenever a
// transaction of its own fills), so a run that ends in any way (killed, crashed, the power
// cut, the stick pulled) leaves behind what it renamed; the next run on the folder, or
// choosing the folder in the window, adds those renames to the restore file.
//
// One line per event, ended by LF and closed by a checksum of the line, so that a line cut
// short by a kill is told from a whole one:
//   dorvane-journal TAB 1 TAB folder [TAB restore]
//                                          the first line: the chosen folder's path then, and
//                                          "restore" for the journal of a restore run
//   R TAB old TAB new                      old is about to be renamed to new
//   N TAB old TAB name                     the same, new being name in old's folder
//   T TAB old TAB temporary TAB new        the same rename goes through a temporary name
//   B                                      a batch of renames starts: the H lines after it
//                                          are all on the disk before any of them is made,
//                                          and a later line tells that all were made
//   H TAB old TAB name                     old is about to be renamed to name in its folder,
//                                          one of the batch; no two of a batch share a path
//                                          (a folder's may come after renames inside it)
//   U TAB old TAB name                     that rename of the batch before was refused (the
//                                          lines come after the batch, before any other)
//   X                                      the rename announced last was refused
//   D TAB old TAB new                      old was renamed to new (a refused case-only
//                                          rename that left the entry at its temporary name)
// each followed by TAB and eight hex digits. Fields are escaped as in the restore file.
class Journal {
public:
    // The journal's path in the chosen folder `folder` (no closing separator).
    static QString PathIn(const QString& folder);
    // Why the journal could not be created in folder, "" when it could: for the dry run,
    // which says so just as the real run would stop.
    static QString CreationProblem(const QString& folder);

    // What the journal's renames are: a rename run's, or a restore run's (each giving a
    // recorded entry its earlier name back).
    enum class Purpose { Renames, Restores };

    // Creates the journal in folder. Throws a Failure that names the journal and why; the
    // run then stops before renaming anything.
    explicit Journal(const QString& folder, Purpose purpose = Purpose::Renames);

    // Announce a rename; the line is on stable storage when they return.
    void Intend(const QString& oldPath, const QString& newPath);
    void IntendTemporary(const QString& oldPath, const QString& tempPath, const QString& newPath);
    // Announces a rename within old's folder as one of the batch that the next MakeDurable
    // ends: the file system makes the batch's renames once it is durable.
    void Hold(const QString& oldPath, const QString& newPath);
    // Everything announced is on stable storage; the batch, if one was open, is closed.
    void MakeDurable();
    // The held rename old -> new of the batch just made was refused; MakeDurable then puts
    // these lines on stable storage before the next batch.
    void Unmade(const QString& oldPath, const QString& newPath);
    // The rename announced last was refused. When it left the entry at its temporary name,
    // that rename is journaled as made and answered, so that the caller records it too.
    std::optional<OriginalFile> Refused();
    // Everything appended is on the disk.
    void Sync() { m_file.Sync(); }
    // Removes the journal once its renames are safely in the restore file.
    void Remove() { m_file.Remove(); }

private:
    void AppendLine(std::initializer_list<QStringView> fields);

    AppendOnlyFile m_file;
    QString m_pendingOld;
    QString m_pendingTemp;
    // The lines of the batch not written yet, where each write is a request to a file-system
    // process (FUSE): they need be on the disk only before the batch is made, and one write
    // for the batch spares thousands of requests.
    void WriteBatch();
    QByteArray m_bytes;
    bool m_inBatch = false;
    // A batch was made durable and so, once this returns, made: the next line must wait for
    // its renames to be on stable storage.
    bool m_batchMade = false;
    bool m_gatherBatch = false;
    QByteArray m_batchBytes;
};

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
