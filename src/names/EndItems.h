// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "names/EndItem.h"

#include <algorithm>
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

    // The item of the given 1-based Start and Length whose Text is `text`. A block an item
    // cleared away left holds the text when there is one, so a list that is cleared and filled
    // again for name after name seldom gets a new block for an item.
    void Add(QStringView text, int start, int length) {
        EndItem item;
        if (m_spare.empty()) {
            item.Text = text.toString();
        } else {
            item.Text = std::move(m_spare.back());
            m_spare.pop_back();
            item.Text.resize(text.size());
            std::copy(text.begin(), text.end(), item.Text.data());
        }
        item.Start = start;
        item.Length = length;
        Add(std::move(item));
    }

    // No item is left; the room made for them, and their texts' blocks, are kept for the next
    // name's.
    void Clear() {
        for (EndItem& item : m_list) {
            if (!item.Text.isNull())
                m_spare.push_back(std::move(item.Text));
        }
        m_list.clear();
    }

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
    // Texts of cleared items, their blocks kept to be filled again.
    std::vector<QString> m_spare;
};

// The text without the spans of items[from] onwards, each item's Start and Length counting in
// that text and the items in ascending order of Start without overlapping. The text is cut in
// its own buffer when nothing else shares it.
QString CutOutItems(QString text, const EndItems& items, int from);
void CutOutItemsInPlace(QString& text, const EndItems& items, int from);
