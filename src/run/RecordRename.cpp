// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RecordRename.h"
#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "platform/FileSystem.h"

#include <optional>

void RecordRename(FileSystem& fs, FileCollection& renamedFiles, const QString& oldPath,
                  const QString& newPath, Journal* journal, quint64 identityDevice) {
    // The entry's identity before it moves: a rename keeps it, and one held back is made
    // later. Only an entry on the chosen folder's device has one to record.
    EntryIdentity identity;
    if (identityDevice != 0) {
        identity = fs.IdentityOf(oldPath);
        if (identity.Device != identityDevice)
            identity = EntryIdentity();
    }
    // A rename the file system can hold back joins the batch it makes after one sync.
    if (journal && fs.CanHoldRename(oldPath, newPath)) {
        journal->Hold(oldPath, newPath);
        fs.HoldRename(oldPath, newPath);
        renamedFiles.Append(oldPath, newPath);
        renamedFiles.SetIdentity(renamedFiles.Count(), identity);
        return;
    }
    // Any other is made on its own, after those held (which its line then tells were made).
    fs.MakeHeldRenames();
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
    renamedFiles.SetIdentity(renamedFiles.Count(), identity);
}
