// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/FindRestoreIni.h"
#include "logs/RunFiles.h"
#include "platform/FileSystem.h"

// Joins the folder to the stored name that the file system reports, provided it equals the restore
// file's name apart from case.
QString FindRestoreIni(FileSystem& files, const QString& folderPath) {
    const QString folder = folderPath + u'/';
    const QString found = files.FindPlainFile(folder + kRestoreFileName.toString());
    if (found.compare(kRestoreFileName, Qt::CaseInsensitive) != 0)
        return {};
    return folder + found;
}
