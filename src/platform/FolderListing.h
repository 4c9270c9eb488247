#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <set>

// The listed entries of one folder, kept in listing order (by the upper-cased name, unit by
// unit, ties by the exact name), with a cursor that walks them. Entries can be added and
// removed while the cursor walks: it always goes on with the first name sorting after the
// last one it gave, so an entry renamed to a name sorting further on comes once more, one
// sorting before it does not. Once it has answered "" it stays exhausted until started
// again. Hidden and system entries are never put in here.
class FolderListing {
public:
    enum class Kind : unsigned char { File, Folder, Link };

    // Adds an entry, or changes the kind of the entry of that exact name.
    void Insert(const QString& name, Kind kind);
    void Insert(QStringView name, Kind kind);
    // The same for a name given as Latin-1 units (an ASCII name read from the disk is one).
    void InsertLatin1(QLatin1String name, Kind kind);
    // Removes the entry of that exact name; answers its kind, nothing when there was none.
    std::optional<Kind> Erase(QStringView name);
    std::optional<Kind> Find(QStringView name) const;
    qsizetype Count() const { return static_cast<qsizetype>(m_entries.size()); }

    // The stored name of an entry of the given kind that matches name without regard to
    // case; the exact name when it is there, "" when there is none.
    QString FindIgnoringCase(const QString& name, Kind kind) const;
    // The stored names of every entry, of any kind, that matches name without regard to case.
    QStringList NamesIgnoringCase(const QString& name) const;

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

    // Compares two names in listing order: negative, zero or positive.
    static int CompareNames(QStringView a, QStringView b);
    // Whether two names have the same upper-cased form, unit by unit.
    static bool EqualIgnoringCase(QStringView a, QStringView b);

private:
    // A name as the comparisons see it: its units, one byte each (Latin-1) or two (UTF-16).
    struct NameRef {
        const void* Units;
        qsizetype Size;
        bool Wide;
    };
    // Listing order upper-cases the units during each comparison rather than keeping an
    // upper-cased copy of every name beside it: that copy was a third of what a kept listing
    // took. The name is kept as the QString the cursor hands out, so the names the run holds
    // on to (the settled ones, the ones worked out ahead) share its text; a compact byte
    // form here would have halved the listing and cost the run a copy of each name instead.
    struct Entry {
        Entry(const NameRef& name, Kind kind);
        Entry(const QString& name, Kind kind) : Name(name), EntryKind(kind) {}

        NameRef Ref() const { return {Name.utf16(), Name.size(), true}; }

        QString Name;
        Kind EntryKind;
    };
    // Looks up the entry of exactly that name, without making an Entry of it.
    struct ExactProbe {
        NameRef Name;
    };
    // Looks up every name whose upper-cased form is that name's.
    struct UpperProbe {
        NameRef Name;
    };
    struct Less {
        using is_transparent = void;
        bool operator()(const Entry& a, const Entry& b) const;
        bool operator()(const Entry& a, const ExactProbe& b) const;
        bool operator()(const ExactProbe& a, const Entry& b) const;
        bool operator()(const Entry& a, const UpperProbe& b) const;
        bool operator()(const UpperProbe& a, const Entry& b) const;
    };
    using Entries = std::set<Entry, Less>;

    static NameRef RefOf(QStringView name);
    void InsertRef(const NameRef& name, Kind kind, const QString* shared);
    Entries::const_iterator FindExact(QStringView name) const;
    void Forget(Entries::iterator it);
    void Remove(Entries::iterator it);
    void GaveEntry(Entries::iterator it);

    Entries m_entries;
    // The cursor is the last name it gave, not a place in the set: whatever comes and goes,
    // the next name is the first one sorting after it. That is the entry at m_lastIt while it
    // stays, and the name kept here once it has gone.
    Entries::iterator m_lastIt = m_entries.end();
    std::optional<Entry> m_lastGiven;
    bool m_started = false;
    bool m_exhausted = true;
    // The first entry sorting after the last name given, kept up to date through every
    // change, so that moving on takes no search (the walk moves on after every entry).
    Entries::iterator m_after = m_entries.end();
    // The entry given, added or looked up last: the walk asks for the kind of the entry it
    // was just given, or of the one its rename just added, so that one is found first.
    mutable Entries::iterator m_recent = m_entries.end();
    // The folder SeekPastFolder found last and its rank among the folders, so that the walk,
    // which seeks the 1st, 2nd, 3rd... folder in turn, does not count from the start each time.
    Entries::iterator m_seekHint = m_entries.end();
    int m_seekHintRank = 0;
};
