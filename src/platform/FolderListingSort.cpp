// SPDX-License-Identifier: GPL-3.0-or-later
// FolderListing made from a folder read at once: its entries sorted in one go and cut into
// runs, rather than put in one by one.
#include "platform/FolderListing.h"
#include "platform/FolderListingOrder.h"

#include <algorithm>

namespace {

using folderlisting::UpperCode;

// The four units of a name from `from` on, upper-cased, packed in order into one number, as
// FolderListing::KeyOf packs them.
inline quint64 UnitsKey(const char16_t* units, qsizetype size, qsizetype from) {
    quint64 key = 0;
    if (from + 4 <= size) {
        for (qsizetype i = from; i < from + 4; ++i)
            key = (key << 16) | UpperCode(units[i]);
        return key;
    }
    for (qsizetype i = from; i < from + 4; ++i)
        key = (key << 16) | (i < size ? UpperCode(units[i]) : char16_t(0));
    return key;
}

} // namespace

void FolderListing::InsertAll(std::vector<NewEntry>& entries) {
    // A listing that holds entries or has a cursor going has hints to keep up to date.
    if (!m_runs.empty() || m_started) {
        for (const NewEntry& entry : entries)
            InsertRef(RefOf(entry.Name), entry.EntryKind, nullptr, false, entry.Inode);
        entries.clear();
        return;
    }
    const size_t count = entries.size();
    if (count == 0)
        return;
    // Listing order, ties (only exact twins tie) by the order given, so that the last of
    // twins is the one kept.
    auto before = [&](quint32 a, quint32 b) {
        const int c = CompareNames(entries[a].Name, entries[b].Name);
        return c != 0 ? c < 0 : a < b;
    };
    // A small folder, the usual one, is sorted in place without keys or room of its own.
    constexpr size_t kSmall = 24;
    if (count <= kSmall) {
        quint32 order[kSmall];
        size_t kept = 0;
        for (quint32 i = 0; i < count; ++i) {
            size_t at = kept;
            while (at > 0 && before(i, order[at - 1]))
                --at;
            std::copy_backward(order + at, order + kept, order + kept + 1);
            order[at] = i;
            ++kept;
        }
        kept = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i + 1 < count && entries[order[i]].Name == entries[order[i + 1]].Name)
                continue;
            order[kept++] = order[i];
        }
        BuildRuns(entries, order, kept);
        return;
    }
    // A large one by eight units upper-cased at a time, packed into two numbers: names of the
    // same eight units are sorted again by the next eight, so that sorting seldom reaches into
    // the names' text, though the names of a folder often begin alike. Names the same
    // upper-cased through their whole length are sorted by the comparison itself.
    struct SortItem {
        quint64 First;
        quint64 Second;
        quint32 Index;
    };
    std::vector<SortItem> items(count);
    auto keyAt = [&](SortItem& item, qsizetype from) {
        const QString& name = entries[item.Index].Name;
        const auto* units = reinterpret_cast<const char16_t*>(name.constData());
        item.First = UnitsKey(units, name.size(), from);
        item.Second = UnitsKey(units, name.size(), from + 4);
    };
    auto byKey = [](const SortItem& a, const SortItem& b) {
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    };
    auto sortFrom = [&](auto& self, SortItem* begin, SortItem* end, qsizetype from) -> void {
        std::sort(begin, end, byKey);
        for (SortItem* group = begin; group != end;) {
            SortItem* past = group + 1;
            qsizetype longest = entries[group->Index].Name.size();
            while (past != end && past->First == group->First && past->Second == group->Second) {
                longest = std::max(longest, entries[past->Index].Name.size());
                ++past;
            }
            if (past - group > 1) {
                if (longest <= from + 8) {
                    std::sort(group, past, [&](const SortItem& a, const SortItem& b) {
                        return before(a.Index, b.Index);
                    });
                } else {
                    for (SortItem* item = group; item != past; ++item)
                        keyAt(*item, from + 8);
                    self(self, group, past, from + 8);
                }
            }
            group = past;
        }
    };
    for (size_t i = 0; i < count; ++i) {
        items[i].Index = quint32(i);
        keyAt(items[i], 0);
    }
    sortFrom(sortFrom, items.data(), items.data() + count, 0);
    std::vector<quint32> order;
    order.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 < count && entries[items[i].Index].Name == entries[items[i + 1].Index].Name)
            continue;
        order.push_back(items[i].Index);
    }
    BuildRuns(entries, order.data(), order.size());
}

// Cuts the entries at order, in that order, into runs as full as they may be, of sizes that
// differ by one at most, and takes their names.
void FolderListing::BuildRuns(std::vector<NewEntry>& entries, const quint32* order, size_t count) {
    const size_t limit = size_t(m_runLimit);
    const size_t runs = (count + limit - 1) / limit;
    m_runs.resize(runs);
    m_runKeys.resize(runs);
    size_t next = 0;
    for (size_t r = 0; r < runs; ++r) {
        const size_t size = count / runs + (r < count % runs ? 1 : 0);
        Run& run = m_runs[r];
        run.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            NewEntry& entry = entries[order[next++]];
            run.emplace_back(std::move(entry.Name), entry.EntryKind);
            run.back().Inode = entry.Inode;
        }
        m_runKeys[r] = KeyOf(run.back().Ref());
    }
    m_count = qsizetype(count);
    entries.clear();
    // The hints stand where those of a listing filled one by one may: nowhere, and the end.
    m_lastIt = Place();
    m_recent = Place();
    m_seekHint = Place();
    m_seekHintRank = 0;
    m_after = End();
}
