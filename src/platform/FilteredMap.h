// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A text to look up a map's key with, its units borrowed rather than shared: good while text
// is.
inline QString Borrowed(QStringView text) {
    return QString::fromRawData(text.data(), text.size());
}

// A hash map for the walk's look-ups in large trees, where each one that reaches memory not in
// the cache costs more than all the rest of it:
// - the keys are kept with their hash (Hash), worked out once a look-up, which a probe compares
//   before it reads a key's text;
// - the entries lie in QHash's open table, so that a look-up reads the table's one-byte bucket
//   offsets and then the one entry it wants, where an unordered_map reads its bucket, the node
//   before the bucket's first and each node in the bucket;
// - once the map holds more keys than the caches take in, a table of bits, one per hash value
//   folded to its size, stands beside it: a bit is set for every key put in and cleared only
//   when the table is made anew, so a clear bit says no key of that hash is held without
//   touching the map. The walk asks about many keys not kept (every folder entered under a new
//   name, the paths below every folder renamed). The table grows with the map to stay 16 bits a
//   key at least, which leaves at most one look-up of a missing key in sixteen to the map.
//
// Values are reached through pointers, good until the next key is put in or taken out.
template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<Key>>
class FilteredMap {
    struct Stored {
        Key Of;
        size_t Code;
        bool operator==(const Stored& o) const { return Code == o.Code && Equal{}(Of, o.Of); }
        friend size_t qHash(const Stored& key, size_t) { return key.Code; }
    };

    // A key to look up with, not kept: a text's units are borrowed rather than shared.
    static QString LookUpKey(const QString& key) { return ::Borrowed(key); }
    template <typename K> static const K& LookUpKey(const K& key) { return key; }

public:
    // Below this many keys the map stays in the caches and its own misses are cheap.
    static constexpr qsizetype kBitsFrom = 4096;

    bool empty() const { return m_map.isEmpty(); }
    qsizetype size() const { return m_map.size(); }

    // The value kept under key, or null.
    Value* find(const Key& key) {
        const size_t code = Hash{}(key);
        if (!MayHold(code))
            return nullptr;
        const auto it = m_map.find(Stored{LookUpKey(key), code});
        return it != m_map.end() ? &it.value() : nullptr;
    }

    // The value kept under key, a new one where there was none, and whether it is new.
    std::pair<Value*, bool> try_emplace(const Key& key) {
        const size_t code = Hash{}(key);
        const qsizetype before = m_map.size();
        Value* const value = &m_map[Stored{key, code}];
        const bool added = m_map.size() != before;
        if (added)
            Added(code);
        return {value, added};
    }

    void erase(const Key& key) { m_map.remove(Stored{LookUpKey(key), Hash{}(key)}); }

    template <typename F> void ForEachValue(F f) {
        for (auto it = m_map.begin(); it != m_map.end(); ++it)
            f(it.value());
    }

    // Empties the map and gives back its room and the bits'.
    void Reset() {
        m_map = {};
        std::vector<quint64>().swap(m_bits);
        m_mask = 0;
    }

private:
    bool MayHold(size_t code) const {
        return m_bits.empty() || (m_bits[(code >> 6) & m_mask] & (quint64(1) << (code & 63)));
    }

    void Added(size_t code) {
        if (m_bits.empty() ? m_map.size() >= kBitsFrom
                           : size_t(m_map.size()) * 16 > m_bits.size() * 64)
            Rebuild();
        else if (!m_bits.empty())
            m_bits[(code >> 6) & m_mask] |= quint64(1) << (code & 63);
    }

    // Bits for every key held, 32 a key, in words of 64.
    void Rebuild() {
        size_t words = 1;
        while (words * 64 < size_t(m_map.size()) * 32)
            words *= 2;
        m_bits.assign(words, 0);
        m_mask = words - 1;
        for (auto it = m_map.keyBegin(); it != m_map.keyEnd(); ++it)
            m_bits[(it->Code >> 6) & m_mask] |= quint64(1) << (it->Code & 63);
    }

    QHash<Stored, Value> m_map;
    std::vector<quint64> m_bits;
    size_t m_mask = 0;
};
