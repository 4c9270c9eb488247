// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"
#include "platform/AppendOnlyFile.h"

#include <QString>

#include <optional>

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
    // The first line's fields before the folder's path, and the one after it that marks a
    // restore run's journal.
    static constexpr QStringView Magic = u"dorvane-journal";
    static constexpr QStringView Version = u"1";
    static constexpr QStringView RestoreMark = u"restore";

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
    QByteArray m_bytes;
    bool m_inBatch = false;
    // A batch was made durable and so, once this returns, made: the next line must wait for
    // its renames to be on stable storage.
    bool m_batchMade = false;
};
