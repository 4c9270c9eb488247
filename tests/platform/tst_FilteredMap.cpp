// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilteredMap.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace {

struct TextHash {
    size_t operator()(const QString& text) const { return qHash(text, size_t(1)); }
};

// Hashes that share their low bits, so that the bits' table folds many keys onto one bit.
struct CrowdedHash {
    size_t operator()(int key) const { return size_t(key) << 20; }
};

using PathMap = FilteredMap<QString, int, TextHash>;

QString KeyOf(int n) {
    return QStringLiteral("/tree/folder %1/").arg(n);
}

// The map answers as a plain map would at every size it passes through: below the size the
// bits start at, as they start, while they grow, after keys are erased (their bits stay) and
// after a reset (the bits go with the keys).
TEST(FilteredMapTest, FindsWhatItHoldsAndNothingElseAtEverySize) {
    PathMap map;
    std::set<int> held;
    const auto check = [&](int upTo) {
        for (int n = 0; n < upTo; ++n) {
            const int* value = map.find(KeyOf(n));
            ASSERT_EQ(value != nullptr, held.count(n) == 1) << n;
            if (value) {
                EXPECT_EQ(*value, n);
            }
        }
    };
    const int most = int(PathMap::kBitsFrom) * 5;
    for (int n = 0; n < most; n += 2) {
        const auto [value, added] = map.try_emplace(KeyOf(n));
        ASSERT_TRUE(added);
        *value = n;
        held.insert(n);
        // Around each size at which the bits are made or grow: every key, held or not.
        const qsizetype size = qsizetype(held.size());
        if (size == PathMap::kBitsFrom - 1 || size == PathMap::kBitsFrom ||
            size == PathMap::kBitsFrom * 2 + 1)
            check(most);
    }
    EXPECT_FALSE(map.try_emplace(KeyOf(0)).second);
    EXPECT_EQ(size_t(map.size()), held.size());
    check(most);

    for (int n = 0; n < most; n += 6) {
        map.erase(KeyOf(n));
        held.erase(n);
    }
    check(most);

    *map.try_emplace(KeyOf(1)).first = 1;
    held.insert(1);
    check(most);

    map.Reset();
    held.clear();
    EXPECT_TRUE(map.empty());
    check(most);
    *map.try_emplace(KeyOf(3)).first = 3;
    held.insert(3);
    check(most);
}

// Keys whose hashes all fall on one bit are still told apart by the map itself.
TEST(FilteredMapTest, KeysSharingABitAreToldApartByTheMap) {
    FilteredMap<int, int, CrowdedHash> map;
    const int count = int(FilteredMap<int, int, CrowdedHash>::kBitsFrom) + 10;
    for (int n = 0; n < count; ++n)
        *map.try_emplace(n * 2).first = n;
    for (int n = 0; n < count * 2; ++n) {
        const int* value = map.find(n);
        ASSERT_EQ(value != nullptr, n % 2 == 0) << n;
        if (value) {
            EXPECT_EQ(*value, n / 2);
        }
    }
}

} // namespace
