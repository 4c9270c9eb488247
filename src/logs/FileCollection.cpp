#include "logs/FileCollection.h"
#include "platform/Failure.h"

#include <cstdlib>
#include <new>

FileCollection::FileCollection(FileCollection&& other) noexcept
    : m_nodes(std::move(other.m_nodes)), m_byKey(std::move(other.m_byKey)),
      m_lastPosition(other.m_lastPosition), m_lastNode(other.m_lastNode) {
    other.m_nodes.clear();
    other.m_byKey.clear();
    other.m_lastPosition = 0;
}

FileCollection& FileCollection::operator=(FileCollection&& other) noexcept {
    if (this != &other) {
        m_nodes = std::move(other.m_nodes);
        m_byKey = std::move(other.m_byKey);
        m_lastPosition = other.m_lastPosition;
        m_lastNode = other.m_lastNode;
        other.m_nodes.clear();
        other.m_byKey.clear();
        other.m_lastPosition = 0;
    }
    return *this;
}

OriginalFilePtr FileCollection::Add(const OriginalFile& value) {
    auto copy = std::make_shared<OriginalFile>();
    copy->OriginalFileName = value.OriginalFileName;
    copy->CurrentFileName = value.CurrentFileName;
    m_nodes.push_back(Node{copy->CurrentFileName, copy});
    // One lookup both tells a key in the list already and makes the place for a new one.
    const qsizetype before = m_byKey.size();
    try {
        Nodes::iterator& slot = m_byKey[copy->CurrentFileName];
        if (m_byKey.size() == before) {
            m_nodes.pop_back();
            throw NumberedFailure(FailureNumber::InvalidCall);
        }
        slot = std::prev(m_nodes.end());
    } catch (const std::bad_alloc&) {
        m_nodes.pop_back();
        throw;
    }
    return copy;
}

OriginalFilePtr FileCollection::Append(const OriginalFile& value) {
    auto copy = std::make_shared<OriginalFile>(value);
    m_nodes.push_back(Node{QString(), copy});
    return copy;
}

FileCollection::Nodes::const_iterator FileCollection::At(int position) const {
    const Nodes& nodes = m_nodes;
    const int count = Count();
    // Start from whichever known place is nearest: the front, the back or the last lookup.
    int from = 1;
    auto it = nodes.cbegin();
    if (count - position < position - 1) {
        from = count;
        it = std::prev(nodes.cend());
    }
    if (m_lastPosition >= 1 && std::abs(position - m_lastPosition) < std::abs(position - from)) {
        from = m_lastPosition;
        it = m_lastNode;
    }
    for (; from < position; ++from)
        ++it;
    for (; from > position; --from)
        --it;
    m_lastPosition = position;
    m_lastNode = it;
    return it;
}

OriginalFilePtr FileCollection::Item(int position) const {
    if (position < 1 || position > Count())
        return nullptr;
    return At(position)->Record;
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

void FileCollection::Erase(Nodes::const_iterator it) {
    // Positions behind the removed record move up by one; the remembered lookup is dropped
    // rather than worked out again, since removals and walks by position do not mix here.
    m_lastPosition = 0;
    if (const auto key = m_byKey.find(it->Key); key != m_byKey.end() && key.value() == it)
        m_byKey.erase(key);
    m_nodes.erase(it);
}

void FileCollection::Remove(int position) {
    if (position < 1 || position > Count())
        throw NumberedFailure(FailureNumber::InvalidCall);
    Erase(At(position));
}

void FileCollection::Remove(const QString& key) {
    const auto it = m_byKey.find(key);
    if (it == m_byKey.end())
        throw NumberedFailure(FailureNumber::InvalidCall);
    Erase(it.value());
}
