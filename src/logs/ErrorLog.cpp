#include "logs/ErrorLog.h"
#include "logs/ErrorCollection.h"
#include "platform/FileSystem.h"
#include "platform/TextEscapes.h"

#include <QStringList>

bool WriteErrorLog(FileSystem& fs, const ErrorCollection& restoreErrors, const QString& fileName) {
    if (restoreErrors.Count() == 0)
        return false;
    QStringList lines;
    lines.reserve(restoreErrors.Count());
    for (int position = restoreErrors.Count(); position >= 1; --position) {
        const OriginalErrorPtr error = restoreErrors.Item(position);
        lines.append(QString::number(error->ErrorNumber) + u'\t' + EscapeField(error->ErrorDesc) +
                     u'\t' + EscapeField(error->CurrentFileName) + u'\t' +
                     EscapeField(error->OriginalFileName));
    }
    fs.WriteTextLines(fileName, lines);
    return true;
}
