// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logs/RecordView.h"
#include "logs/OriginalError.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

using OriginalErrorPtr = std::shared_ptr<OriginalError>;

// The failed restores in the order they were added, each under an optional unique key.
// Positions count from 1. Unlike FileCollection, nothing stands in for a missing record:
// a position or key that is not in the list is a failure.
class ErrorCollection {
public:
    // Adds a new record and answers it; under sKey unless sKey is "". Throws Failure 5, adding
    // nothing, when sKey is in the list already.
    OriginalErrorPtr Add(const QString& OriginalFileName, const QString& CurrentFileName,
                         qint16 ErrorNumber, const QString& ErrorDesc, const QString& sKey = {});

    // The record itself; throws Failure 5 for a position or key that is not in the list.
    OriginalErrorPtr Item(int position) const;
    OriginalErrorPtr Item(const QString& key) const;

    int Count() const { return static_cast<int>(m_records.size()); }

    // Throws Failure 5 for a position or key that is not in the list.
    void Remove(int position);
    void Remove(const QString& key);

    // The records in list order.
    auto NewEnum() const { return RecordView<std::vector<Entry>, OriginalError>(m_records); }

private:
    struct Entry {
        QString Key;
        OriginalErrorPtr Record;
    };

    void Erase(std::vector<Entry>::iterator it);

    std::vector<Entry> m_records;
    QHash<QString, OriginalErrorPtr> m_byKey;
};
