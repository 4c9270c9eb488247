// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iterator>

// The records of a collection in list order, each as the record itself rather than the
// collection's node that holds it: a plain bidirectional range, so that every compiler the
// project builds with (clang's fuzz build among them) takes it.
template <typename Nodes, typename Record> class RecordView {
public:
    class iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;

        iterator() = default;
        explicit iterator(typename Nodes::const_iterator at) : m_at(at) {}
        Record& operator*() const { return *m_at->Record; }
        Record* operator->() const { return m_at->Record.get(); }
        iterator& operator++() {
            ++m_at;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++m_at;
            return was;
        }
        iterator& operator--() {
            --m_at;
            return *this;
        }
        iterator operator--(int) {
            iterator was = *this;
            --m_at;
            return was;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        typename Nodes::const_iterator m_at;
    };

    explicit RecordView(const Nodes& nodes) : m_nodes(&nodes) {}
    iterator begin() const { return iterator(m_nodes->begin()); }
    iterator end() const { return iterator(m_nodes->end()); }

private:
    const Nodes* m_nodes;
};
