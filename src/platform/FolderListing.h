// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <compare>
#include <optional>
#include <vector>

// The listed entries of one folder, kept in listing order (by the upper-cased name, unit by
// unit, ties by the exact name), with a cursor that walks them. Entries can be added and
// removed while the cursor walks: it always goes on with the first name sorting after the
// last one it gave, so an entry renamed to a name sorting further on comes once more, one
// sorting before it does not. Once it has answered "" it stays exhausted until started
// again. Hidden and system entries are never put in here.
class FolderListing {
public:
    enum class Kind : unsigned char { File, Folder, Link };

    FolderListing() = default;
    // A listing that cuts its entries into runs of at most runLimit (at least 2) instead of
    // the usual 128: small runs make every change cut up or empty a run, for the tests.
    explicit FolderListing(qsizetype runLimit) : m_runLimit(std::max<qsizetype>(runLimit, 2)) {}

    // Adds an entry, or changes the kind of the entry of that exact name.
    void Insert(const QString& name, Kind kind);
    void Insert(QStringView name, Kind kind);
    // An entry as a folder is read.
    struct NewEntry {
        QString Name;
        Kind EntryKind;
        // The entry's inode as the folder's listing gave it, 0 when not known.
        quint64 Inode = 0;
    };
    // Adds every one of entries, taking their names and leaving entries empty: the listing
    // Insert would make of them in that order (a later entry of a name already given changes
    // its kind), made by sorting them once rather than by a search and a move per entry.
    void InsertAll(std::vector<NewEntry>& entries);
    // Removes the entry of that exact name; answers its kind, nothing when there was none.
    std::optional<Kind> Erase(QStringView name);
    std::optional<Kind> Find(QStringView name) const;
    // The inode the listing gave for the entry of that exact name (kept across a rename made
    // through SetInode), 0 when it gave none or there is no such entry.
    quint64 InodeOf(QStringView name) const;
    void SetInode(QStringView name, quint64 inode);
    // The stored name of the entry of that exact name, sharing its text; "" when there is none.
    QString StoredName(QStringView name) const;
    qsizetype Count() const { return m_count; }

    // The stored name of an entry of the given kind that matches name without regard to
    // case; the exact name when it is there, "" when there is none.
    QString FindIgnoringCase(const QString& name, Kind kind) const;
    // The stored names of every entry, of any kind, that matches name without regard to case.
    QStringList NamesIgnoringCase(const QString& name) const;
    // Whether any entry bears name in any letter case.
    bool HoldsIgnoringCase(QStringView name) const;

    // Puts the cursor on the first entry and answers its name ("" for an empty folder).
    QString Start();
    // The name under the cursor, moving it on; "" once every entry has been given.
    QString Next();
    // Leaves the cursor just past the count-th folder. Answers false, the cursor then past
    // the last entry, when there are fewer folders.
    bool SeekPastFolder(int count);
    void Exhaust();
    // The names Next() would give from here on if nothing changed, in that order.
    QStringList NamesAhead() const;
    // Calls each(name, kind, met) for every entry in listing order, the cursor left as it is;
    // met tells whether the cursor gave the entry (by Start or Next, not by SeekPastFolder)
    // since it was last started, or the entry was added since.
    template <typename F> void ForEachEntry(F each) const {
        for (const Run& run : m_runs) {
            for (const Entry& entry : run)
                each(entry.Name, entry.EntryKind, m_walk != 0 && entry.Walk == m_walk);
        }
    }

    // Compares two names in listing order: negative, zero or positive.
    static int CompareNames(QStringView a, QStringView b);
    // Whether two names have the same upper-cased form, unit by unit.
    static bool EqualIgnoringCase(QStringView a, QStringView b);

private:
    // A name as the comparisons see it: its UTF-16 units.
    struct NameRef {
        const char16_t* Units;
        qsizetype Size;
    };
    // Listing order upper-cases the units during each comparison rather than keeping an
    // upper-cased copy of every name beside it: that copy was a large part of what a kept
    // listing took. The name is kept as the QString the cursor hands out, so the names the run holds
    // on to (the settled ones, the ones worked out ahead) share its text; a compact byte
    // form here would have halved the listing and cost the run a copy of each name instead.
    struct Entry {
        Entry(const NameRef& name, Kind kind);
        Entry(const QString& name, Kind kind) : Name(name), EntryKind(kind) {}
        Entry(QString&& name, Kind kind) : Name(std::move(name)), EntryKind(kind) {}

        NameRef Ref() const {
            return {reinterpret_cast<const char16_t*>(Name.constData()), Name.size()};
        }

        QString Name;
        Kind EntryKind;
        // The walk of the cursor (m_walk) in which the cursor gave the entry or it was added;
        // kept in room the entry has anyway.
        quint32 Walk = 0;
        // What tells the entry from another that takes its name later, for the records of the
        // renames (NewEntry::Inode).
        quint64 Inode = 0;
    };
    // Where an entry stands: the index of its run and its index in the run. Past the last
    // entry is {number of runs, 0}; a place never stands just past the end of a run. Run -1
    // is no place at all.
    struct Place {
        qsizetype Run = -1;
        qsizetype Index = 0;
        bool operator==(const Place&) const = default;
        auto operator<=>(const Place&) const = default;
        bool Valid() const { return Run >= 0; }
    };
    // The entries in order, cut into runs of at most this many, so that an entry comes or
    // goes by moving some of its run's entries rather than by a tree node of its own: a node
    // took 80 bytes an entry where a run takes 32 and some room to grow.
    static constexpr qsizetype kRunLimit = 128;
    using Run = std::vector<Entry>;

    static void MoveEntry(Run& run, size_t from, size_t to);
    static NameRef RefOf(QStringView name);
    // Whether stored is name, unit for unit.
    static bool SameUnits(const QString& stored, const NameRef& name);
    static int CompareRef(const NameRef& a, const NameRef& b, bool upperOnly);
    static quint64 KeyOf(const NameRef& name);
    void BuildRuns(std::vector<NewEntry>& entries, const quint32* order, size_t count);
    Place End() const { return {qsizetype(m_runs.size()), 0}; }
    const Entry& At(Place p) const { return m_runs[size_t(p.Run)][size_t(p.Index)]; }
    Place After(Place p) const;
    Place LowerBound(const NameRef& name, bool upperOnly) const;
    Place FindExact(QStringView name) const;
    void InsertRef(const NameRef& name, Kind kind, const QString* shared, bool added = true,
                   quint64 inode = 0);
    void RemoveAt(Place p);
    void GaveEntry(Place p);
    template <typename F> void ForEachHint(F f);

    // What starting and moving the cursor reads and writes comes first, in the listing's first
    // cache line or two: the walk lists thousands of small folders in turn, each one's listing
    // long out of the cache when the walk comes back to it.
    std::vector<Run> m_runs;
    // The first entry sorting after the last name given, kept up to date through every
    // change, so that moving on takes no search (the walk moves on after every entry).
    Place m_after{0, 0};
    // The cursor is the last name it gave, not a place: whatever comes and goes, the next
    // name is the first one sorting after it. That is the entry at m_lastIt while it stays,
    // and the name kept in m_lastGiven once it has gone.
    Place m_lastIt;
    // The entry given, added or looked up last: the walk asks for the kind of the entry it
    // was just given, or of the one its rename just added, so that one is found first.
    mutable Place m_recent;
    bool m_started = false;
    // Counts the starts of the cursor, each one a walk of its own; 0 before the first.
    quint32 m_walk = 0;
    bool m_exhausted = true;
    qsizetype m_count = 0;
    // The first four units, upper-cased, of the last name of each run, packed in order into one
    // number: most steps of the search for a name's run are decided by these alone, without
    // reaching into a run and the text of its last name (two cache misses a step in a large
    // folder).
    std::vector<quint64> m_runKeys;
    std::optional<Entry> m_lastGiven;
    // The folder SeekPastFolder found last and its rank among the folders, so that the walk,
    // which seeks the 1st, 2nd, 3rd... folder in turn, does not count from the start each time.
    Place m_seekHint;
    int m_seekHintRank = 0;
    qsizetype m_runLimit = kRunLimit;
};
