#include "logs/RestoreIniFile.h"
#include "logs/FileCollection.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/TextEscapes.h"

#include <QHash>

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

} // namespace

void RecordRename(FileSystem& fs, FileCollection& renamedFiles, const QString& oldPath,
                  const QString& newPath) {
    if (renamedFiles.Contains(newPath))
        throw NumberedFailure(FailureNumber::FileExists);
    fs.Rename(oldPath, newPath);

    const OriginalFilePtr recorded = renamedFiles.Find(oldPath);
    if (recorded && !recorded->OriginalFileName.isEmpty()) {
        recorded->CurrentFileName = newPath;
        renamedFiles.Remove(oldPath);
        renamedFiles.Add(*recorded);
        return;
    }
    // Not renamed before. The new record is the empty one Item stands in with, made here only
    // when it is needed; a listed record without an earlier name is filled in the same way.
    OriginalFile unlisted;
    OriginalFile& record = recorded ? *recorded : unlisted;
    record.CurrentFileName = newPath;
    record.OriginalFileName = oldPath;
    renamedFiles.Add(record);
}

void ReadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    const QStringList lines = fs.ReadTextLines(fileName);

    // Every line is checked before the first record is added, so a damaged file adds nothing.
    std::vector<OriginalFile> records;
    records.reserve(size_t(lines.size()));
    QHash<QString, qsizetype> lineOfCurrent;
    lineOfCurrent.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& text = lines.at(i);
        const qsizetype line = i + 1;
        if (text.isEmpty())
            throw DamagedRestoreFile(fileName, line, QStringLiteral("the line is empty"));
        // Only the first tab separates the two paths; a written path holds none of its own.
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0)
            throw DamagedRestoreFile(
                fileName, line,
                QStringLiteral("the line has no tab between the earlier and the current path"));
        OriginalFile record;
        record.OriginalFileName = UnescapedPath(text.left(tab), 1, fileName, line);
        record.CurrentFileName = UnescapedPath(text.mid(tab + 1), tab + 2, fileName, line);
        if (const auto seen = lineOfCurrent.constFind(record.CurrentFileName);
            seen != lineOfCurrent.cend())
            throw DamagedRestoreFile(
                fileName, line,
                QStringLiteral("its current path stands on line %1 as well").arg(seen.value()));
        if (renamedFiles.Contains(record.CurrentFileName))
            throw DamagedRestoreFile(fileName, line,
                                     QStringLiteral("its current path is recorded already"));
        lineOfCurrent.insert(record.CurrentFileName, line);
        records.push_back(std::move(record));
    }
    for (const OriginalFile& record : records)
        renamedFiles.Add(record);
}

void LoadRestoreFile(FileSystem& fs, FileCollection& renamedFiles, const QString& fileName) {
    ReadRestoreFile(fs, renamedFiles, fileName);
    FileCollection reversed;
    for (int position = renamedFiles.Count(); position >= 1; --position)
        reversed.Add(*renamedFiles.Item(position));
    renamedFiles = std::move(reversed);
}

bool WriteRestoreFile(FileSystem& fs, const FileCollection& renamedFiles, const QString& fileName) {
    if (renamedFiles.Count() == 0)
        return false;
    // Each line is built when the writer asks for it: a run of many renames would otherwise
    // hold every line, and then its bytes, besides the records themselves.
    const auto records = renamedFiles.NewEnum();
    auto next = records.end();
    fs.WriteTextLinesFrom(fileName, [&](QString& line) {
        if (next == records.begin())
            return false;
        const OriginalFile& record = *--next;
        AppendEscapedField(line, record.OriginalFileName);
        line += u'\t';
        AppendEscapedField(line, record.CurrentFileName);
        return true;
    });
    return true;
}
