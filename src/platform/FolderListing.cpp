// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"
#include "platform/FolderListingOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

using folderlisting::UpperCode;

// Upper-cased unit by unit first, a name before every longer one its upper-cased form
// begins; then, with upperOnly false, the exact units as unsigned numbers. Both in one pass:
// the first exact difference is noted on the way and answers only when the upper-cased
// forms are the same.
[[gnu::always_inline]] inline int CompareUnits(const char16_t* a, qsizetype na, const char16_t* b,
                                               qsizetype nb, bool upperOnly) {
    const qsizetype n = std::min(na, nb);
    int exact = 0;
    qsizetype i = 0;
    for (;;) {
        // Equal units are equal upper-cased: skip them eight bytes at a time.
        while (i + 4 <= n) {
            quint64 x;
            quint64 y;
            std::memcpy(&x, a + i, sizeof x);
            std::memcpy(&y, b + i, sizeof y);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little)
                    i += std::countr_zero(x ^ y) / 16;
                break;
            }
            i += 4;
        }
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n)
            break;
        const char16_t ua = UpperCode(a[i]);
        const char16_t ub = UpperCode(b[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (exact == 0)
            exact = a[i] < b[i] ? -1 : 1;
        ++i;
    }
    if (na != nb)
        return na < nb ? -1 : 1;
    return upperOnly ? 0 : exact;
}

} // namespace

// An entry is its QString and its kind, and a QString may be moved to another address by
// copying its bytes (Qt's own containers move it so): an entry comes into or goes out of the
// middle of its run by one memmove of the entries after it, rather than by a move assignment
// of each of them in turn (a QString's is several steps, and a run holds many).
static_assert(QTypeInfo<QString>::isRelocatable);

// Moves the entry at index from to index to, the entries between them one place over.
void FolderListing::MoveEntry(Run& run, size_t from, size_t to) {
    if (from == to)
        return;
    void* const base = run.data();
    auto* const bytes = static_cast<unsigned char*>(base);
    const auto place = [bytes](size_t index) { return bytes + index * sizeof(Entry); };
    alignas(Entry) unsigned char held[sizeof(Entry)];
    std::memcpy(held, place(from), sizeof(Entry));
    if (from < to)
        std::memmove(place(from), place(from + 1), (to - from) * sizeof(Entry));
    else
        std::memmove(place(to + 1), place(to), (from - to) * sizeof(Entry));
    std::memcpy(place(to), held, sizeof(Entry));
}

int FolderListing::CompareNames(QStringView a, QStringView b) {
    return CompareUnits(a.utf16(), a.size(), b.utf16(), b.size(), false);
}

bool FolderListing::EqualIgnoringCase(QStringView a, QStringView b) {
    return CompareUnits(a.utf16(), a.size(), b.utf16(), b.size(), true) == 0;
}

FolderListing::Entry::Entry(const NameRef& name, Kind kind)
    : Name(reinterpret_cast<const QChar*>(name.Units), name.Size), EntryKind(kind) {}

FolderListing::NameRef FolderListing::RefOf(QStringView name) {
    return {name.utf16(), name.size()};
}

inline bool FolderListing::SameUnits(const QString& stored, const NameRef& name) {
    if (stored.size() != name.Size)
        return false;
    if (name.Size == 0)
        return true;
    return std::memcmp(stored.constData(), name.Units, size_t(name.Size) * sizeof(char16_t)) == 0;
}

int FolderListing::CompareRef(const NameRef& a, const NameRef& b, bool upperOnly) {
    return CompareUnits(a.Units, a.Size, b.Units, b.Size, upperOnly);
}

// A name shorter than four units is padded with zeros, which sort before every unit a name
// holds but NUL: a key below another is then a name below the other, equal keys say nothing.
quint64 FolderListing::KeyOf(const NameRef& name) {
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t unit = 0;
        if (i < name.Size)
            unit = UpperCode(name.Units[i]);
        key = (key << 16) | unit;
    }
    return key;
}

FolderListing::Place FolderListing::After(Place p) const {
    if (p.Index + 1 < qsizetype(m_runs[size_t(p.Run)].size()))
        return {p.Run, p.Index + 1};
    return {p.Run + 1, 0};
}

// The first place whose entry does not sort before name (by the upper-cased form alone with
// upperOnly), End() when there is none.
FolderListing::Place FolderListing::LowerBound(const NameRef& name, bool upperOnly) const {
    const quint64 key = KeyOf(name);
    auto before = [&](const Entry& e) {
        return CompareUnits(reinterpret_cast<const char16_t*>(e.Name.constData()), e.Name.size(),
                            name.Units, name.Size, upperOnly) < 0;
    };
    const auto keyAt = std::partition_point(m_runKeys.begin(), m_runKeys.end(),
                                            [&](quint64 k) { return k < key; });
    // Runs from here on have a key at least the name's; those of an equal key are looked at.
    auto run = m_runs.begin() + (keyAt - m_runKeys.begin());
    for (auto k = keyAt; k != m_runKeys.end() && *k == key; ++k, ++run) {
        if (!before(run->back()))
            break;
    }
    if (run == m_runs.end())
        return End();
    const auto entry = std::partition_point(run->begin(), run->end(), before);
    return {run - m_runs.begin(), entry - run->begin()};
}

FolderListing::Place FolderListing::FindExact(QStringView name) const {
    const NameRef ref = RefOf(name);
    if (m_recent.Valid() && SameUnits(At(m_recent).Name, ref))
        return m_recent;
    const Place p = LowerBound(ref, false);
    if (p == End() || !SameUnits(At(p).Name, ref))
        return End();
    m_recent = p;
    return p;
}

template <typename F> void FolderListing::ForEachHint(F f) {
    for (Place* p : {&m_lastIt, &m_after, &m_recent, &m_seekHint}) {
        if (p->Valid())
            f(*p);
    }
}

void FolderListing::Insert(const QString& name, Kind kind) {
    InsertRef(RefOf(name), kind, &name);
}

void FolderListing::Insert(QStringView name, Kind kind) {
    InsertRef(RefOf(name), kind, nullptr);
}

// Adds name, sharing the text of shared (the same name) when there is one.
void FolderListing::InsertRef(const NameRef& name, Kind kind, const QString* shared, bool added,
                              quint64 inode) {
    Place p = LowerBound(name, false);
    if (p != End() && SameUnits(At(p).Name, name)) {
        if (At(p).EntryKind == kind) {
            m_runs[size_t(p.Run)][size_t(p.Index)].Inode = inode;
            return;
        }
        // A change of kind moves the entry in or out of the folders SeekPastFolder counts.
        RemoveAt(p);
        InsertRef(name, kind, shared, added, inode);
        return;
    }
    // Past the last entry it goes at the end of the last run.
    if (p == End()) {
        if (m_runs.empty()) {
            // The end moves from {0, 0} to {1, 0}, and the end is all a hint can be here.
            m_runs.emplace_back();
            m_runKeys.push_back(0);
            ForEachHint([&](Place& q) { q = End(); });
        }
        p = {qsizetype(m_runs.size()) - 1, qsizetype(m_runs.back().size())};
    }
    Run& run = m_runs[size_t(p.Run)];
    if (shared)
        run.emplace_back(*shared, kind);
    else
        run.emplace_back(name, kind);
    if (added)
        run.back().Walk = m_walk;
    run.back().Inode = inode;
    MoveEntry(run, run.size() - 1, size_t(p.Index));
    ++m_count;
    if (p.Index + 1 == qsizetype(run.size()))
        m_runKeys[size_t(p.Run)] = KeyOf(name);
    ForEachHint([&](Place& q) {
        if (q.Run == p.Run && q.Index >= p.Index)
            ++q.Index;
    });
    if (qsizetype(run.size()) > m_runLimit) {
        const qsizetype half = qsizetype(run.size()) / 2;
        Run second(std::make_move_iterator(run.begin() + half), std::make_move_iterator(run.end()));
        Run first(std::make_move_iterator(run.begin()),
                  std::make_move_iterator(run.begin() + half));
        m_runs[size_t(p.Run)] = std::move(first);
        m_runs.insert(m_runs.begin() + p.Run + 1, std::move(second));
        m_runKeys.insert(m_runKeys.begin() + p.Run + 1, m_runKeys[size_t(p.Run)]);
        m_runKeys[size_t(p.Run)] = KeyOf(m_runs[size_t(p.Run)].back().Ref());
        const qsizetype split = p.Run;
        auto move = [&](Place& q) {
            if (q.Run > split)
                ++q.Run;
            else if (q.Run == split && q.Index >= half)
                q = {split + 1, q.Index - half};
        };
        ForEachHint(move);
        move(p);
    }
    if (kind == Kind::Folder && m_seekHint.Valid() && p < m_seekHint)
        ++m_seekHintRank;
    // Nothing sorts between the last name given and m_after, so a new entry comes first after
    // that name exactly when it stands just before m_after and after the name.
    if (m_started && After(p) == m_after &&
        (m_lastIt.Valid() ? CompareRef(At(m_lastIt).Ref(), name, false) < 0
                          : m_lastGiven && CompareRef(m_lastGiven->Ref(), name, false) < 0))
        m_after = p;
    m_recent = p;
}

std::optional<FolderListing::Kind> FolderListing::Erase(QStringView name) {
    const Place p = FindExact(name);
    if (p == End())
        return std::nullopt;
    const Kind kind = At(p).EntryKind;
    RemoveAt(p);
    return kind;
}

// Takes the entry at p out, the hints kept valid. The last entry given is kept on, since the
// cursor goes on after its name; m_after, when it stood there, goes on to the next entry.
void FolderListing::RemoveAt(Place p) {
    Run& run = m_runs[size_t(p.Run)];
    Entry& entry = run[size_t(p.Index)];
    if (m_lastIt == p) {
        m_lastGiven = std::move(entry);
        m_lastIt = Place();
    }
    if (m_recent == p)
        m_recent = Place();
    if (m_seekHint == p) {
        m_seekHint = Place();
        m_seekHintRank = 0;
    } else if (entry.EntryKind == Kind::Folder && m_seekHint.Valid() && p < m_seekHint) {
        --m_seekHintRank;
    }
    MoveEntry(run, size_t(p.Index), run.size() - 1);
    run.pop_back();
    --m_count;
    const bool emptied = run.empty();
    if (emptied) {
        m_runs.erase(m_runs.begin() + p.Run);
        m_runKeys.erase(m_runKeys.begin() + p.Run);
    } else if (p.Index == qsizetype(run.size())) {
        m_runKeys[size_t(p.Run)] = KeyOf(run.back().Ref());
    }
    ForEachHint([&](Place& q) {
        if (q.Run == p.Run && q.Index > p.Index)
            --q.Index;
        else if (emptied && q.Run > p.Run)
            --q.Run;
        if (q.Run < qsizetype(m_runs.size()) && q.Index == qsizetype(m_runs[size_t(q.Run)].size()))
            q = {q.Run + 1, 0};
    });
}

std::optional<FolderListing::Kind> FolderListing::Find(QStringView name) const {
    const Place p = FindExact(name);
    if (p == End())
        return std::nullopt;
    return At(p).EntryKind;
}

quint64 FolderListing::InodeOf(QStringView name) const {
    const Place p = FindExact(name);
    return p == End() ? 0 : At(p).Inode;
}

void FolderListing::SetInode(QStringView name, quint64 inode) {
    const Place p = FindExact(name);
    if (p != End())
        m_runs[size_t(p.Run)][size_t(p.Index)].Inode = inode;
}

QString FolderListing::StoredName(QStringView name) const {
    const Place p = FindExact(name);
    return p == End() ? QString() : At(p).Name;
}

QString FolderListing::FindIgnoringCase(const QString& name, Kind kind) const {
    const NameRef ref = RefOf(name);
    Place found;
    for (Place p = LowerBound(ref, true); p != End() && CompareRef(At(p).Ref(), ref, true) == 0;
         p = After(p)) {
        if (At(p).EntryKind != kind)
            continue;
        if (At(p).Name == name)
            return At(p).Name;
        if (!found.Valid())
            found = p;
    }
    return found.Valid() ? At(found).Name : QString();
}

QStringList FolderListing::NamesIgnoringCase(const QString& name) const {
    const NameRef ref = RefOf(name);
    QStringList names;
    for (Place p = LowerBound(ref, true); p != End() && CompareRef(At(p).Ref(), ref, true) == 0;
         p = After(p))
        names.append(At(p).Name);
    return names;
}

bool FolderListing::HoldsIgnoringCase(QStringView name) const {
    const NameRef ref = RefOf(name);
    const Place p = LowerBound(ref, true);
    return p != End() && CompareRef(At(p).Ref(), ref, true) == 0;
}

QString FolderListing::Start() {
    m_started = false;
    m_exhausted = false;
    ++m_walk;
    return Next();
}

QString FolderListing::Next() {
    if (m_exhausted)
        return {};
    const Place p = m_started ? m_after : Place{0, 0};
    if (p == End()) {
        m_exhausted = true;
        return {};
    }
    GaveEntry(p);
    Entry& given = m_runs[size_t(p.Run)][size_t(p.Index)];
    given.Walk = m_walk;
    return given.Name;
}

void FolderListing::GaveEntry(Place p) {
    m_started = true;
    m_lastIt = p;
    m_after = After(p);
    m_recent = p;
}

bool FolderListing::SeekPastFolder(int count) {
    if (count < 1) {
        Exhaust();
        return false;
    }
    Place found;
    Place p{0, 0};
    int rank = 0;
    if (m_seekHint.Valid() && m_seekHintRank <= count) {
        if (m_seekHintRank == count)
            found = m_seekHint;
        p = After(m_seekHint);
        rank = m_seekHintRank;
    }
    for (; !found.Valid() && p != End(); p = After(p)) {
        if (At(p).EntryKind == Kind::Folder && ++rank == count)
            found = p;
    }
    if (!found.Valid()) {
        Exhaust();
        return false;
    }
    m_seekHint = found;
    m_seekHintRank = count;
    m_exhausted = false;
    GaveEntry(found);
    return true;
}

QStringList FolderListing::NamesAhead() const {
    QStringList names;
    if (m_exhausted)
        return names;
    const Place from = m_started ? m_after : Place{0, 0};
    if (from == End())
        return names;
    qsizetype ahead = 0;
    for (qsizetype r = from.Run; r < qsizetype(m_runs.size()); ++r)
        ahead += qsizetype(m_runs[size_t(r)].size()) - (r == from.Run ? from.Index : 0);
    names.reserve(ahead);
    for (qsizetype r = from.Run; r < qsizetype(m_runs.size()); ++r) {
        const Run& run = m_runs[size_t(r)];
        for (auto it = run.begin() + (r == from.Run ? from.Index : 0); it != run.end(); ++it)
            names.append(it->Name);
    }
    return names;
}

void FolderListing::Exhaust() {
    m_exhausted = true;
}
