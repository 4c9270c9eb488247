#include "logs/FindRestoreIni.h"
#include "platform/FileSystem.h"

QString FindRestoreIni(FileSystem& files, const QString& folderPath) {
    const QString folder = folderPath + u'/';
    const QString found = files.FindPlainFile(folder + QStringLiteral("restore.ini"));
    if (found.compare(u"restore.ini", Qt::CaseInsensitive) != 0)
        return {};
    return folder + found;
}
