// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The files a run keeps in the chosen folder: the records of every rename, and the restores
// that failed. They are the run's bookkeeping, never the user's entries.
inline constexpr QStringView kRestoreFileName = u"restore.ini";
inline constexpr QStringView kErrorLogName = u"error.txt";
// The write-ahead journal of a rename run in progress (logs/Journal.h); hidden.
inline constexpr QStringView kJournalName = u".dorvane-journal";

// Beside the restore file: the identity of each record's entry (logs/RestoreIniFile.h); hidden,
// so that the restore file itself stays as every reader of it knows it.
inline constexpr QStringView kIdentitiesName = u".dorvane-identities";
// A journal that could not be recovered is kept under this name (followed by "-2", "-3" and so
// on where it is taken), for the user to look at; hidden.
inline constexpr QStringView kJournalAsideName = u".dorvane-journal.damaged";

// Whether `name`, in the chosen folder, is one of the run's own files. Matched without regard
// to case, as the restore file is found.
inline bool IsRunFileName(QStringView name) {
    return name.compare(kRestoreFileName, Qt::CaseInsensitive) == 0 ||
           name.compare(kErrorLogName, Qt::CaseInsensitive) == 0 ||
           name.compare(kJournalName, Qt::CaseInsensitive) == 0 ||
           name.compare(kIdentitiesName, Qt::CaseInsensitive) == 0 ||
           name.startsWith(kJournalAsideName, Qt::CaseInsensitive);
}
