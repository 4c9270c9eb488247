// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class FileSystem;

// The full path of the restore file of the folder `folderPath` (no closing separator, except
// for the root), or "" when it has none. The name is matched without regard to case and the
// file is then used under the name it is stored with, so that «RESTORE.INI» is read and
// written back as itself and the records never split over two files.
QString FindRestoreIni(FileSystem& files, const QString& folderPath);
