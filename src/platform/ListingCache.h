// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>

// The controls of a file system that keeps the listings it read (LinuxFileSystem), for the
// run driver alone: every other caller works through FileSystem and never sees that a cache
// is there. FileSystem::CacheControl() hands them out, null for a file system without one.
class ListingCacheControl {
public:
    virtual ~ListingCacheControl() = default;

    // The names NextName() will give from here on as things stand, so that work on them can
    // start early; a guess (names may still come and go).
    virtual QStringList NamesAhead() = 0;

    // Drops whatever is kept of folders listed, so that the next listing reads each folder
    // afresh. A run starts with it: changes that other programs made since the last run must
    // be seen even on file systems that keep no folder times.
    virtual void ForgetListings() = 0;

    // Between TrustKeptListings(true) and TrustKeptListings(false) a run is on, and the run
    // makes every change to the tree (the window takes no input meanwhile): what is kept of a
    // folder, brought up to date with the run's own changes, may then be served without
    // looking whether another program changed the folder.
    virtual void TrustKeptListings(bool trusted) = 0;

    // While kept listings are trusted: a number that stays the same for as long as the listing
    // StartListing(folderPath) would serve stays the same, and changes with every entry added,
    // removed or changed in it and whenever the folder is read afresh. 0 when nothing is kept
    // of the folder under that path, or the listings are not trusted: the next listing may
    // then differ from any earlier one.
    virtual quint64 ListingStamp(const QString& folderPath) {
        (void)folderPath;
        return 0;
    }

    // While kept listings are trusted: how many entries StartListing(folderPath) would give,
    // as things stand; -1 when nothing is kept of the folder under that path.
    virtual qsizetype KeptCount(const QString& folderPath) {
        (void)folderPath;
        return -1;
    }

    // While kept listings are trusted: calls each(name, isFolder, met) for every entry
    // StartListing(folderPath) would give, in that order, as things stand, and answers true;
    // false, calling nothing, when nothing is kept of the folder under that path. met tells
    // whether the listing gave the entry (by StartListing or NextName, not by a seek) since it
    // was last started, or the entry was added since: a walk that went through it met it.
    virtual bool ForEachKeptEntry(const QString& folderPath,
                                  const std::function<void(const QString&, bool, bool)>& each) {
        (void)folderPath;
        (void)each;
        return false;
    }

    // The name of an entry of the folder being listed (StartListing(folderPath)) as the kept
    // listing holds it, sharing its text; name itself when nothing of it is kept there. A
    // name the run holds on to for as long as the listing is kept then costs nothing more.
    virtual QString KeptName(const QString& folderPath, const QString& name) {
        (void)folderPath;
        return name;
    }
};
