// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/JournalRecovery.h"
#include "logs/FileCollection.h"
#include "logs/FindRestoreIni.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "logs/RunFiles.h"
#include "logs/WordHash.h"
#include "platform/DiskFolder.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NameCodec.h"
#include "platform/Paths.h"
#include "platform/TextEscapes.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// The fields of one whole line (without its LF), or nothing when its checksum fails.
std::optional<QStringList> Fields(const QByteArray& line) {
    const qsizetype tab = line.lastIndexOf('\t');
    if (tab < 0 || line.size() - tab - 1 != 8)
        return std::nullopt;
    bool ok = false;
    const quint32 written = line.mid(tab + 1).toUInt(&ok, 16);
    if (!ok || written != WordChecksum(line.constData(), tab))
        return std::nullopt;
    QStringList fields;
    for (const QString& field : DecodeName(line.left(tab)).split(u'\t')) {
        const std::optional<QString> plain = UnescapeField(field);
        if (!plain)
            return std::nullopt;
        fields.append(*plain);
    }
    return fields;
}

// Why path, as mapped onto folder, has no place in a journal of folder; "" when it has. A run
// journals only paths below the chosen folder, spelled by names alone, and never renames its
// own files.
QString PathProblem(const QString& path, const QString& folder) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return QStringLiteral("the path \"%1\" lies outside the chosen folder").arg(path);
    const QStringView relative = QStringView(path).sliced(prefix.size());
    for (const QStringView part : relative.tokenize(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return QStringLiteral("the path \"%1\" has an empty, \".\" or \"..\" part, which "
                                  "may lead out of the chosen folder")
                .arg(path);
    }
    if (!relative.contains(u'/') && IsRunFileName(relative))
        return QStringLiteral("the path \"%1\" is one of the run's own files").arg(path);
    return {};
}

// The first problem of paths (see PathProblem), "" when there is none.
QString PathsProblem(std::initializer_list<const QString*> paths, const QString& folder) {
    for (const QString* path : paths) {
        QString problem = PathProblem(*path, folder);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// The new path of a line that gives the new name alone: name in oldPath's folder; nothing
// when name is no name (empty, "." or "..", or holding a "/") or oldPath has no folder.
std::optional<QString> InFolderOf(const QString& oldPath, const QString& name) {
    const qsizetype nameAt = Paths::LastSlash(oldPath) + 1;
    if (nameAt == 0 || name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return std::nullopt;
    return oldPath.first(nameAt) + name;
}

QString NoName(const QString& name) {
    return QStringLiteral("the new name \"%1\" is no name").arg(name);
}

// path below folder, as the held folder takes it.
QStringView RelativeTo(const QString& path, const QString& folder) {
    return QStringView(path).sliced(folder.endsWith(u'/') ? folder.size() : folder.size() + 1);
}

} // namespace

std::vector<OriginalFile> MadeRenames(FileSystem& fs, const QByteArray& journal,
                                      const QString& folder, Journal::Purpose* purpose,
                                      JournalReading* reading) {
    if (purpose)
        *purpose = Journal::Purpose::Renames;
    JournalReading unused;
    JournalReading& read = reading ? *reading : unused;
    read = JournalReading();
    std::vector<OriginalFile> made;
    QString writtenIn = folder;
    // The rename announced last whose fate no later line tells: { old, temporary, new }.
    std::optional<QStringList> pending;
    qsizetype pendingLine = 0;
    // The renames of the last batch, { old, new } each, which a later line tells were made;
    // the ones found refused are emptied.
    std::vector<OriginalFile> batch;
    // Where each of the batch's renames stands in it, by its old path.
    QHash<QString, size_t> batchAt;
    // The line that started it.
    qsizetype batchLine = 0;
    const auto batchMade = [&] {
        for (OriginalFile& rename : batch) {
            if (!rename.OriginalFileName.isEmpty())
                made.push_back(std::move(rename));
        }
        batch.clear();
        batchAt.clear();
    };
    bool header = true;
    // A journal may end in zero bytes, which no line holds: one left by a killed run of a
    // version that reserved the file's space ahead, or a power cut that kept the file's size
    // but not its last page.
    qsizetype size = journal.size();
    while (size > 0 && journal.at(size - 1) == '\0')
        --size;
    qsizetype start = 0;
    qsizetype lineNumber = 0;
    // The last line read whole and sound.
    qsizetype lastSoundLine = 0;
    const auto refuse = [&](qsizetype line, const QString& problem) {
        read.RefusedLine = line;
        read.RefusedProblem = problem;
        return std::vector<OriginalFile>();
    };
    while (start < size) {
        ++lineNumber;
        const qsizetype end = journal.indexOf('\n', start);
        if (end < 0) {
            // Cut short by the end of the run: never written whole.
            read.TornLine = lineNumber;
            break;
        }
        std::optional<QStringList> fields = Fields(journal.mid(start, end - start));
        start = end + 1;
        if (!fields) {
            read.DamagedLines.push_back(lineNumber);
            continue;
        }
        QString kind = fields->front();
        if (header) {
            header = false;
            if (kind == Journal::Magic && (fields->size() == 3 || fields->size() == 4) &&
                fields->at(1) == Journal::Version) {
                writtenIn = fields->at(2);
                if (purpose && fields->size() == 4 && fields->at(3) == Journal::RestoreMark)
                    *purpose = Journal::Purpose::Restores;
                lastSoundLine = lineNumber;
                continue;
            }
        }
        auto map = [&](const QString& path) { return MapFolder(path, writtenIn, folder); };
        // Any line after a batch but its refusals tells that all its renames were made.
        if (!batch.empty() && kind != u"H" && kind != u"U")
            batchMade();
        if (kind == u"B" && fields->size() == 1) {
            if (pending)
                made.push_back(OriginalFile{pending->at(0), pending->at(2)});
            pending.reset();
            batchLine = lineNumber;
            lastSoundLine = lineNumber;
            continue;
        }
        // Held renames and renames within the old path's folder give the new name alone.
        if ((kind == u"H" || kind == u"N") && fields->size() == 3) {
            const std::optional<QString> newPath = InFolderOf(fields->at(1), fields->at(2));
            if (!newPath)
                return refuse(lineNumber, NoName(fields->at(2)));
            (*fields)[2] = *newPath;
            if (kind == u"N")
                kind = QStringLiteral("R");
        }
        if (kind == u"H" && fields->size() == 3) {
            OriginalFile held{map(fields->at(1)), map(fields->at(2))};
            const QString problem =
                PathsProblem({&held.OriginalFileName, &held.CurrentFileName}, folder);
            if (!problem.isEmpty())
                return refuse(lineNumber, problem);
            batchAt.insert(held.OriginalFileName, batch.size());
            batch.push_back(std::move(held));
            lastSoundLine = lineNumber;
            continue;
        }
        if (kind == u"U" && fields->size() == 3) {
            const std::optional<QString> newPath = InFolderOf(fields->at(1), fields->at(2));
            const auto at = batchAt.constFind(map(fields->at(1)));
            if (newPath && at != batchAt.cend() && batch[*at].CurrentFileName == map(*newPath))
                batch[*at] = OriginalFile{};
            lastSoundLine = lineNumber;
            continue;
        }
        if ((kind == u"R" && fields->size() == 3) || (kind == u"T" && fields->size() == 4)) {
            QStringList renamed =
                kind == u"R"
                    ? QStringList{map(fields->at(1)), {}, map(fields->at(2))}
                    : QStringList{map(fields->at(1)), map(fields->at(2)), map(fields->at(3))};
            const QString problem =
                kind == u"R" ? PathsProblem({&renamed[0], &renamed[2]}, folder)
                             : PathsProblem({&renamed[0], &renamed[1], &renamed[2]}, folder);
            if (!problem.isEmpty())
                return refuse(lineNumber, problem);
            // A new announcement tells that the one before it was made, unless it is the
            // same rename going through its temporary name.
            if (pending && !(kind == u"T" && pending->at(0) == renamed.at(0)))
                made.push_back(OriginalFile{pending->at(0), pending->at(2)});
            pending = std::move(renamed);
            pendingLine = lineNumber;
        } else if (kind == u"X" && fields->size() == 1) {
            pending.reset();
        } else if (kind == u"D" && fields->size() == 3) {
            OriginalFile done{map(fields->at(1)), map(fields->at(2))};
            const QString problem =
                PathsProblem({&done.OriginalFileName, &done.CurrentFileName}, folder);
            if (!problem.isEmpty())
                return refuse(lineNumber, problem);
            pending.reset();
            made.push_back(std::move(done));
        } else {
            read.DamagedLines.push_back(lineNumber);
            continue;
        }
        lastSoundLine = lineNumber;
    }
    // Lines with no sound one after them are the journal's end, which never reached the disk
    // whole (a kill within a write, the power cut before a sync): cut short, not damaged.
    const auto tail = std::find_if(read.DamagedLines.begin(), read.DamagedLines.end(),
                                   [&](qsizetype line) { return line > lastSoundLine; });
    if (tail != read.DamagedLines.end()) {
        read.TornLine = *tail;
        read.DamagedLines.erase(tail, read.DamagedLines.end());
    }
    if (batch.empty() && !pending)
        return made;
    // What is left is looked up on the disk beneath the chosen folder, never through a link.
    const std::unique_ptr<FileSystem::HeldFolder> held = fs.HoldFolder(folder);
    // The last batch may have been made in part, in any part: no two of its renames share a
    // path, so the disk tells each one's fate alone.
    // Each folder is read once: a batch may hold thousands of one folder's renames.
    QHash<QString, std::optional<QSet<QByteArray>>> folders;
    const auto holdsInBatch = [&](const QString& path) {
        const qsizetype slash = Paths::LastSlash(path);
        const QString folderPath = path.first(std::max<qsizetype>(slash, 1));
        auto it = folders.find(folderPath);
        if (it == folders.end()) {
            const QStringView relative =
                folderPath.size() <= folder.size() ? QStringView() : RelativeTo(folderPath, folder);
            it = folders.insert(folderPath, held->Names(relative));
        }
        return it->has_value() && (*it)->contains(EncodeName(path.sliced(slash + 1)));
    };
    // A rename of the batch may have moved the folder an earlier one's entry lies in (a
    // restore gives files their names back before their folder's): the earlier one is looked
    // for where the later ones made took it, the batch worked through from its end.
    const auto movedBy = [](const QString& path, const OriginalFile& rename) {
        const QString& from = rename.OriginalFileName;
        if (path.size() <= from.size() || !path.startsWith(from) || path.at(from.size()) != u'/')
            return path;
        QString moved = rename.CurrentFileName;
        moved += QStringView(path).sliced(from.size());
        return moved;
    };
    try {
        std::vector<bool> batchMadeAt(batch.size(), false);
        std::vector<bool> vanishedAt(batch.size(), false);
        for (size_t k = batch.size(); k-- > 0;) {
            const OriginalFile& rename = batch[k];
            if (rename.OriginalFileName.isEmpty())
                continue;
            QString oldPath = rename.OriginalFileName;
            QString newPath = rename.CurrentFileName;
            for (size_t j = k + 1; j < batch.size(); ++j) {
                if (batchMadeAt[j]) {
                    oldPath = movedBy(oldPath, batch[j]);
                    newPath = movedBy(newPath, batch[j]);
                }
            }
            batchMadeAt[k] = !holdsInBatch(oldPath) && holdsInBatch(newPath);
        }
        // A rename not made may lie below a folder whose rename, earlier in the batch, was not
        // made either (a run goes on into a folder under its new path): it is looked for under
        // the folder's old path before it is taken for an entry lost.
        const auto movedBack = [&movedBy](const QString& path, const OriginalFile& rename) {
            return movedBy(path, OriginalFile{rename.CurrentFileName, rename.OriginalFileName});
        };
        for (size_t k = 0; k < batch.size(); ++k) {
            const OriginalFile& rename = batch[k];
            if (batchMadeAt[k] || rename.OriginalFileName.isEmpty())
                continue;
            QString oldPath = rename.OriginalFileName;
            QString newPath = rename.CurrentFileName;
            for (size_t j = k + 1; j < batch.size(); ++j) {
                if (batchMadeAt[j]) {
                    oldPath = movedBy(oldPath, batch[j]);
                    newPath = movedBy(newPath, batch[j]);
                }
            }
            for (size_t i = k; i-- > 0;) {
                if (!batchMadeAt[i] && !batch[i].OriginalFileName.isEmpty()) {
                    oldPath = movedBack(oldPath, batch[i]);
                    newPath = movedBack(newPath, batch[i]);
                }
            }
            vanishedAt[k] = !holdsInBatch(oldPath) && !holdsInBatch(newPath);
        }
        for (size_t k = 0; k < batch.size(); ++k) {
            if (batchMadeAt[k])
                made.push_back(batch[k]);
            else if (vanishedAt[k])
                read.Vanished.push_back(batch[k]);
        }
    } catch (const Failure& failure) {
        return refuse(batchLine,
                      QStringLiteral("a path of its batch leads through a symbolic link or out "
                                     "of the chosen folder (%1)")
                          .arg(failure.Text));
    }
    if (!pending)
        return made;

    // The last rename announced may or may not have been made: the disk tells, each path
    // looked up beneath the chosen folder and never through a link.
    const QString& oldPath = pending->at(0);
    const QString& tempPath = pending->at(1);
    const QString& newPath = pending->at(2);
    try {
        const auto holds = [&](const QString& path) {
            return held->Holds(RelativeTo(path, folder)).value_or(false);
        };
        if (!tempPath.isEmpty() && holds(tempPath)) {
            // Stopped between the two steps of a case-only rename: the second is made now.
            try {
                held->Rename(RelativeTo(tempPath, folder), RelativeTo(newPath, folder));
                made.push_back(OriginalFile{oldPath, newPath});
            } catch (const Failure& failure) {
                if (failure.Number == FailureNumber::PathFileAccess)
                    throw;
                made.push_back(OriginalFile{oldPath, tempPath});
            }
        } else if (!holds(oldPath)) {
            if (holds(newPath))
                made.push_back(OriginalFile{oldPath, newPath});
            else
                read.Vanished.push_back(OriginalFile{oldPath, newPath});
        }
    } catch (const Failure& failure) {
        return refuse(pendingLine,
                      QStringLiteral("a path of it leads through a symbolic link or out of the "
                                     "chosen folder (%1)")
                          .arg(failure.Text));
    }
    return made;
}

namespace {

// A restore run stopped before it rewrote the restore file: the records it gave their names
// back are taken out, so that the next restore does not meet them as missing entries.
void TakeOutRestored(FileSystem& fs, const QString& folder, const std::vector<OriginalFile>& made,
                     JournalRecovery& recovery) {
    const QString restoreFile = FindRestoreIni(fs, folder);
    if (restoreFile.isEmpty() || made.empty())
        return;
    FileCollection read;
    ReadRestoreFile(fs, read, restoreFile);
    std::vector<OriginalFile> records;
    for (const OriginalFile& record : read.Values())
        records.push_back(record);
    // The restore run worked on the records as mapped onto the chosen folder.
    const QString from = WrittenForFolder(fs, records, folder);
    // The records by their two paths, each pair's positions in file order.
    QHash<QString, std::vector<size_t>> byPaths;
    for (size_t i = records.size(); i-- > 0;) {
        const QString current = MapFolder(records[i].CurrentFileName, from, folder);
        const QString original = MapFolder(records[i].OriginalFileName, from, folder);
        byPaths[current + u'\t' + original].push_back(i);
    }
    std::vector<bool> restored(records.size(), false);
    for (const OriginalFile& rename : made) {
        const auto it = byPaths.find(rename.OriginalFileName + u'\t' + rename.CurrentFileName);
        if (it == byPaths.end() || it->empty())
            continue;
        // Undone in file order: the first of equal records went first.
        restored[it->back()] = true;
        it->pop_back();
        ++recovery.Recovered;
    }
    if (recovery.Recovered == 0)
        return;
    FileCollection left;
    for (size_t i = records.size(); i-- > 0;) {
        if (!restored[i]) {
            left.Append(records[i]);
            left.CopyFactsFrom(left.Count(), read, int(i) + 1);
        }
    }
    if (left.Count() == 0)
        DeleteRestoreFile(fs, restoreFile);
    else
        WriteRestoreFile(fs, left, restoreFile);
    recovery.RestoreFile = restoreFile;
}

} // namespace

namespace {

// Sets the journal of folder aside under a name of its own, never replacing an entry; answers
// its path, "" when it could not be moved (it then stays where it is).
QString SetAside(FileSystem& fs, const QString& folder) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString name = attempt == 1
                                 ? kJournalAsideName.toString()
                                 : kJournalAsideName.toString() + u'-' + QString::number(attempt);
        try {
            fs.RenameBeneath(folder, kJournalName.toString(), name);
            return folder + u'/' + name;
        } catch (const Failure& failure) {
            if (failure.Number != FailureNumber::FileExists)
                return {};
        }
    }
    return {};
}

QString LineList(const std::vector<qsizetype>& lines) {
    QStringList numbers;
    for (const qsizetype line : lines)
        numbers.append(QString::number(line));
    return numbers.join(QStringLiteral(", "));
}

Failure NotRecovered(const QString& journal, const QString& why, const QString& keptAs) {
    const QString kept = keptAs.isEmpty()
                             ? QStringLiteral("it stays where it is")
                             : QStringLiteral("it is kept as %1 for you to look at").arg(keptAs);
    Failure failure(FailureNumber::PathFileAccess,
                    QStringLiteral("The journal %1 was not recovered: %2. No run writes such a "
                                   "journal, so nothing was renamed for it and the restore file "
                                   "was left as it was; %3")
                        .arg(journal, why, kept));
    failure.Path = journal;
    return failure;
}

} // namespace

QString RecoveryText(const JournalRecovery& recovery) {
    if (!recovery.Found)
        return {};
    QStringList parts;
    const QString restoreFile =
        recovery.RestoreFile.isEmpty() ? QStringLiteral("the restore file") : recovery.RestoreFile;
    if (recovery.Purpose == Journal::Purpose::Restores) {
        if (recovery.Recovered > 0)
            parts << QStringLiteral("A restore run that did not end normally had given %1 entries "
                                    "their earlier names back: their records were taken out of "
                                    "%2.")
                         .arg(QString::number(recovery.Recovered), restoreFile);
    } else if (recovery.Recovered > 0) {
        parts << QStringLiteral("%1 renames of an earlier run that did not end normally were "
                                "recovered from its journal into %2.")
                     .arg(QString::number(recovery.Recovered), restoreFile);
    }
    const JournalReading& reading = recovery.Reading;
    if (reading.Vanished.size() == 1) {
        const OriginalFile& lost = reading.Vanished.front();
        parts << QStringLiteral("The entry %1 bears neither that name nor its new one, %2 (the "
                                "file system lost it when the run was cut, or it was removed "
                                "since): its record stays in %3, and the restore reports it as "
                                "failed.")
                     .arg(lost.OriginalFileName, lost.CurrentFileName, restoreFile);
    } else if (!reading.Vanished.empty()) {
        const OriginalFile& first = reading.Vanished.front();
        parts << QStringLiteral("%1 entries bear neither their earlier name nor their new one "
                                "(the file system lost them when the run was cut, or they were "
                                "removed since), the first %2 (new name %3): their records stay "
                                "in %4, and the restore reports them as failed.")
                     .arg(QString::number(reading.Vanished.size()), first.OriginalFileName,
                          first.CurrentFileName, restoreFile);
    }
    if (!reading.DamagedLines.empty())
        parts << QStringLiteral("Lines %1 of the journal were damaged and were left out.")
                     .arg(LineList(reading.DamagedLines));
    if (reading.TornLine > 0)
        parts << QStringLiteral("Its end, from line %1 on, was cut short when the run ended and "
                                "was left out.")
                     .arg(reading.TornLine);
    if (!recovery.KeptAs.isEmpty())
        parts << QStringLiteral("The journal is kept as %1.").arg(recovery.KeptAs);
    return parts.join(u' ');
}

JournalRecovery RecoverJournal(FileSystem& fs, const QString& folder) {
    JournalRecovery recovery;
    const QString path = Journal::PathIn(folder);
    // The journal of a run still going on (the command line's, say) is never taken over.
    if (AppendOnlyFile::InUse(path))
        throw Failure(FailureNumber::PermissionDenied,
                      QStringLiteral("Another run is working on this folder (its journal %1 is "
                                     "in use): wait until it has ended")
                          .arg(path));
    std::optional<QByteArray> journal;
    try {
        journal = AppendOnlyFile::ReadWhole(path);
    } catch (const Failure& failure) {
        // No run leaves anything but a plain file there: a symbolic link, say, is never
        // followed.
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            throw NotRecovered(path, QStringLiteral("it is a symbolic link or no plain file"),
                               SetAside(fs, folder));
        throw;
    }
    if (!journal)
        return recovery;
    recovery.Found = true;
    const std::vector<OriginalFile> made =
        MadeRenames(fs, *journal, folder, &recovery.Purpose, &recovery.Reading);
    const JournalReading& reading = recovery.Reading;
    if (reading.RefusedLine > 0)
        throw NotRecovered(
            path,
            QStringLiteral("line %1: %2").arg(reading.RefusedLine).arg(reading.RefusedProblem),
            SetAside(fs, folder));
    // Damaged lines are renames perhaps made that no record tells of: the journal stays, set
    // aside, for whoever looks for them.
    const auto done = [&] {
        if (!reading.DamagedLines.empty())
            recovery.KeptAs = SetAside(fs, folder);
        if (recovery.KeptAs.isEmpty())
            AppendOnlyFile::RemovePath(path);
    };
    if (recovery.Purpose == Journal::Purpose::Restores) {
        TakeOutRestored(fs, folder, made, recovery);
        done();
        return recovery;
    }

    QString restoreFile = FindRestoreIni(fs, folder);
    FileCollection records;
    if (!restoreFile.isEmpty()) {
        LoadRestoreFile(fs, records, restoreFile);
        // The journal's paths are mapped onto the folder; the restore file's are, too.
        MapRecordsOnto(fs, records, folder);
    } else {
        restoreFile = folder + u'/' + kRestoreFileName.toString();
    }

    // A run that wrote its restore file and was stopped before it removed the journal left
    // the journal's renames as the newest records already: they are not added twice.
    // A rename whose entry bears neither name keeps its record too: the restore then fails it
    // and says so, and gives the name back should the entry turn up under its new one.
    std::vector<OriginalFile> kept = made;
    kept.insert(kept.end(), reading.Vanished.begin(), reading.Vanished.end());
    const int count = records.Count();
    const int k = int(kept.size());
    bool folded = k <= count;
    for (int i = 0; folded && i < k; ++i) {
        const OriginalFile& record = *records.Item(count - k + 1 + i);
        folded = record.OriginalFileName == kept[size_t(i)].OriginalFileName &&
                 record.CurrentFileName == kept[size_t(i)].CurrentFileName;
    }
    if (!folded) {
        for (const OriginalFile& record : kept)
            records.Append(record);
        WriteRestoreFile(fs, records, restoreFile);
        recovery.Recovered = int(made.size());
        recovery.RestoreFile = restoreFile;
    }
    done();
    return recovery;
}
