// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/RestoreEntry.h"
#include "logs/ErrorCollection.h"
#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "logs/OriginalFile.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

const QString OutsideText = QStringLiteral("Path lies outside the chosen folder");
const QString RunFileText = QStringLiteral("Path is one of the run's own files");

using Paths::Normalised;
using Paths::ParentOf;

// Where the part of path below folder (both normalised) starts, or nothing when path does not
// lie strictly below it.
std::optional<qsizetype> BelowStart(const QString& path, const QString& folder) {
    const qsizetype start = folder == u"/" ? 1 : folder.size() + 1;
    if (path.size() <= start || !path.startsWith(folder) || path.at(start - 1) != u'/')
        return std::nullopt;
    return start;
}

using ChosenFolder = RestoreFolder;

// A journal's refusal on its way out of TryRestore, past the catch of the record's own failures.
struct JournalFailure {
    Failure Cause;
};

QString InFolder(const QString& folder, QStringView relative) {
    QString path = folder;
    if (folder != u"/")
        path += u'/';
    return path += relative;
}

// A record's path inside the chosen folder: spelled from the chosen folder as spelled, and the
// part below it.
struct Inside {
    QString Path;
    qsizetype Start = 0;
    QStringView Relative() const { return QStringView(Path).mid(Start); }
};

// path inside the chosen folder. This look goes by the text alone (against the folder as
// spelled and as resolved), so a record that points elsewhere is turned away before anything
// outside is even looked at; the last component must be a name.
std::optional<Inside> RelativeInside(const QString& path, const ChosenFolder& chosen) {
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QStringView name = Paths::Split(path).Name;
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    // Nearly always normal already and below the folder as spelled: the path itself then.
    const QString normalised = Normalised(path);
    if (const std::optional<qsizetype> start = BelowStart(normalised, chosen.Spelled))
        return Inside{normalised, *start};
    const std::optional<qsizetype> start = BelowStart(normalised, chosen.Real);
    if (!start)
        return std::nullopt;
    const QStringView relative = QStringView(normalised).mid(*start);
    const QString spelled = InFolder(chosen.Spelled, relative);
    return Inside{spelled, spelled.size() - relative.size()};
}

// A path below the chosen folder longer than the longest run file's name is none, without a
// look for its '/'.
constexpr qsizetype LongestRunFileName =
    std::max({kRestoreFileName.size(), kErrorLogName.size(), kJournalName.size(),
              kIdentitiesName.size(), kJournalAsideName.size() + 4});

bool IsRunFile(QStringView relative) {
    return relative.size() <= LongestRunFileName && !relative.contains(u'/') &&
           IsRunFileName(relative);
}

} // namespace

qint16 ErrorNumberOf(const Failure& failure) {
    if (failure.Number < std::numeric_limits<qint16>::min() ||
        failure.Number > std::numeric_limits<qint16>::max())
        return FailureNumber::PathFileAccess;
    return qint16(failure.Number);
}

RestoreFolder RestoreFolderOf(FileSystem& fs, const QString& chosenFolder) {
    QString real;
    try {
        real = fs.RealPath(chosenFolder);
    } catch (const Failure&) {
        real = Normalised(chosenFolder);
    }
    return RestoreFolder{Normalised(chosenFolder), real, {}};
}

std::optional<Failure> TryRestore(FileSystem& fs, const OriginalFile& rec,
                                  const QString& chosenFolder,
                                  const std::function<void()>& beforeRename, Journal* journal) {
    if (rec.CurrentFileName == rec.OriginalFileName)
        return std::nullopt;
    return TryRestore(fs, rec, RestoreFolderOf(fs, chosenFolder), beforeRename, journal);
}

std::optional<RestoreStep> CheckedRestore(const OriginalFile& rec, const RestoreFolder& chosen) {
    if (rec.CurrentFileName == rec.OriginalFileName)
        return std::nullopt;
    const std::optional<Inside> from = RelativeInside(rec.CurrentFileName, chosen);
    const std::optional<Inside> to = RelativeInside(rec.OriginalFileName, chosen);
    if (!from || !to)
        throw Failure(FailureNumber::PathFileAccess, OutsideText);
    if (IsRunFile(from->Relative()) || IsRunFile(to->Relative()))
        throw Failure(FailureNumber::PathFileAccess, RunFileText);
    if (from->Relative() == to->Relative())
        return std::nullopt;
    return RestoreStep{from->Path, from->Start, to->Path, to->Start};
}

void MakeRestore(FileSystem& fs, const RestoreFolder& chosen, const RestoreStep& step,
                 const EntryIdentity* expected) {
    if (chosen.Held)
        chosen.Held->Rename(step.FromRelative(), step.ToRelative(), expected);
    else
        fs.RenameBeneath(chosen.Spelled, step.FromRelative().toString(),
                         step.ToRelative().toString());
}

Failure JournalRefusal(const RestoreFolder& chosen, const Failure& failure) {
    const QString path = chosen.Spelled + u'/' + kJournalName.toString();
    Failure stopped(failure.Number,
                    QStringLiteral("The journal %1 cannot take the next restore (%2), so the "
                                   "restore stopped before it")
                        .arg(path, failure.Number == FailureNumber::DiskFull
                                       ? FailureText(failure.Number)
                                       : failure.Text));
    stopped.Path = path;
    return stopped;
}

std::optional<Failure> TryRestore(FileSystem& fs, const OriginalFile& rec,
                                  const RestoreFolder& chosen,
                                  const std::function<void()>& beforeRename, Journal* journal,
                                  const EntryIdentity* expected) {
    try {
        const std::optional<RestoreStep> step = CheckedRestore(rec, chosen);
        if (!step)
            return std::nullopt;
        if (beforeRename)
            beforeRename();
        // A journal that cannot take the line (a full disk) ends the run, not this record.
        if (journal) {
            try {
                journal->Intend(step->From, step->To);
            } catch (const Failure& failure) {
                throw JournalFailure{JournalRefusal(chosen, failure)};
            }
        }
        try {
            MakeRestore(fs, chosen, *step, expected);
        } catch (...) {
            if (journal)
                journal->Refused();
            throw;
        }
        return std::nullopt;
    } catch (const JournalFailure& failure) {
        throw failure.Cause;
    } catch (const Failure& failure) {
        return failure;
    }
}

bool RestoreFile(FileSystem& fs, const OriginalFile& rec, ErrorCollection& restoreErrors,
                 const QString& chosenFolder) {
    const std::optional<Failure> failure = TryRestore(fs, rec, chosenFolder);
    if (!failure)
        return true;
    try {
        restoreErrors.Add(rec.OriginalFileName, rec.CurrentFileName, ErrorNumberOf(*failure),
                          failure->Text, rec.OriginalFileName);
    } catch (const Failure&) {
        // An error under this earlier name is kept already: the first one stands.
    }
    return false;
}

QString MapFolder(const QString& path, const QString& from, const QString& to) {
    if (from.isEmpty() || from == to)
        return path;
    if (from == u"/")
        return path.startsWith(u'/') ? to + path : path;
    if (!path.startsWith(from) || path.size() <= from.size() || path.at(from.size()) != u'/')
        return path;
    return to + path.mid(from.size());
}

namespace {

// WrittenForFolder for count records, newest first, whose paths pathsAt(k, original, current)
// writes for the k-th (from 0): the records are read one at a time, however they are held.
template <typename PathsAt>
QString WrittenFor(FileSystem& fs, qsizetype count, const PathsAt& pathsAt,
                   const QString& chosenFolder) {
    if (count == 0)
        return {};
    const ChosenFolder chosen = RestoreFolderOf(fs, chosenFolder);
    // The common folder of every path; a relative path means no folder can be worked out.
    QString common;
    QString original;
    QString current;
    for (qsizetype k = 0; k < count; ++k) {
        pathsAt(k, original, current);
        for (const QString* path : {&original, &current}) {
            if (!path->startsWith(u'/'))
                return {};
            if (RelativeInside(*path, chosen))
                return {};
            const QString parent = ParentOf(Normalised(*path));
            if (common.isNull()) {
                common = parent;
                continue;
            }
            while (common != u"/" && !(parent == common || parent.startsWith(common + u'/')))
                common = ParentOf(common);
        }
    }
    // The records may all lie in one subfolder: the folder they were written for is then
    // the one above whose mapping finds the newest entry where the record says it is.
    pathsAt(0, original, current);
    const QString& newest = current;
    for (QString candidate = common;; candidate = ParentOf(candidate)) {
        try {
            fs.Attributes(MapFolder(Normalised(newest), candidate, chosen.Spelled));
            return candidate;
        } catch (const Failure&) {
        }
        if (candidate == u"/")
            break;
    }
    return common;
}

} // namespace

QString WrittenForFolder(FileSystem& fs, const std::vector<OriginalFile>& newestFirst,
                         const QString& chosenFolder) {
    return WrittenFor(
        fs, qsizetype(newestFirst.size()),
        [&](qsizetype k, QString& original, QString& current) {
            original = newestFirst[size_t(k)].OriginalFileName;
            current = newestFirst[size_t(k)].CurrentFileName;
        },
        chosenFolder);
}

QString WrittenForFolder(FileSystem& fs, const FileCollection& newestFirst,
                         const QString& chosenFolder) {
    return WrittenFor(
        fs, newestFirst.Count(),
        [&](qsizetype k, QString& original, QString& current) {
            newestFirst.PathsAt(int(k) + 1, original, current);
        },
        chosenFolder);
}

QString MapRecordsOnto(FileSystem& fs, FileCollection& oldestFirst, const QString& chosenFolder) {
    const int count = oldestFirst.Count();
    const QString from = WrittenFor(
        fs, count,
        [&](qsizetype k, QString& original, QString& current) {
            oldestFirst.PathsAt(count - int(k), original, current);
        },
        chosenFolder);
    if (from.isEmpty())
        return from;
    for (OriginalFile& record : oldestFirst.NewEnum()) {
        record.OriginalFileName = MapFolder(record.OriginalFileName, from, chosenFolder);
        record.CurrentFileName = MapFolder(record.CurrentFileName, from, chosenFolder);
    }
    return from;
}
