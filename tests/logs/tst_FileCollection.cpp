#include "logs/FileCollection.h"
#include "platform/Failure.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

OriginalFile Record(const QString& original, const QString& current) {
    return OriginalFile{original, current};
}

QStringList CurrentNames(const FileCollection& files) {
    QStringList names;
    for (const OriginalFile& record : files.NewEnum())
        names.append(record.CurrentFileName);
    return names;
}

TEST(FileCollectionTest, AddStoresACopyUnderItsCurrentName) {
    FileCollection files;
    OriginalFile value = Record(u"/a"_s, u"/b"_s);
    const OriginalFilePtr added = files.Add(value);
    value.CurrentFileName = u"/changed"_s;
    EXPECT_EQ(added->CurrentFileName, u"/b"_s);
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Item(u"/b"_s), added);
    EXPECT_EQ(files.Item(1), added);

    // The key stays what the current name was when the record was added.
    added->CurrentFileName = u"/c"_s;
    EXPECT_EQ(files.Item(u"/b"_s)->CurrentFileName, u"/c"_s);
    EXPECT_EQ(files.Item(u"/c"_s)->OriginalFileName, QString());
}

TEST(FileCollectionTest, ADuplicateKeyIsRefusedAndNothingIsAdded) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    EXPECT_EQ(FailureNumberOf([&] { files.Add(Record(u"/x"_s, u"/b"_s)); }), 5);
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Item(u"/b"_s)->OriginalFileName, u"/a"_s);
}

// A refused key must leave nothing behind, in the positions and the order as in the keys.
TEST(FileCollectionTest, ARefusedKeyLeavesOrderAndPositionsAsTheyWere) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    files.Add(Record(u"/c"_s, u"/d"_s));
    EXPECT_EQ(FailureNumberOf([&] { files.Add(Record(u"/x"_s, u"/b"_s)); }), 5);
    files.Add(Record(u"/e"_s, u"/f"_s));
    QStringList order;
    for (const OriginalFile& record : files.NewEnum())
        order.append(record.CurrentFileName);
    EXPECT_EQ(order, (QStringList{u"/b"_s, u"/d"_s, u"/f"_s}));
    EXPECT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Item(3)->OriginalFileName, u"/e"_s);
    EXPECT_EQ(files.Find(u"/d"_s), files.Item(2));
    EXPECT_EQ(files.Find(u"/x"_s), nullptr);
    EXPECT_EQ(files.Count(), 3) << "finding adds nothing";
}

TEST(FileCollectionTest, KeysAreComparedExactly) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/Song.mp3"_s));
    files.Add(Record(u"/b"_s, u"/song.mp3"_s));
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(files.Item(u"/SONG.MP3"_s)->OriginalFileName, QString());
}

TEST(FileCollectionTest, AMissingKeyGivesAnEmptyRecordOutsideTheList) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    const OriginalFilePtr missing = files.Item(u"/none"_s);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->OriginalFileName, QString());
    EXPECT_EQ(missing->CurrentFileName, QString());
    missing->OriginalFileName = u"/set"_s;
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Item(u"/none"_s)->OriginalFileName, QString());
}

TEST(FileCollectionTest, PositionsOutsideTheListGiveNoRecordAndCannotBeRemoved) {
    FileCollection files;
    EXPECT_EQ(files.Item(1), nullptr);
    files.Add(Record(u"/a"_s, u"/b"_s));
    EXPECT_EQ(files.Item(0), nullptr);
    EXPECT_EQ(files.Item(2), nullptr);
    EXPECT_EQ(files.Item(-1), nullptr);
    EXPECT_EQ(FailureNumberOf([&] { files.Remove(0); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { files.Remove(2); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { files.Remove(u"/none"_s); }), 5);
    EXPECT_EQ(files.Count(), 1);
}

TEST(FileCollectionTest, RemovingMovesTheRecordsBehindUp) {
    FileCollection files;
    for (const QString& name : {u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s})
        files.Add(Record(name + u"o"_s, name));
    files.Remove(u"/2"_s);
    EXPECT_EQ(CurrentNames(files), (QStringList{u"/1"_s, u"/3"_s, u"/4"_s}));
    EXPECT_EQ(files.Item(2)->CurrentFileName, u"/3"_s);
    files.Remove(1);
    EXPECT_EQ(CurrentNames(files), (QStringList{u"/3"_s, u"/4"_s}));
    EXPECT_EQ(files.Item(u"/1"_s)->OriginalFileName, QString());
    // A removed key is free again.
    files.Add(Record(u"/new"_s, u"/1"_s));
    EXPECT_EQ(CurrentNames(files), (QStringList{u"/3"_s, u"/4"_s, u"/1"_s}));
}

TEST(FileCollectionTest, MovingLeavesTheSourceEmptyAndUsable) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    files.Item(1);
    FileCollection moved = std::move(files);
    EXPECT_EQ(moved.Count(), 1);
    EXPECT_EQ(moved.Item(1)->CurrentFileName, u"/b"_s);
    EXPECT_EQ(files.Count(), 0); // NOLINT(bugprone-use-after-move)
    files.Add(Record(u"/c"_s, u"/d"_s));
    EXPECT_EQ(files.Item(1)->CurrentFileName, u"/d"_s);
}

// Positions, keys and order against a plain vector, under random adds, removals and
// lookups walked forwards, backwards and at random.
TEST(FileCollectionTest, BehavesLikeAnOrderedListUnderRandomOperations) {
    std::mt19937 rng(17);
    FileCollection files;
    std::vector<QString> model;
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 5)(rng);
        const int count = int(model.size());
        if (op <= 1 || count == 0) {
            const QString key = u"/k"_s + QString::number(next++);
            files.Add(Record(key + u"o"_s, key));
            model.push_back(key);
        } else if (op == 2) {
            const int position = std::uniform_int_distribution<int>(1, count)(rng);
            if (std::uniform_int_distribution<int>(0, 1)(rng))
                files.Remove(position);
            else
                files.Remove(model[size_t(position - 1)]);
            model.erase(model.begin() + position - 1);
        } else if (op == 3) {
            for (int position = 1; position <= count; ++position)
                ASSERT_EQ(files.Item(position)->CurrentFileName, model[size_t(position - 1)]);
        } else if (op == 4) {
            for (int position = count; position >= 1; --position)
                ASSERT_EQ(files.Item(position)->CurrentFileName, model[size_t(position - 1)]);
        } else {
            const int position = std::uniform_int_distribution<int>(1, count)(rng);
            ASSERT_EQ(files.Item(position)->CurrentFileName, model[size_t(position - 1)]);
            ASSERT_EQ(files.Item(model[size_t(position - 1)]), files.Item(position));
        }
        ASSERT_EQ(files.Count(), int(model.size()));
    }
}

} // namespace
