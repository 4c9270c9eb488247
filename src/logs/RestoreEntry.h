// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"
#include "platform/FileSystem.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ErrorCollection;
class Journal;
struct OriginalFile;

// Gives one recorded entry its earlier name back: renames rec.CurrentFileName to
// rec.OriginalFileName, never replacing an entry (an earlier name taken gives 58 and both
// entries stay as they are). A record whose two names are equal has nothing to undo and
// counts as restored. Answers the failure that refused it, or nothing.
//
// The restore file comes from outside (anyone can leave one in a folder that is opened
// later), so a record is restored only when both of its paths lie strictly inside
// chosenFolder by their text (after "." and ".." are taken out, against the folder as spelled
// and as resolved), and neither is one of the chosen folder's own run files (its restore
// file, journal or error log). The rename then goes beneath a descriptor of the chosen folder
// and never through a symbolic link (FileSystem::RenameBeneath): nothing is checked first and
// used later, so a link swapped in meanwhile cannot lead it outside. Any other record is left
// alone on disk and refused with 75. beforeRename, when set, runs just before the rename: a
// seam for tests that change the tree at that moment. With a journal, the rename is appended
// to it before it is made.
std::optional<Failure> TryRestore(FileSystem& fs, const OriginalFile& rec,
                                  const QString& chosenFolder,
                                  const std::function<void()>& beforeRename = {},
                                  Journal* journal = nullptr);

// The chosen folder of a restore run as spelled and as resolved, both normalised: what
// TryRestore compares every record's paths with. Held, when set, is the folder held for the
// run's renames (FileSystem::HoldFolder of Spelled); without it every rename looks the folder
// up by its path.
struct RestoreFolder {
    QString Spelled;
    QString Real;
    std::shared_ptr<FileSystem::HeldFolder> Held;
};
// chosenFolder as TryRestore resolves it (as spelled, when it cannot be resolved).
RestoreFolder RestoreFolderOf(FileSystem& fs, const QString& chosenFolder);
// TryRestore for a restore run of many records: the chosen folder is resolved once, by the
// caller, rather than for every record.
// With expected known (and a held folder), the entry is renamed only when it has that identity,
// and refused with 75 when another entry took its path since the run.
std::optional<Failure> TryRestore(FileSystem& fs, const OriginalFile& rec,
                                  const RestoreFolder& chosen,
                                  const std::function<void()>& beforeRename, Journal* journal,
                                  const EntryIdentity* expected = nullptr);

// A restore's rename as TryRestore checks it: From is renamed to To, both spelled from the
// chosen folder as spelled, the parts below it starting at FromStart and ToStart.
struct RestoreStep {
    QString From;
    qsizetype FromStart = 0;
    QString To;
    qsizetype ToStart = 0;
    QStringView FromRelative() const { return QStringView(From).mid(FromStart); }
    QStringView ToRelative() const { return QStringView(To).mid(ToStart); }
};
// The rename that gives rec its earlier name back, checked by the paths' text as TryRestore
// checks it; nothing when there is nothing to undo. A record refused throws its Failure.
std::optional<RestoreStep> CheckedRestore(const OriginalFile& rec, const RestoreFolder& chosen);
// Makes a checked rename beneath the chosen folder, as TryRestore does (expected, when set,
// the identity the entry must have); a refusal throws.
void MakeRestore(FileSystem& fs, const RestoreFolder& chosen, const RestoreStep& step,
                 const EntryIdentity* expected);
// A journal's refusal to take a restore's line (a full disk) as the failure that ends the run.
Failure JournalRefusal(const RestoreFolder& chosen, const Failure& failure);

// TryRestore, a refusal becoming an error record under the earlier name as its key (only the
// first error for an earlier name is kept). Answers whether the entry got its earlier name
// back.
bool RestoreFile(FileSystem& fs, const OriginalFile& rec, ErrorCollection& restoreErrors,
                 const QString& chosenFolder);

// Failure 58 as the number an error record keeps.
qint16 ErrorNumberOf(const Failure& failure);

// The folder a restore file's records were written for, when they were written for another
// path than chosenFolder's (a stick mounted elsewhere, a tree moved or copied): the common
// folder of all the records' paths, or the folder above it whose mapping onto chosenFolder
// finds the newest record's entry. "" when any record lies inside chosenFolder already, or
// there are no records.
QString WrittenForFolder(FileSystem& fs, const std::vector<OriginalFile>& newestFirst,
                         const QString& chosenFolder);

class FileCollection;

// WrittenForFolder for records held in a FileCollection, position 1 the newest (the order of a
// restore file's lines).
QString WrittenForFolder(FileSystem& fs, const FileCollection& newestFirst,
                         const QString& chosenFolder);

// WrittenForFolder for records held in a FileCollection (oldest first), and every record
// mapped onto chosenFolder when they were written for another folder: before a run adds to
// a restore file of a tree that moved, so that old and new records name one tree. Answers the
// folder they were written for, "" when they needed no mapping.
QString MapRecordsOnto(FileSystem& fs, FileCollection& oldestFirst, const QString& chosenFolder);

// path with the folder `from` in front replaced by `to`; as it is when it does not lie in it.
QString MapFolder(const QString& path, const QString& from, const QString& to);
