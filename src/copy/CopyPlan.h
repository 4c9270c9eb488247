// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copy/CopyMap.h"

#include <QString>
#include <QStringList>

#include <vector>

// A relative path's parts put together ("" is the folder itself).
QString JoinRel(const QString& folder, const QString& name);

// One thing a copy run does in a destination folder.
struct PlanItem {
    enum class Act {
        Copy,         // a new file
        Update,       // a file changed since it was copied, written again under its name
        Keep,         // a file unchanged since it was copied
        Delete,       // a copy whose source is gone (--delete)
        MakeFolder,   // a new folder, filled then
        EnterFolder,  // a folder copied before, gone through again
        DeleteFolder, // a copied folder whose source is gone, emptied of its copies then
    };
    Act Do = Act::Copy;
    // The entry's names in its folder's source and destination folders: a plan of a whole
    // tree holds a name for each entry and a folder's paths once, in its PlanFolder.
    QString SourceName;
    QString DestName;
    // Of the source file: what the copy is made from.
    qint64 Size = 0;
    qint64 Mtime = 0;
    // What the map held for the entry (Update, Delete, the folders).
    MapEntry Before;
    // The folder's own plan (the folder acts).
    int Folder = -1;
    // A folder copied before whose time on the destination is not the source's (a run that
    // was stopped before it set it).
    bool TimeOff = false;
};

// A destination folder's part of the plan, its items in the order they are made.
struct PlanFolder {
    QString SourceRel;
    QString DestRel;
    qint64 SourceMtime = 0;
    std::vector<PlanItem> Items;
    // Unchanged files left out of Items (a run that tells no line of them only counts them).
    int Kept = 0;

    // An item's paths relative to the source folder and the destination folder.
    QString SourceOf(const PlanItem& item) const { return JoinRel(SourceRel, item.SourceName); }
    QString DestOf(const PlanItem& item) const { return JoinRel(DestRel, item.DestName); }
};

// One entry the run leaves out, and why.
struct PlanSkip {
    QString Path;
    QString Why;
};

// What a copy leaves out, counted or listed so that the run can say so.
struct CopyLeftOut {
    // Left out on purpose: symbolic links, devices, sockets, FIFOs, and hidden entries (names
    // starting with "."), which renaming leaves alone too.
    int Links = 0;
    int Specials = 0;
    int Hidden = 0;
    // Too large for the target: not copied, and the run says so.
    QStringList TooLarge;
    // Source entries that could not be read (unreadable, or gone while the copy went; folders
    // among them), with why.
    std::vector<PlanSkip> Unreadable;
    // Entries left because something on the destination is in their way (the user's own, or a
    // copy changed on the destination), with why.
    std::vector<PlanSkip> InTheWay;
};

// Everything a copy run will do, worked out before it touches anything.
struct CopyPlan {
    // Folders[0] is the destination folder itself.
    std::vector<PlanFolder> Folders;
    // What a run that was stopped left in the staging folder, removed before the copy starts.
    QStringList Leftovers;
    // Bytes and files to write (copies and updates).
    qint64 BytesToCopy = 0;
    qint64 FilesToCopy = 0;
    // What the plan leaves out; the run adds what it finds in the way or cannot read itself.
    CopyLeftOut LeftOut;
};
