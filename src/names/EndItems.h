#pragma once

#include "names/EndItem.h"

#include <stdexcept>
#include <utility>
#include <vector>

// An ordered list of end items, indexed from 0. Item() hands out the stored item itself.
class EndItems {
public:
    const std::vector<EndItem>& List() const { return m_list; }
    int Count() const { return static_cast<int>(m_list.size()); }

    // Throws std::out_of_range for an index outside 0..Count()-1.
    EndItem& Item(int index) { return m_list.at(CheckedIndex(index)); }
    const EndItem& Item(int index) const { return m_list.at(CheckedIndex(index)); }
    void SetItem(int index, EndItem item) { m_list.at(CheckedIndex(index)) = std::move(item); }

    // A name holds a few items at most; room for them is made once, at the first.
    void Add(EndItem item) {
        if (m_list.capacity() == 0)
            m_list.reserve(4);
        m_list.push_back(std::move(item));
    }

    // No item is left; the room made for them is kept for the next name's.
    void Clear() { m_list.clear(); }

    auto begin() { return m_list.begin(); }
    auto end() { return m_list.end(); }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

private:
    size_t CheckedIndex(int index) const {
        if (index < 0 || index >= Count())
            throw std::out_of_range("end item index out of range");
        return static_cast<size_t>(index);
    }

    std::vector<EndItem> m_list;
};

// The text without the spans of items[from] onwards, each item's Start and Length counting in
// that text and the items in ascending order of Start without overlapping. The text is cut in
// its own buffer when nothing else shares it.
QString CutOutItems(QString text, const EndItems& items, int from);
