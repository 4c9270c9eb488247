#pragma once

#include "logs/RecordView.h"
#include "logs/OriginalFile.h"

#include <QHash>
#include <QString>

#include <list>
#include <memory>

using OriginalFilePtr = std::shared_ptr<OriginalFile>;

// The rename records in the order they were added. A record added with Add stands under a
// unique key: the CurrentFileName it had when it was added (changing that field later does
// not change the key); one added with Append stands under none, so that two records may name
// one current path (an entry renamed away from a path that another entry takes later).
// Positions count from 1. Keys are compared exactly, as Linux file systems compare
// names. Looking a key up, adding at the end and removing by key cost O(1); walking the
// positions in order, forwards or backwards, costs O(1) a step.
class FileCollection {
public:
    FileCollection() = default;
    // The key index points into the list, so a copy would point into the wrong one; moving
    // hands the records over and leaves the source empty.
    FileCollection(const FileCollection&) = delete;
    FileCollection& operator=(const FileCollection&) = delete;
    FileCollection(FileCollection&& other) noexcept;
    FileCollection& operator=(FileCollection&& other) noexcept;

    // Adds a copy of value under the key value.CurrentFileName and answers the copy; value
    // itself never enters the list. Throws Failure 5 when the key is in the list already.
    OriginalFilePtr Add(const OriginalFile& value);
    // Adds a copy of value at the end, under no key, and answers the copy.
    OriginalFilePtr Append(const OriginalFile& value);

    // The record itself (changing it changes the list); null for a position outside 1..Count.
    OriginalFilePtr Item(int position) const;
    // The record under key; for a key that is not there a new, empty record that is not in
    // the list, whose empty OriginalFileName tells the caller that nothing was found.
    OriginalFilePtr Item(const QString& key) const;
    bool Contains(const QString& key) const { return m_byKey.contains(key); }
    // The record under key, null when there is none: Item without its stand-in record.
    OriginalFilePtr Find(const QString& key) const;

    int Count() const { return static_cast<int>(m_nodes.size()); }

    // Throws Failure 5 for a position or key that is not in the list.
    void Remove(int position);
    void Remove(const QString& key);

    // The records in list order.
    auto NewEnum() const { return RecordView<Nodes, OriginalFile>(m_nodes); }

private:
    struct Node {
        // Empty for a record added under no key.
        QString Key;
        OriginalFilePtr Record;
    };
    using Nodes = std::list<Node>;

    Nodes::const_iterator At(int position) const;
    void Erase(Nodes::const_iterator it);

    Nodes m_nodes;
    QHash<QString, Nodes::iterator> m_byKey;
    // The position looked up last, so that walking the positions in order costs one step each.
    mutable int m_lastPosition = 0;
    mutable Nodes::const_iterator m_lastNode;
};
