// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/FileCollection.h"
#include "platform/Failure.h"

#include <new>
#include <utility>

// Keeps the records in a deque of slots, each either a reference into the packed store or a
// pointer to a heap node that the list must delete. Add makes a node and enters it in the key
// table, while the Append forms try the packed store first and fall back to a node. NodeAt turns a
// packed slot into a node on demand; ValueAt and PathsAt read both forms and change neither. The
// key table holds bare pointers to the same nodes, so whatever deletes a node must drop its entry
// there too.
FileCollection::FileCollection(FileCollection&& other) noexcept {
    *this = std::move(other);
}

FileCollection& FileCollection::operator=(FileCollection&& other) noexcept {
    if (this != &other) {
        // The list's own nodes are freed first, so the swaps hand emptied containers to other.
        // Nodes keep their heap addresses, so the pointers in the key table still match the slots
        // after the move. The packed store has to come along because packed slots are read through
        // it.
        Release();
        m_slots.swap(other.m_slots);
        m_packed = std::move(other.m_packed);
        m_byKey.swap(other.m_byKey);
    }
    return *this;
}

FileCollection::~FileCollection() {
    Release();
}

void FileCollection::Release() {
    // Nodes are deleted through the slots alone: the key table points to some of the same nodes,
    // and deleting through it too would free them twice.
    for (const Slot& slot : m_slots) {
        if (slot.IsNode())
            delete slot.TheNode();
    }
    m_slots.clear();
    m_byKey.clear();
    m_packed.Clear();
}

FileCollection::Slot FileCollection::SlotOf(Node* node) {
    // The identity and the merged mark start at their defaults here, so a caller that replaces an
    // existing slot has to carry them over itself.
    Slot slot{};
    slot.Ref.Where = reinterpret_cast<quintptr>(node);
    slot.Ref.Folder = PackedPaths::NoFolder;
    return slot;
}

OriginalFilePtr FileCollection::Add(const OriginalFile& value) {
    // One lookup both tells a key in the list already and makes the place for a new one.
    const qsizetype before = m_byKey.size();
    // The lookup inserts a null entry for a new key: a size going from 4 to 5 means new, one
    // staying at 4 means the key was there.
    Node*& entry = m_byKey[value.CurrentFileName];
    if (m_byKey.size() == before)
        throw NumberedFailure(FailureNumber::InvalidCall);
    try {
        auto node = std::make_unique<Node>(
            Node{value.CurrentFileName, std::make_shared<OriginalFile>(OriginalFile{
                                            value.OriginalFileName, value.CurrentFileName})});
        // The slot is stored while node still owns the record. If push_back throws, the node is
        // freed on the way out and the handler removes the null entry from the key table.
        m_slots.push_back(SlotOf(node.get()));
        entry = node.release();
        return entry->Record;
    } catch (...) {
        m_byKey.remove(value.CurrentFileName);
        throw;
    }
}

void FileCollection::Append(const OriginalFile& value) {
    Append(value.OriginalFileName, value.CurrentFileName);
}

void FileCollection::Append(const QString& original, const QString& current) {
    if (const std::optional<PackedPaths::Ref> packed = m_packed.Pack(original, current)) {
        m_slots.push_back(Slot{*packed, {}, false});
        return;
    }
    // Paths too long to pack are kept as they are.
    auto node = std::make_unique<Node>(
        Node{QString(), std::make_shared<OriginalFile>(OriginalFile{original, current})});
    // Ownership is let go only after the slot is stored, so a failing push_back does not leak the
    // node.
    m_slots.push_back(SlotOf(node.get()));
    node.release();
}

void FileCollection::AppendAscii(QLatin1StringView original, QLatin1StringView current) {
    if (const std::optional<PackedPaths::Ref> packed = m_packed.PackAscii(original, current)) {
        m_slots.push_back(Slot{*packed, {}, false});
        return;
    }
    // Text is made only when packing the bytes failed; Append then tries Pack before it settles
    // for a node.
    Append(QString(original), QString(current));
}

void FileCollection::CheckPosition(int position) const {
    if (position < 1 || position > Count())
        throw NumberedFailure(FailureNumber::InvalidCall);
}

FileCollection::Node& FileCollection::NodeAt(size_t index) const {
    Slot& slot = m_slots[index];
    if (!slot.IsNode()) {
        auto record = std::make_shared<OriginalFile>();
        m_packed.Unpack(slot.Ref, record->OriginalFileName, record->CurrentFileName);
        // Saved before the slot is overwritten, since SlotOf knows nothing of them and the record
        // would otherwise lose both on its first reading through Item.
        const EntryIdentity identity = slot.Identity;
        const bool merged = slot.MayBeMerged;
        // The node is complete before the assignment, so a failed allocation leaves the slot
        // packed and readable.
        slot = SlotOf(new Node{QString(), std::move(record)});
        slot.Identity = identity;
        slot.MayBeMerged = merged;
    }
    return *slot.TheNode();
}

OriginalFilePtr FileCollection::Item(int position) const {
    if (position < 1 || position > Count())
        return nullptr;
    return NodeAt(size_t(position - 1)).Record;
}

OriginalFilePtr FileCollection::Find(const QString& key) const {
    const auto it = m_byKey.constFind(key);
    return it == m_byKey.cend() ? nullptr : it.value()->Record;
}

OriginalFilePtr FileCollection::Item(const QString& key) const {
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.cend())
        return std::make_shared<OriginalFile>();
    return it.value()->Record;
}

OriginalFile FileCollection::ValueAt(int position) const {
    CheckPosition(position);
    // The slot is only read, never passed to NodeAt, so walking a long list this way creates no
    // nodes.
    const Slot& slot = m_slots[size_t(position - 1)];
    if (slot.IsNode())
        return *slot.TheNode()->Record;
    OriginalFile value;
    m_packed.Unpack(slot.Ref, value.OriginalFileName, value.CurrentFileName);
    return value;
}

void FileCollection::PathsAt(int position, QString& original, QString& current) const {
    CheckPosition(position);
    const Slot& slot = m_slots[size_t(position - 1)];
    if (slot.IsNode()) {
        const OriginalFile& record = *slot.TheNode()->Record;
        original = record.OriginalFileName;
        current = record.CurrentFileName;
        return;
    }
    m_packed.Unpack(slot.Ref, original, current);
}

std::optional<PackedPaths::Bytes> FileCollection::PackedAt(int position) const {
    CheckPosition(position);
    const Slot& slot = m_slots[size_t(position - 1)];
    // The record of a node can be changed through the pointer Item hands out, so no packed bytes
    // can stand for it.
    if (slot.IsNode())
        return std::nullopt;
    return m_packed.BytesOf(slot.Ref);
}

EntryIdentity FileCollection::IdentityAt(int position) const {
    CheckPosition(position);
    return m_slots[size_t(position - 1)].Identity;
}

void FileCollection::SetIdentity(int position, const EntryIdentity& identity) {
    CheckPosition(position);
    m_slots[size_t(position - 1)].Identity = identity;
}

bool FileCollection::MayBeMergedAt(int position) const {
    CheckPosition(position);
    return m_slots[size_t(position - 1)].MayBeMerged;
}

void FileCollection::SetMayBeMerged(int position, bool merged) {
    CheckPosition(position);
    m_slots[size_t(position - 1)].MayBeMerged = merged;
}

void FileCollection::CopyFactsFrom(int position, const FileCollection& other, int otherPosition) {
    CheckPosition(position);
    other.CheckPosition(otherPosition);
    // Both positions have been checked by now, so a bad one changes nothing. The paths of the
    // record stay as they are.
    Slot& slot = m_slots[size_t(position - 1)];
    const Slot& from = other.m_slots[size_t(otherPosition - 1)];
    slot.Identity = from.Identity;
    slot.MayBeMerged = from.MayBeMerged;
}

void FileCollection::Erase(size_t index) {
    // Taken as a copy because the erase below destroys the element, while the node pointer is
    // still needed afterwards.
    const Slot slot = m_slots[index];
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(index));
    if (!slot.IsNode())
        return;
    Node* node = slot.TheNode();
    // A record under no key may bear the key of a keyed one: only its own entry goes.
    if (const auto key = m_byKey.find(node->Key); key != m_byKey.end() && key.value() == node)
        m_byKey.erase(key);
    delete node;
}

void FileCollection::Remove(int position) {
    CheckPosition(position);
    Erase(size_t(position - 1));
}

void FileCollection::Remove(const QString& key) {
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.cend())
        throw NumberedFailure(FailureNumber::InvalidCall);
    // The slot is matched by node address, not by path: a record from Append may name the same
    // current path and must stay. IsNode is tested first because Where holds an address only in a
    // node's slot.
    const quintptr where = reinterpret_cast<quintptr>(it.value());
    for (size_t index = 0; index < m_slots.size(); ++index) {
        const Slot& slot = m_slots[index];
        if (slot.IsNode() && slot.Ref.Where == where) {
            Erase(index);
            return;
        }
    }
}
