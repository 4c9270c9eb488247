#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// An unordered map that answers most look-ups of keys it does not hold without touching the
// map. A miss in a large unordered_map reads the bucket, the node before the bucket's first and
// the nodes in the bucket, each somewhere else in memory: in a run over thousands of folders
// those are cache misses, and the walk asks about many keys not kept (every folder entered
// under a new name, the paths below every folder renamed). Once the map holds more keys than
// the caches take in, a table of bits, one per hash value folded to its size, is kept beside it:
// a bit is set for every key put in and cleared only when the table is made anew, so a clear bit
// says no key of that hash is held. The table grows with the map to stay 16 bits a key at
// least, which leaves about one look-up of a missing key in sixteen to the map.
//
// Hash and Equal may take other types than Key (with is_transparent) for look-ups by a view;
// a look-up hashes the key once for both the bits and the map.
template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<>>
class FilteredMap {
    // A key with its hash worked out, handed to the map's transparent look-up.
    template <typename K> struct Hashed {
        const K& Of;
        size_t Code;
    };
    template <typename K> static const K& KeyOf(const K& key) { return key; }
    template <typename K> static const K& KeyOf(const Hashed<K>& key) { return key.Of; }

    struct MapHash : Hash {
        using is_transparent = void;
        using Hash::operator();
        template <typename K> size_t operator()(const Hashed<K>& key) const { return key.Code; }
    };
    struct MapEqual : Equal {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return Equal::operator()(KeyOf(a), KeyOf(b));
        }
    };
    using Map = std::unordered_map<Key, Value, MapHash, MapEqual>;

public:
    using iterator = typename Map::iterator;
    // Below this many keys the map stays in the caches and its own misses are cheap.
    static constexpr size_t kBitsFrom = 4096;

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    bool empty() const { return m_map.empty(); }
    size_t size() const { return m_map.size(); }

    template <typename K> iterator find(const K& key) {
        const size_t code = Hash{}(key);
        if (!m_bits.empty() && !(m_bits[(code >> 6) & m_mask] & (quint64(1) << (code & 63))))
            return m_map.end();
        return m_map.find(Hashed<K>{key, code});
    }

    template <typename K> std::pair<iterator, bool> try_emplace(K&& key) {
        auto result = m_map.try_emplace(std::forward<K>(key));
        if (result.second)
            Added(Hash{}(result.first->first));
        return result;
    }

    // The value of key, a new one where there was none.
    Value& operator[](const Key& key) { return try_emplace(key).first->second; }

    iterator erase(iterator it) { return m_map.erase(it); }

    // Empties the map and gives back its room and the bits'.
    void Reset() {
        Map().swap(m_map);
        std::vector<quint64>().swap(m_bits);
        m_mask = 0;
    }

private:
    void Added(size_t code) {
        if (m_bits.empty() ? m_map.size() >= kBitsFrom : m_map.size() * 16 > m_bits.size() * 64)
            Rebuild();
        else if (!m_bits.empty())
            m_bits[(code >> 6) & m_mask] |= quint64(1) << (code & 63);
    }

    // Bits for every key held, 32 a key, in words of 64.
    void Rebuild() {
        size_t words = 1;
        while (words * 64 < m_map.size() * 32)
            words *= 2;
        m_bits.assign(words, 0);
        m_mask = words - 1;
        for (const auto& entry : m_map) {
            const size_t code = Hash{}(entry.first);
            m_bits[(code >> 6) & m_mask] |= quint64(1) << (code & 63);
        }
    }

    Map m_map;
    std::vector<quint64> m_bits;
    size_t m_mask = 0;
};
