#include "logs/RestoreIniFile.h"
#include "logs/CurrentPaths.h"
#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NameCodec.h"
#include "platform/TextEscapes.h"

#include <QSet>

#include <utility>
#include <vector>

namespace {

Failure DamagedRestoreFile(const QString& fileName, qsizetype line, const QString& problem) {
    return Failure(FailureNumber::PathFileAccess,
                   QStringLiteral("Damaged restore file \"%1\", line %2: %3")
                       .arg(fileName, QString::number(line), problem));
}

QString UnescapedPath(const QString& field, qsizetype column, const QString& fileName,
                      qsizetype line) {
    qsizetype bad = 0;
    const std::optional<QString> path = UnescapeField(field, &bad);
    if (!path)
        throw DamagedRestoreFile(
            fileName, line,
            QStringLiteral("the backslash at column %1 is not followed by t, r, n or a backslash")
                .arg(column + bad - 1));
    if (path->isEmpty())
        throw DamagedRestoreFile(fileName, line, QStringLiteral("a path is empty"));
    return *path;
}

// A file whose records put two entries under one path at once cannot have been written by a
// run.
void CheckCurrentPathsOnce(const std::vector<OriginalFile>& records, const QString& fileName) {
    if (const auto lines = FirstCurrentPathTakenTwice(records))
        throw DamagedRestoreFile(fileName, lines->first,
                                 QStringLiteral("its current path stands on line %1 as well, "
                                                "and no rename between the two frees it")
                                     .arg(lines->second));
}

} // namespace

void RecordRename(FileSystem& fs, FileCollection& renamedFiles, const QString& oldPath,
                  const QString& newPath, Journal* journal) {
    if (journal)
        journal->Intend(oldPath, newPath);
    try {
        fs.Rename(oldPath, newPath);
    } catch (...) {
        // Whatever stopped the rename (a refusal, or anything thrown between the two steps of
        // a case-only rename), an entry left at its temporary name is recorded there.
        if (journal) {
            if (const std::optional<OriginalFile> made = journal->Refused())
                renamedFiles.Append(*made);
        }
        throw;
    }
    renamedFiles.Append(oldPath, newPath);
}

std::vector<OriginalFile> ReadRestoreRecords(FileSystem& fs, const QString& fileName) {
    // Every line is checked before the first record is added, so a damaged file adds nothing.
    // The lines come as bytes and each path is made text on its own: a tab is one byte of
    // its own in UTF-8, never part of a longer sequence.
    std::vector<OriginalFile> records;
    qsizetype line = 0;
    fs.ReadTextLineBytes(fileName, [&](const QByteArray& text) {
        ++line;
        if (text.isEmpty())
            throw DamagedRestoreFile(fileName, line, QStringLiteral("the line is empty"));
        // Only the first tab separates the two paths; a written path holds none of its own.
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0)
            throw DamagedRestoreFile(
                fileName, line,
                QStringLiteral("the line has no tab between the earlier and the current path"));
        const QString earlier = DecodeName(QByteArray::fromRawData(text.constData(), tab));
        const QString current =
            DecodeName(QByteArray::fromRawData(text.constData() + tab + 1, text.size() - tab - 1));
        OriginalFile record;
        record.OriginalFileName = UnescapedPath(earlier, 1, fileName, line);
        // Columns count the text's units, as the line reads.
        record.CurrentFileName = UnescapedPath(current, earlier.size() + 2, fileName, line);
        records.push_back(std::move(record));
    });
    CheckCurrentPathsOnce(records, fileName);
    return records;
}

void ReadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    std::vector<OriginalFile> records = ReadRestoreRecords(fs, fileName);
    // Records held already stand for renames of their own; the file's cannot share their
    // current paths.
    if (renamedFiles.Count() > 0) {
        QSet<QString> held;
        for (const OriginalFile& record : renamedFiles.Values())
            held.insert(record.CurrentFileName);
        for (size_t i = 0; i < records.size(); ++i) {
            if (held.contains(records[i].CurrentFileName))
                throw DamagedRestoreFile(fileName, qsizetype(i) + 1,
                                         QStringLiteral("its current path is recorded already"));
        }
    }
    for (OriginalFile& record : records)
        renamedFiles.Append(std::exchange(record, OriginalFile()));
}

void LoadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    ReadRestoreFile(fs, renamedFiles, fileName);
    FileCollection reversed;
    for (int position = renamedFiles.Count(); position >= 1; --position)
        reversed.Append(renamedFiles.ValueAt(position));
    renamedFiles = std::move(reversed);
}

bool WriteRestoreFile(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName) {
    if (renamedFiles.Count() == 0)
        return false;
    // Each line is built when the writer asks for it: a run of many renames would otherwise
    // hold every line, and then its bytes, besides the records themselves. The paths are made
    // in the same two texts for every record, so that writing makes no text per record.
    int next = renamedFiles.Count();
    QString original;
    QString current;
    fs.WriteTextLinesFrom(fileName, [&](QString& line) {
        if (next == 0)
            return false;
        renamedFiles.PathsAt(next--, original, current);
        AppendEscapedField(line, original);
        line += u'\t';
        AppendEscapedField(line, current);
        return true;
    });
    return true;
}
