// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/ErrorLog.h"
#include "logs/ErrorCollection.h"
#include "logs/RunFiles.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/TextEscapes.h"

#include <QStringList>

// Writes the failed restores as lines of four tab-separated fields and finds a file name under
// which that may be done. ErrorLogPathIn picks the name by trying candidates with IsFree and
// IsDorvaneErrorLog, which recognises an earlier log by the same line shape that WriteErrorLog
// produces. That shape ties the two together: a change to the fields written must be made in the
// check as well.
bool WriteErrorLog(FileSystem& fs, const ErrorCollection& restoreErrors, const QString& fileName) {
    if (restoreErrors.Count() == 0)
        return false;
    QStringList lines;
    lines.reserve(restoreErrors.Count());
    for (int position = restoreErrors.Count(); position >= 1; --position) {
        const OriginalErrorPtr error = restoreErrors.Item(position);
        // Escaping keeps tabs and line ends out of the fields, so each line splits back into
        // exactly four.
        lines.append(QString::number(error->ErrorNumber) + u'\t' + EscapeField(error->ErrorDesc) +
                     u'\t' + EscapeField(error->CurrentFileName) + u'\t' +
                     EscapeField(error->OriginalFileName));
    }
    fs.WriteTextLines(fileName, lines);
    return true;
}

namespace {

// Whether path is free: nothing of that name lies there.
bool IsFree(FileSystem& fs, const QString& path) {
    // Only a file-not-found failure means free. Any other failure leaves open what lies there, so
    // the name counts as taken.
    try {
        fs.Attributes(path);
        return false;
    } catch (const Failure& failure) {
        return failure.Number == FailureNumber::FileNotFound;
    }
}

} // namespace

bool IsDorvaneErrorLog(FileSystem& fs, const QString& path) {
    QStringList lines;
    try {
        // Folders and system entries are turned away by their attributes before any attempt to
        // read them as text.
        if (fs.Attributes(path) & (FileSystem::DirectoryBit | FileSystem::SystemBit))
            return false;
        lines = fs.ReadTextLines(path);
    } catch (const Failure&) {
        return false;
    }
    // An empty file has no line to show whose it is, so it counts as foreign and its name is
    // passed over.
    if (lines.isEmpty())
        return false;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        bool number = false;
        // The comma runs toInt for its success flag alone: "76" followed by three more fields
        // passes, "abc" or a fifth field does not.
        if (fields.size() != 4 || (fields.front().toInt(&number), !number))
            return false;
    }
    return true;
}

QString ErrorLogPathIn(FileSystem& fs, const QString& folder) {
    const QString plain = folder + u'/' + kErrorLogName.toString();
    if (IsFree(fs, plain) || IsDorvaneErrorLog(fs, plain))
        return plain;
    // Dropping the four characters of ".txt" turns "error.txt" into "error", to which "-1.txt" and
    // so on are added.
    const QString stem = plain.chopped(4);
    for (int n = 1;; ++n) {
        const QString path = stem + u'-' + QString::number(n) + QStringLiteral(".txt");
        if (IsFree(fs, path) || IsDorvaneErrorLog(fs, path))
            return path;
    }
}
