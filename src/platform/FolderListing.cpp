#include "platform/FolderListing.h"
#include "platform/UnitCase.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

char16_t UpperCode(char16_t u) {
    return UpperUnit(QChar(u)).unicode();
}

int CompareUpper(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = UpperCode(a[i].unicode());
        const char16_t ub = UpperCode(b[i].unicode());
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Unit by unit as unsigned numbers, a text before every longer one it begins: on upper-cased
// forms this is the order CompareUpper gives the names themselves.
int CompareUnits(QStringView a, QStringView b) {
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareKeys(QStringView upperA, QStringView nameA, QStringView upperB, QStringView nameB) {
    const int upper = CompareUnits(upperA, upperB);
    return upper != 0 ? upper : CompareUnits(nameA, nameB);
}

QString UpperOf(const QString& name) {
    const qsizetype n = name.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    qsizetype i = 0;
    while (i < n && UpperCode(units[i]) == units[i])
        ++i;
    if (i == n)
        return name;
    QString upper(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    std::copy(units, units + i, out);
    for (; i < n; ++i)
        out[i] = UpperCode(units[i]);
    return upper;
}

using UpperBuffer = QVarLengthArray<char16_t, 256>;

// The upper-cased form of a name looked up, in buffer, without a heap block for most names.
QStringView UpperInto(QStringView name, UpperBuffer& buffer) {
    buffer.resize(name.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(name.data());
    std::transform(units, units + name.size(), buffer.data(), UpperCode);
    return QStringView(buffer.constData(), buffer.size());
}

} // namespace

int FolderListing::CompareNames(QStringView a, QStringView b) {
    const int upper = CompareUpper(a, b);
    if (upper != 0)
        return upper;
    const int exact = a.compare(b, Qt::CaseSensitive);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

bool FolderListing::EqualIgnoringCase(QStringView a, QStringView b) {
    return CompareUpper(a, b) == 0;
}

bool FolderListing::Less::operator()(const Entry& a, const Entry& b) const {
    return CompareKeys(a.Upper, a.Name, b.Upper, b.Name) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const ExactProbe& b) const {
    return CompareKeys(a.Upper, a.Name, b.Upper, b.Name) < 0;
}

bool FolderListing::Less::operator()(const ExactProbe& a, const Entry& b) const {
    return CompareKeys(a.Upper, a.Name, b.Upper, b.Name) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const UpperProbe& b) const {
    return CompareUnits(a.Upper, b.Upper) < 0;
}

bool FolderListing::Less::operator()(const UpperProbe& a, const Entry& b) const {
    return CompareUnits(a.Upper, b.Upper) < 0;
}

FolderListing::Entries::const_iterator FolderListing::FindExact(QStringView name) const {
    if (m_recent != m_entries.end() && m_recent->Name == name)
        return m_recent;
    UpperBuffer buffer;
    const auto it = m_entries.find(ExactProbe{UpperInto(name, buffer), name});
    if (it != m_entries.end())
        m_recent = it;
    return it;
}

void FolderListing::Insert(const QString& name, Kind kind) {
    const auto [it, added] = m_entries.insert(Entry{UpperOf(name), name, kind});
    if (!added) {
        if (it->EntryKind == kind)
            return;
        // A change of kind moves the entry in or out of the folders SeekPastFolder counts.
        Forget(it);
        m_entries.erase(it);
        Insert(name, kind);
        return;
    }
    if (kind == Kind::Folder && m_seekHint != m_entries.end() && Less{}(*it, *m_seekHint))
        ++m_seekHintRank;
    // Nothing sorts between the last name given and m_after, so a new entry comes first after
    // that name exactly when it stands just before m_after and after the name.
    if (m_started && std::next(it) == m_after &&
        (m_lastIt != m_entries.end() ? Less{}(*m_lastIt, *it)
                                     : Less{}(ExactProbe{m_lastGivenUpper, m_lastGiven}, *it)))
        m_after = it;
    m_recent = it;
}

std::optional<FolderListing::Kind> FolderListing::Erase(QStringView name) {
    const auto it = FindExact(name);
    if (it == m_entries.end())
        return std::nullopt;
    const Kind kind = it->EntryKind;
    Forget(it);
    m_entries.erase(it);
    return kind;
}

// Keeps the hints valid when the entry at it is about to go.
void FolderListing::Forget(Entries::iterator it) {
    if (m_after == it)
        m_after = std::next(it);
    if (m_lastIt == it) {
        m_lastGiven = it->Name;
        m_lastGivenUpper = it->Upper;
        m_lastIt = m_entries.end();
    }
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
    UpperBuffer buffer;
    const auto [first, last] = m_entries.equal_range(UpperProbe{UpperInto(name, buffer)});
    QString found;
    for (auto it = first; it != last; ++it) {
        if (it->EntryKind != kind)
            continue;
        if (it->Name == name)
            return it->Name;
        if (found.isEmpty())
            found = it->Name;
    }
    return found;
}

QStringList FolderListing::NamesIgnoringCase(const QString& name) const {
    UpperBuffer buffer;
    const auto [first, last] = m_entries.equal_range(UpperProbe{UpperInto(name, buffer)});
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
