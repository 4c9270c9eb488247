// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct RenameRun;

// What the walk tells the part of a run that lets a later pass skip work an earlier one did
// (SettledShortcuts), and the little it asks of it. The walk works the same with or without
// shortcuts; this base takes none, so every pass works out every entry and gives the same
// names.
//
// The walk watches one folder at a time, the one it is in: from EnterFolder to LeaveFolder
// the folder events are that folder's, and the entry events are of its entries.
class PassShortcuts {
public:
    virtual ~PassShortcuts() = default;

    // Before the folder's listing is started (listed false), and once it is: true when the
    // walk went through the folder by what an earlier pass learned of it, and is done with it.
    virtual bool WentThrough(const QString& folderPath, bool listed, RenameRun& run) {
        (void)folderPath;
        (void)listed;
        (void)run;
        return false;
    }
    // The walk is in the folder it just listed, and went through it by no shortcut.
    virtual void EnterFolder() {}
    // The walk passed over a name of the folder (".", "..", an entry it leaves alone).
    virtual void PassedOver() {}
    // The entry just told of (EntryEnded) is a subfolder, `name` its name now, which the walk
    // goes into next.
    virtual void Subfolder(const QString& name) { (void)name; }
    // The walk went through every entry of the folder; hadSubfolders tells whether it met or
    // passed over a subfolder.
    virtual void FolderDone(const QString& folderPath, bool hadSubfolders, RenameRun& run) {
        (void)folderPath;
        (void)hadSubfolders;
        (void)run;
    }
    // The walk left the folder, however: through FolderDone, a stop or a failure.
    virtual void LeaveFolder() {}

    // Whether the rules are known to leave `name`, worked out as a file's, as it is.
    virtual bool IsSettled(const QString& name) const {
        (void)name;
        return false;
    }
    // The rules leave `name`, worked out as a file's, as it is.
    virtual void KeptByRules(const QString& name) { (void)name; }
    // The entry was renamed to the rules' own new name for it, fitted as a file's, in
    // folderPath; settled tells whether the rules leave that new name as it is, where the
    // helper worked that out.
    virtual void RenamedByRules(const QString& folderPath, const QString& newName,
                                std::optional<bool> settled) {
        (void)folderPath;
        (void)newName;
        (void)settled;
    }
    // The entry's name is worked out (kept: it keeps its name): whether EntryEnded is to be
    // told what the summary would tell of it, which the walk works out for this alone when the
    // run asks for no summary.
    virtual bool WantsEnd(bool kept) const {
        (void)kept;
        return false;
    }
    // The walk is done with the entry; told: the summary tells of it (meaningful only where
    // WantsEnd or the run's summary asked for it).
    virtual void EntryEnded(bool kept, bool told) {
        (void)kept;
        (void)told;
    }

    // Takes out of the names of a folder to be worked out ahead those that need no working
    // out.
    virtual void LeaveOutSettled(QStringList& names) const { (void)names; }
    // Whether the helper that works names out ahead is to tell of each new name whether the
    // rules leave it as it is.
    virtual bool ChecksNewNames() const { return false; }
};
