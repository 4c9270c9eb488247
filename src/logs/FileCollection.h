// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/OriginalFile.h"
#include "logs/PackedPaths.h"
#include "platform/FileSystem.h"

#include <QHash>
#include <QString>

#include <deque>
#include <iterator>
#include <memory>

using OriginalFilePtr = std::shared_ptr<OriginalFile>;

// The rename records in the order they were added. A record added with Add stands under a
// unique key: the CurrentFileName it had when it was added (changing that field later does
// not change the key); one added with Append stands under none, so that two records may name
// one current path (an entry renamed away from a path that another entry takes later).
// Positions count from 1. Keys are compared exactly, as Linux file systems compare names.
//
// A run records every rename it makes, so a record added with Append is kept packed (see
// PackedPaths: 16 bytes besides its two names as bytes) until it is asked for as a record of
// its own, by Item or through NewEnum: it then becomes one (an OriginalFile behind a
// shared_ptr, as every record added with Add is), and stays one, so that changing it changes
// the list. ValueAt, PathsAt and Values read records and leave them packed.
// Looking a key up, adding at the end, reading a position and stepping through the positions
// cost O(1); removing a record costs O(Count).
class FileCollection {
public:
    FileCollection() = default;
    FileCollection(const FileCollection&) = delete;
    FileCollection& operator=(const FileCollection&) = delete;
    // Moving hands the records over and leaves the source empty.
    FileCollection(FileCollection&& other) noexcept;
    FileCollection& operator=(FileCollection&& other) noexcept;
    ~FileCollection();

    // Adds a copy of value under the key value.CurrentFileName and answers the copy; value
    // itself never enters the list. Throws Failure 5 when the key is in the list already.
    OriginalFilePtr Add(const OriginalFile& value);
    // Adds a copy of value at the end, under no key.
    void Append(const OriginalFile& value);
    // Append for the record {original, current}.
    void Append(const QString& original, const QString& current);
    // Append for two paths of ASCII bytes alone, packed without being made text first.
    void AppendAscii(QLatin1StringView original, QLatin1StringView current);

    // The record itself (changing it changes the list); null for a position outside 1..Count.
    OriginalFilePtr Item(int position) const;
    // The record under key; for a key that is not there a new, empty record that is not in
    // the list, whose empty OriginalFileName tells the caller that nothing was found.
    OriginalFilePtr Item(const QString& key) const;
    bool Contains(const QString& key) const { return m_byKey.contains(key); }
    // The record under key, null when there is none: Item without its stand-in record.
    OriginalFilePtr Find(const QString& key) const;

    int Count() const { return static_cast<int>(m_slots.size()); }

    // A copy of the record at position. Throws Failure 5 for a position outside 1..Count.
    OriginalFile ValueAt(int position) const;
    // The two paths of the record at position written into original and current, reusing
    // their room: reading every record so makes no text per record. Throws Failure 5 for a
    // position outside 1..Count.
    void PathsAt(int position, QString& original, QString& current) const;
    // The record at position as the bytes it is packed in (PackedPaths::BytesOf), for writing
    // it without making its paths as text; nothing for a record of its own. Throws Failure 5
    // for a position outside 1..Count.
    std::optional<PackedPaths::Bytes> PackedAt(int position) const;
    // PackedPaths::FolderBytesOf of a folder that a packed record names, or one above it.
    PackedPaths::FolderBytes FolderBytesOf(quint32 folder) const {
        return m_packed.FolderBytesOf(folder);
    }

    // The identity of the entry a record names at its current path, when the run that made the
    // record knew it (unknown otherwise); kept with the record wherever it moves in the list.
    // Throw Failure 5 for a position outside 1..Count.
    EntryIdentity IdentityAt(int position) const;
    void SetIdentity(int position, const EntryIdentity& identity);
    // Whether a record may stand for several renames merged into one, as an earlier version
    // wrote them (read from a restore file without the identities beside it); a record added
    // here stands for one rename as made. Kept with the record as its identity is.
    bool MayBeMergedAt(int position) const;
    void SetMayBeMerged(int position, bool merged);
    // The identity and the merged mark of other's record at otherPosition given to the record
    // at position, for a record copied from one list to another.
    void CopyFactsFrom(int position, const FileCollection& other, int otherPosition);

    // Throws Failure 5 for a position or key that is not in the list.
    void Remove(int position);
    void Remove(const QString& key);

    // The records in list order, each as the record itself (see Item).
    class Records {
    public:
        class iterator {
        public:
            using iterator_category = std::bidirectional_iterator_tag;
            using value_type = OriginalFile;
            using difference_type = std::ptrdiff_t;
            using pointer = OriginalFile*;
            using reference = OriginalFile&;

            iterator() = default;
            iterator(const FileCollection* files, size_t index) : m_files(files), m_index(index) {}
            OriginalFile& operator*() const { return *m_files->NodeAt(m_index).Record; }
            OriginalFile* operator->() const { return m_files->NodeAt(m_index).Record.get(); }
            iterator& operator++() {
                ++m_index;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++m_index;
                return was;
            }
            iterator& operator--() {
                --m_index;
                return *this;
            }
            iterator operator--(int) {
                iterator was = *this;
                --m_index;
                return was;
            }
            bool operator==(const iterator& other) const { return m_index == other.m_index; }

        private:
            const FileCollection* m_files = nullptr;
            size_t m_index = 0;
        };

        explicit Records(const FileCollection& files) : m_files(&files) {}
        iterator begin() const { return iterator(m_files, 0); }
        iterator end() const { return iterator(m_files, m_files->m_slots.size()); }

    private:
        const FileCollection* m_files;
    };

    // The records in list order, each as a copy: reading them so leaves them packed.
    class Copies {
    public:
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = OriginalFile;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = OriginalFile;

            iterator() = default;
            iterator(const FileCollection* files, int position)
                : m_files(files), m_position(position) {}
            OriginalFile operator*() const { return m_files->ValueAt(m_position); }
            iterator& operator++() {
                ++m_position;
                return *this;
            }
            iterator operator++(int) {
                iterator was = *this;
                ++m_position;
                return was;
            }
            bool operator==(const iterator& other) const { return m_position == other.m_position; }

        private:
            const FileCollection* m_files = nullptr;
            int m_position = 1;
        };

        explicit Copies(const FileCollection& files) : m_files(&files) {}
        iterator begin() const { return iterator(m_files, 1); }
        iterator end() const { return iterator(m_files, m_files->Count() + 1); }

    private:
        const FileCollection* m_files;
    };

    Records NewEnum() const { return Records(*this); }
    Copies Values() const { return Copies(*this); }

private:
    struct Node {
        // Empty for a record added under no key.
        QString Key;
        OriginalFilePtr Record;
    };
    // A packed record, or (Ref.Folder == PackedPaths::NoFolder) one of its own, whose Node
    // Ref.Where points to.
    struct Slot {
        PackedPaths::Ref Ref;
        EntryIdentity Identity;
        bool MayBeMerged;
        bool IsNode() const { return Ref.Folder == PackedPaths::NoFolder; }
        Node* TheNode() const { return reinterpret_cast<Node*>(Ref.Where); }
    };
    static Slot SlotOf(Node* node);
    void CheckPosition(int position) const;
    // The node of the slot at index, made from its packed form first where it has none.
    Node& NodeAt(size_t index) const;
    void Erase(size_t index);
    void Release();

    // A packed record becomes one of its own when it is read as a record (Item, NewEnum).
    mutable std::deque<Slot> m_slots;
    PackedPaths m_packed;
    QHash<QString, Node*> m_byKey;
};
