#include "platform/FolderListing.h"
#include "platform/UnitCase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using Latin1Units = std::array<char16_t, 256>;

// UpperUnit of every Latin-1 unit, looked up rather than worked out: nearly every unit of a
// name is one, and the comparisons of a listing upper-case each unit they reach.
Latin1Units MakeLatin1Upper() {
    Latin1Units upper{};
    for (unsigned u = 0; u < upper.size(); ++u)
        upper[u] = UpperUnit(QChar(char16_t(u))).unicode();
    return upper;
}

const Latin1Units kLatin1Upper = MakeLatin1Upper();

inline char16_t UpperCode(unsigned char u) {
    return kLatin1Upper[u];
}

inline char16_t UpperCode(char16_t u) {
    return u < 0x100 ? kLatin1Upper[u] : QChar(u).toUpper().unicode();
}

// Upper-cased unit by unit first, a name before every longer one its upper-cased form
// begins; then, with upperOnly false, the exact units as unsigned numbers. Both in one pass:
// the first exact difference is noted on the way and answers only when the upper-cased
// forms are the same.
template <typename A, typename B>
int CompareUnits(const A* a, qsizetype na, const B* b, qsizetype nb, bool upperOnly) {
    const qsizetype n = std::min(na, nb);
    int exact = 0;
    qsizetype i = 0;
    for (;;) {
        if constexpr (sizeof(A) == sizeof(B)) {
            // Equal units are equal upper-cased: skip them eight bytes at a time.
            constexpr qsizetype step = 8 / sizeof(A);
            while (i + step <= n) {
                quint64 x;
                quint64 y;
                std::memcpy(&x, a + i, sizeof x);
                std::memcpy(&y, b + i, sizeof y);
                if (x != y) {
                    if constexpr (std::endian::native == std::endian::little)
                        i += std::countr_zero(x ^ y) / (8 * qsizetype(sizeof(A)));
                    break;
                }
                i += step;
            }
        }
        while (i < n && char16_t(a[i]) == char16_t(b[i]))
            ++i;
        if (i == n)
            break;
        const char16_t ua = UpperCode(a[i]);
        const char16_t ub = UpperCode(b[i]);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (exact == 0)
            exact = char16_t(a[i]) < char16_t(b[i]) ? -1 : 1;
        ++i;
    }
    if (na != nb)
        return na < nb ? -1 : 1;
    return upperOnly ? 0 : exact;
}

int CompareRefs(const void* a, qsizetype na, bool wideA, const void* b, qsizetype nb, bool wideB,
                bool upperOnly) {
    const auto* a8 = static_cast<const unsigned char*>(a);
    const auto* b8 = static_cast<const unsigned char*>(b);
    const auto* a16 = static_cast<const char16_t*>(a);
    const auto* b16 = static_cast<const char16_t*>(b);
    if (!wideA)
        return wideB ? CompareUnits(a8, na, b16, nb, upperOnly)
                     : CompareUnits(a8, na, b8, nb, upperOnly);
    return wideB ? CompareUnits(a16, na, b16, nb, upperOnly)
                 : CompareUnits(a16, na, b8, nb, upperOnly);
}

} // namespace

int FolderListing::CompareNames(QStringView a, QStringView b) {
    return CompareUnits(a.utf16(), a.size(), b.utf16(), b.size(), false);
}

bool FolderListing::EqualIgnoringCase(QStringView a, QStringView b) {
    return CompareUnits(a.utf16(), a.size(), b.utf16(), b.size(), true) == 0;
}

FolderListing::Entry::Entry(const NameRef& name, Kind kind)
    : Name(name.Wide ? QString(static_cast<const QChar*>(name.Units), name.Size)
                     : QString::fromLatin1(static_cast<const char*>(name.Units), name.Size)),
      EntryKind(kind) {}

FolderListing::NameRef FolderListing::RefOf(QStringView name) {
    return {name.utf16(), name.size(), true};
}

bool FolderListing::Less::operator()(const Entry& a, const Entry& b) const {
    const NameRef x = a.Ref();
    const NameRef y = b.Ref();
    return CompareRefs(x.Units, x.Size, x.Wide, y.Units, y.Size, y.Wide, false) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const ExactProbe& b) const {
    const NameRef x = a.Ref();
    return CompareRefs(x.Units, x.Size, x.Wide, b.Name.Units, b.Name.Size, b.Name.Wide, false) < 0;
}

bool FolderListing::Less::operator()(const ExactProbe& a, const Entry& b) const {
    const NameRef y = b.Ref();
    return CompareRefs(a.Name.Units, a.Name.Size, a.Name.Wide, y.Units, y.Size, y.Wide, false) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const UpperProbe& b) const {
    const NameRef x = a.Ref();
    return CompareRefs(x.Units, x.Size, x.Wide, b.Name.Units, b.Name.Size, b.Name.Wide, true) < 0;
}

bool FolderListing::Less::operator()(const UpperProbe& a, const Entry& b) const {
    const NameRef y = b.Ref();
    return CompareRefs(a.Name.Units, a.Name.Size, a.Name.Wide, y.Units, y.Size, y.Wide, true) < 0;
}

FolderListing::Entries::const_iterator FolderListing::FindExact(QStringView name) const {
    if (m_recent != m_entries.end() && m_recent->Name == name)
        return m_recent;
    const auto it = m_entries.find(ExactProbe{RefOf(name)});
    if (it != m_entries.end())
        m_recent = it;
    return it;
}

void FolderListing::Insert(const QString& name, Kind kind) {
    InsertRef(RefOf(name), kind, &name);
}

void FolderListing::Insert(QStringView name, Kind kind) {
    InsertRef(RefOf(name), kind, nullptr);
}

void FolderListing::InsertLatin1(QLatin1String name, Kind kind) {
    InsertRef(NameRef{name.data(), name.size(), false}, kind, nullptr);
}

// Adds name, sharing the text of shared (the same name) when there is one.
void FolderListing::InsertRef(const NameRef& name, Kind kind, const QString* shared) {
    const ExactProbe probe{name};
    auto it = m_entries.lower_bound(probe);
    if (it != m_entries.end() && !Less{}(probe, *it)) {
        if (it->EntryKind == kind)
            return;
        // A change of kind moves the entry in or out of the folders SeekPastFolder counts.
        Remove(it);
        InsertRef(name, kind, shared);
        return;
    }
    it =
        shared ? m_entries.emplace_hint(it, *shared, kind) : m_entries.emplace_hint(it, name, kind);
    if (kind == Kind::Folder && m_seekHint != m_entries.end() && Less{}(*it, *m_seekHint))
        ++m_seekHintRank;
    // Nothing sorts between the last name given and m_after, so a new entry comes first after
    // that name exactly when it stands just before m_after and after the name.
    if (m_started && std::next(it) == m_after &&
        (m_lastIt != m_entries.end() ? Less{}(*m_lastIt, *it)
                                     : m_lastGiven && Less{}(*m_lastGiven, *it)))
        m_after = it;
    m_recent = it;
}

std::optional<FolderListing::Kind> FolderListing::Erase(QStringView name) {
    const auto it = FindExact(name);
    if (it == m_entries.end())
        return std::nullopt;
    const Kind kind = it->EntryKind;
    Remove(it);
    return kind;
}

// Takes the entry at it out, the hints kept valid. The last entry given is kept on (its block
// moved, not copied), since the cursor goes on after its name.
void FolderListing::Remove(Entries::iterator it) {
    const bool lastGiven = m_lastIt == it;
    Forget(it);
    auto node = m_entries.extract(it);
    if (lastGiven)
        m_lastGiven = std::move(node.value());
}

// Keeps the hints valid when the entry at it is about to go.
void FolderListing::Forget(Entries::iterator it) {
    if (m_after == it)
        m_after = std::next(it);
    if (m_lastIt == it)
        m_lastIt = m_entries.end();
    if (m_recent == it)
        m_recent = m_entries.end();
    if (m_seekHint == it) {
        m_seekHint = m_entries.end();
        m_seekHintRank = 0;
    } else if (it->EntryKind == Kind::Folder && m_seekHint != m_entries.end() &&
               Less{}(*it, *m_seekHint)) {
        --m_seekHintRank;
    }
}

std::optional<FolderListing::Kind> FolderListing::Find(QStringView name) const {
    const auto it = FindExact(name);
    if (it == m_entries.end())
        return std::nullopt;
    return it->EntryKind;
}

QString FolderListing::FindIgnoringCase(const QString& name, Kind kind) const {
    const auto [first, last] = m_entries.equal_range(UpperProbe{RefOf(name)});
    auto found = m_entries.end();
    for (auto it = first; it != last; ++it) {
        if (it->EntryKind != kind)
            continue;
        if (it->Name == name)
            return name;
        if (found == m_entries.end())
            found = it;
    }
    return found == m_entries.end() ? QString() : found->Name;
}

QStringList FolderListing::NamesIgnoringCase(const QString& name) const {
    const auto [first, last] = m_entries.equal_range(UpperProbe{RefOf(name)});
    QStringList names;
    for (auto it = first; it != last; ++it)
        names.append(it->Name);
    return names;
}

QString FolderListing::Start() {
    m_started = false;
    m_exhausted = false;
    return Next();
}

QString FolderListing::Next() {
    if (m_exhausted)
        return {};
    const auto it = m_started ? m_after : m_entries.begin();
    if (it == m_entries.end()) {
        m_exhausted = true;
        return {};
    }
    GaveEntry(it);
    return it->Name;
}

void FolderListing::GaveEntry(Entries::iterator it) {
    m_started = true;
    m_lastIt = it;
    m_after = std::next(it);
    m_recent = it;
}

bool FolderListing::SeekPastFolder(int count) {
    if (count < 1) {
        Exhaust();
        return false;
    }
    auto found = m_entries.end();
    auto it = m_entries.begin();
    int rank = 0;
    if (m_seekHint != m_entries.end() && m_seekHintRank <= count) {
        if (m_seekHintRank == count)
            found = m_seekHint;
        it = std::next(m_seekHint);
        rank = m_seekHintRank;
    }
    for (; found == m_entries.end() && it != m_entries.end(); ++it) {
        if (it->EntryKind == Kind::Folder && ++rank == count)
            found = it;
    }
    if (found == m_entries.end()) {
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
    for (auto it = m_started ? Entries::const_iterator(m_after) : m_entries.cbegin();
         it != m_entries.cend(); ++it)
        names.append(it->Name);
    return names;
}

void FolderListing::Exhaust() {
    m_exhausted = true;
}
