#include "platform/FolderListing.h"

#include <algorithm>

namespace {

char16_t UpperUnit(char16_t u) {
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') ? char16_t(u - 0x20) : u;
    return char16_t(QChar::toUpper(char32_t(u)));
}

int CompareUpper(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = UpperUnit(a[i].unicode());
        const char16_t ub = UpperUnit(b[i].unicode());
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
    return CompareNames(a.Name, b.Name) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const ExactProbe& b) const {
    return CompareNames(a.Name, b.Name) < 0;
}

bool FolderListing::Less::operator()(const ExactProbe& a, const Entry& b) const {
    return CompareNames(a.Name, b.Name) < 0;
}

bool FolderListing::Less::operator()(const Entry& a, const UpperProbe& b) const {
    return CompareUpper(a.Name, b.Name) < 0;
}

bool FolderListing::Less::operator()(const UpperProbe& a, const Entry& b) const {
    return CompareUpper(a.Name, b.Name) < 0;
}

void FolderListing::Insert(const QString& name, Kind kind) {
    const auto [it, added] = m_entries.insert(Entry{name, kind});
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
}

std::optional<FolderListing::Kind> FolderListing::Erase(QStringView name) {
    const auto it = m_entries.find(ExactProbe{name});
    if (it == m_entries.end())
        return std::nullopt;
    const Kind kind = it->EntryKind;
    Forget(it);
    m_entries.erase(it);
    return kind;
}

// Keeps the seek hint valid when the entry at it is about to go.
void FolderListing::Forget(Entries::iterator it) {
    if (m_seekHint == it) {
        m_seekHint = m_entries.end();
        m_seekHintRank = 0;
    } else if (it->EntryKind == Kind::Folder && m_seekHint != m_entries.end() &&
               Less{}(*it, *m_seekHint)) {
        --m_seekHintRank;
    }
}

std::optional<FolderListing::Kind> FolderListing::Find(QStringView name) const {
    const auto it = m_entries.find(ExactProbe{name});
    if (it == m_entries.end())
        return std::nullopt;
    return it->EntryKind;
}

QString FolderListing::FindIgnoringCase(const QString& name, Kind kind) const {
    const auto [first, last] = m_entries.equal_range(UpperProbe{name});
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

QString FolderListing::Start() {
    m_started = false;
    m_exhausted = false;
    return Next();
}

QString FolderListing::Next() {
    if (m_exhausted)
        return {};
    const auto it = m_started ? m_entries.upper_bound(ExactProbe{m_lastGiven}) : m_entries.begin();
    if (it == m_entries.end()) {
        m_exhausted = true;
        return {};
    }
    m_started = true;
    m_lastGiven = it->Name;
    return m_lastGiven;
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
    m_started = true;
    m_exhausted = false;
    m_lastGiven = found->Name;
    return true;
}

void FolderListing::Exhaust() {
    m_exhausted = true;
}
