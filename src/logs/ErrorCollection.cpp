// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/ErrorCollection.h"
#include "platform/Failure.h"

#include <algorithm>

// Keeps the records in a vector in the order of adding, with a hash beside it that leads from each
// non-empty key to the same shared record. Add checks the key before it touches either, so a
// refused call changes nothing. Both Remove forms find the entry in the vector and leave the rest
// to Erase, which keeps the two in step.
OriginalErrorPtr ErrorCollection::Add(const QString& OriginalFileName,
                                      const QString& CurrentFileName, qint16 ErrorNumber,
                                      const QString& ErrorDesc, const QString& sKey) {
    if (!sKey.isEmpty() && m_byKey.contains(sKey))
        throw NumberedFailure(FailureNumber::InvalidCall);
    auto record = std::make_shared<OriginalError>();
    record->OriginalFileName = OriginalFileName;
    record->CurrentFileName = CurrentFileName;
    record->ErrorNumber = ErrorNumber;
    record->ErrorDesc = ErrorDesc;
    m_records.push_back(Entry{sKey, record});
    if (!sKey.isEmpty())
        m_byKey.insert(sKey, record);
    return record;
}

OriginalErrorPtr ErrorCollection::Item(int position) const {
    if (position < 1 || position > Count())
        throw NumberedFailure(FailureNumber::InvalidCall);
    return m_records[size_t(position - 1)].Record;
}

OriginalErrorPtr ErrorCollection::Item(const QString& key) const {
    const auto it = m_byKey.constFind(key);
    // Add never enters an empty key in the hash, so records added without one can be reached by
    // position alone.
    if (key.isEmpty() || it == m_byKey.cend())
        throw NumberedFailure(FailureNumber::InvalidCall);
    return it.value();
}

void ErrorCollection::Erase(std::vector<Entry>::iterator it) {
    // The key is taken out of the hash first, while the iterator still points at this entry;
    // erasing from the vector moves later entries into its place.
    if (!it->Key.isEmpty())
        m_byKey.remove(it->Key);
    m_records.erase(it);
}

void ErrorCollection::Remove(int position) {
    if (position < 1 || position > Count())
        throw NumberedFailure(FailureNumber::InvalidCall);
    Erase(m_records.begin() + (position - 1));
}

void ErrorCollection::Remove(const QString& key) {
    // The hash gives the record but not its place, so the vector is searched. An empty key matches
    // nothing, or the first record without a key would be removed.
    const auto it = std::find_if(m_records.begin(), m_records.end(), [&](const Entry& entry) {
        return !key.isEmpty() && entry.Key == key;
    });
    if (it == m_records.end())
        throw NumberedFailure(FailureNumber::InvalidCall);
    Erase(it);
}
