// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/FileCollection.h"
#include "platform/NameCodec.h"
#include "platform/Failure.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Tests FileCollection, an ordered list of records that each pair an earlier path with a current
// one. Add files a record under its current path as key and refuses a repeated key, while Append
// takes records whose current paths may repeat. The first tests fix single rules for keys,
// positions, removal and moving. The two random tests then apply each change to the collection and
// to a plain vector and compare them as they go, with fixed seeds so that a failing sequence comes
// up again.
OriginalFile Record(const QString& original, const QString& current) {
    return OriginalFile{original, current};
}

// Reads by enumeration only, so the order is checked apart from the lookups by position and key.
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
    // The caller's record was changed after Add, and the stored one must not follow. The returned
    // pointer, in contrast, is the stored record itself, the same that both lookups below give.
    EXPECT_EQ(added->CurrentFileName, u"/b"_s);
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Item(u"/b"_s), added);
    EXPECT_EQ(files.Item(1), added);

    // The key stays what the current name was when the record was added.
    added->CurrentFileName = u"/c"_s;
    EXPECT_EQ(files.Item(u"/b"_s)->CurrentFileName, u"/c"_s);
    // The new name never became a key, so this lookup misses and gives an empty record.
    EXPECT_EQ(files.Item(u"/c"_s)->OriginalFileName, QString());
}

TEST(FileCollectionTest, ADuplicateKeyIsRefusedAndNothingIsAdded) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    // The earlier paths differ; the shared current path "/b" is what clashes.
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
    // An add after the refusal shows leftovers: "/f" must come third, where a trace of the refused
    // record would push it to position 4.
    files.Add(Record(u"/e"_s, u"/f"_s));
    QStringList order;
    for (const OriginalFile& record : files.NewEnum())
        order.append(record.CurrentFileName);
    EXPECT_EQ(order, (QStringList{u"/b"_s, u"/d"_s, u"/f"_s}));
    EXPECT_EQ(files.Count(), 3);
    EXPECT_EQ(files.Item(3)->OriginalFileName, u"/e"_s);
    EXPECT_EQ(files.Find(u"/d"_s), files.Item(2));
    // Find answers an unknown key with null, where Item by key gives an empty record.
    EXPECT_EQ(files.Find(u"/x"_s), nullptr);
    EXPECT_EQ(files.Count(), 3) << "finding adds nothing";
}

TEST(FileCollectionTest, KeysAreComparedExactly) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/Song.mp3"_s));
    // Linux file names that differ only in case are different files, so both must find a place.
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
    // Writing to the record of a miss must reach neither the list nor the next miss, which is
    // empty again.
    missing->OriginalFileName = u"/set"_s;
    EXPECT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Item(u"/none"_s)->OriginalFileName, QString());
}

TEST(FileCollectionTest, PositionsOutsideTheListGiveNoRecordAndCannotBeRemoved) {
    FileCollection files;
    // A position outside the list gives null, unlike an unknown key. Removing is stricter: there
    // both raise failure 5.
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
    // "/3" has moved from position 3 to 2, so a position noted before a removal may afterwards
    // mean another record.
    EXPECT_EQ(files.Item(2)->CurrentFileName, u"/3"_s);
    files.Remove(1);
    EXPECT_EQ(CurrentNames(files), (QStringList{u"/3"_s, u"/4"_s}));
    EXPECT_EQ(files.Item(u"/1"_s)->OriginalFileName, QString());
    // A removed key is free again.
    files.Add(Record(u"/new"_s, u"/1"_s));
    // The key used again puts its record at the end, not in its former first place.
    EXPECT_EQ(CurrentNames(files), (QStringList{u"/3"_s, u"/4"_s, u"/1"_s}));
}

TEST(FileCollectionTest, MovingLeavesTheSourceEmptyAndUsable) {
    FileCollection files;
    files.Add(Record(u"/a"_s, u"/b"_s));
    // The result is not needed; the call makes sure the collection has been read by position
    // before it is moved.
    files.Item(1);
    FileCollection moved = std::move(files);
    EXPECT_EQ(moved.Count(), 1);
    EXPECT_EQ(moved.Item(1)->CurrentFileName, u"/b"_s);
    // The language promises little about a moved-from object in general; this class has to be
    // empty and ready for use, as the add below shows.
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
        // Two of the six values add and one removes, so the list grows by about one record in six
        // steps, to some 3300 at the end.
        const int op = std::uniform_int_distribution<int>(0, 5)(rng);
        const int count = int(model.size());
        if (op <= 1 || count == 0) {
            // The counter never goes back, so a key is new even after removals and Add has no
            // reason to refuse it.
            const QString key = u"/k"_s + QString::number(next++);
            files.Add(Record(key + u"o"_s, key));
            model.push_back(key);
        } else if (op == 2) {
            const int position = std::uniform_int_distribution<int>(1, count)(rng);
            // Half of the removals go by position and half by key; both must take out the same
            // record.
            if (std::uniform_int_distribution<int>(0, 1)(rng))
                files.Remove(position);
            else
                files.Remove(model[size_t(position - 1)]);
            // Erased only now, because the removal by key still reads the name from the model.
            // Positions count from 1 and the vector from 0, hence the - 1.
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
            // Key and position must lead to the same object, not merely to equal records.
            ASSERT_EQ(files.Item(model[size_t(position - 1)]), files.Item(position));
        }
        ASSERT_EQ(files.Count(), int(model.size()));
    }
}

// Names of every kind a path can bring, and texts no name on disk holds (a lone surrogate
// outside the escaped bytes, a NUL), all of which a record must give back unit for unit.
std::vector<QString> OddNames() {
    // Built from single units with an explicit length, so that a NUL does not end the text and a
    // surrogate can stand without its partner.
    const auto units = [](std::initializer_list<char16_t> list) {
        return QString(reinterpret_cast<const QChar*>(list.begin()), qsizetype(list.size()));
    };
    // Two of the names are as long as Linux allows, 255 bytes: 127 times U+00E9 at two bytes each
    // plus one "a", and 255 bytes of 0xFF, none of them valid UTF-8. The last one is empty.
    return {u"plain.mp3"_s,
            u"tab\there\r\n"_s,
            u"back\\slash"_s,
            u"caf\u00e9 \U0001F3B5 \U0001F600"_s,
            DecodeName("raw \xff\xfe\x80"),
            units({0xD83D, u'x'}),
            units({0xDE00}),
            units({u'a', 0x0000, u'b'}),
            QString(127, QChar(0xE9)) + u'a',
            DecodeName(QByteArray(255, '\xff')),
            QString()};
}

// A record as a rename of the run makes it (within one folder) or as a restore file may hold
// it (across folders, a path too long to pack).
OriginalFile OddRecord(std::mt19937& rng, int serial) {
    static const std::vector<QString> names = OddNames();
    static const QString folders[] = {u"/music/Artist/Album/"_s, u"/"_s,
                                      u"/odd\t"_s + DecodeName("\xfe") + u"/\U0001F600/"_s};
    // Works for the vector and the array alike. The distribution includes its upper bound, hence
    // the - 1.
    const auto pick = [&](auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)];
    };
    const QString folder = pick(folders);
    const QString number = QString::number(serial);
    // Serials 7, 507, 1007 and so on get a name of 70000 letters, the path too long to pack.
    if (serial % 500 == 7)
        return Record(folder + QString(70000, u'l') + number, folder + number);
    // Serials 3, 13, 23 and so on pick the earlier folder separately, so the record may cross
    // folders. The current path carries no number, so it can repeat among the records.
    if (serial % 10 == 3)
        return Record(pick(folders) + pick(names) + number, folder + pick(names));
    // The usual case stays within one folder. The number keeps the paths apart and stands behind
    // the odd name in one path and before it in the other, so odd text is met at either end.
    return Record(folder + pick(names) + number, folder + number + pick(names));
}

// Compares three ways of reading, Values, PathsAt and ValueAt, with the model. It returns void
// because a failing ASSERT leaves the function with a plain return.
void ExpectSameRecords(const FileCollection& files, const std::vector<OriginalFile>& model) {
    ASSERT_EQ(files.Count(), int(model.size()));
    // PathsAt fills strings that the caller keeps. This one starts with 400 characters and both
    // are reused for each record, so text left from before would show up as a difference.
    QString original = QString(400, u'?');
    QString current;
    int position = 0;
    for (const OriginalFile& record : files.Values()) {
        // The increment serves both counts: the vector is read at the old value, and the calls
        // below use the new one as a position from 1.
        const OriginalFile& expected = model[size_t(position++)];
        ASSERT_EQ(record.OriginalFileName, expected.OriginalFileName) << position;
        ASSERT_EQ(record.CurrentFileName, expected.CurrentFileName) << position;
        files.PathsAt(position, original, current);
        ASSERT_EQ(original, expected.OriginalFileName) << position;
        ASSERT_EQ(current, expected.CurrentFileName) << position;
        ASSERT_EQ(files.ValueAt(position).CurrentFileName, expected.CurrentFileName) << position;
    }
    // Catches an enumeration that ends too early, which the comparisons inside the loop cannot
    // see.
    ASSERT_EQ(position, int(model.size()));
}

// Records appended (kept packed until asked for as records) among keyed ones, against a plain
// vector: read in every way, changed the ways the callers change them (through NewEnum and
// through Item), removed by position and by key.
TEST(FileCollectionTest, AppendedRecordsBehaveLikeAVectorOfRecords) {
    std::mt19937 rng(21);
    FileCollection files;
    std::vector<OriginalFile> model;
    int serial = 0;
    for (int step = 0; step < 4000; ++step) {
        // Of the 50 values 25 append, 3 add with a key and 5 remove, so the list grows by 23
        // records in 50 steps, to about 1840 at the end.
        const int op = std::uniform_int_distribution<int>(0, 49)(rng);
        const int count = int(model.size());
        // A distribution from 1 to 0 is not allowed, so an empty list gets position 0. The first
        // branch then appends, and the 0 is never used.
        const int position = count == 0 ? 0 : std::uniform_int_distribution<int>(1, count)(rng);
        if (op <= 24 || count == 0) {
            model.push_back(OddRecord(rng, serial++));
            files.Append(model.back());
        } else if (op <= 27) {
            // The serial makes the key unique, so Add does not refuse it.
            model.push_back(Record(u"/keyed"_s, u"/k"_s + QString::number(serial++)));
            files.Add(model.back());
        } else if (op <= 32) {
            const QString key = model[size_t(position - 1)].CurrentFileName;
            const OriginalFilePtr keyed = files.Find(key);
            // The key may be used only if it still leads to this very record. An appended path can
            // occur twice, and a record renamed through Item no longer matches its key; such
            // records are removed by position.
            if (keyed && keyed == files.Item(position))
                files.Remove(key);
            else
                files.Remove(position);
            model.erase(model.begin() + position - 1);
        } else if (op <= 35) {
            // As MapRecordsOnto changes every record.
            auto it = files.NewEnum().begin();
            // Steps forward from the first record, so position 1 moves by 0. Only the record
            // reached is then changed.
            std::advance(it, position - 1);
            it->OriginalFileName = u"/mapped"_s + it->OriginalFileName;
            model[size_t(position - 1)].OriginalFileName.prepend(u"/mapped"_s);
        } else if (op <= 38) {
            const OriginalFilePtr record = files.Item(position);
            // The change goes through the pointer into the list. For a record with a key, the key
            // stays at the old name, the case the removal branch allows for.
            record->CurrentFileName += u"\t\U0001F600"_s;
            model[size_t(position - 1)].CurrentFileName += u"\t\U0001F600"_s;
            ASSERT_EQ(files.Item(position), record) << "the record itself, each time";
        } else if (op == 39) {
            // Every record becomes one of its own.
            int at = 0;
            for (const OriginalFile& record : files.NewEnum()) {
                ASSERT_EQ(record.OriginalFileName, model[size_t(at)].OriginalFileName);
                ASSERT_EQ(record.CurrentFileName, model[size_t(at++)].CurrentFileName);
            }
            // The enumeration must yield as many records as the model holds, not just matching
            // ones.
            ASSERT_EQ(at, count);
        } else if (op <= 41) {
            ExpectSameRecords(files, model);
        } else {
            // The most frequent read, 8 values in 50, so single records are often checked between
            // changes.
            const OriginalFile record = files.ValueAt(position);
            ASSERT_EQ(record.OriginalFileName, model[size_t(position - 1)].OriginalFileName);
            ASSERT_EQ(record.CurrentFileName, model[size_t(position - 1)].CurrentFileName);
        }
        ASSERT_EQ(files.Count(), int(model.size()));
    }
    ExpectSameRecords(files, model);
    // ValueAt fails outside the list, where Item by position gives null.
    EXPECT_EQ(FailureNumberOf([&] { files.ValueAt(0); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { files.ValueAt(files.Count() + 1); }), 5);

    // Moves a long list that has been through all the changes above, then checks that each record
    // arrived.
    FileCollection moved = std::move(files);
    ExpectSameRecords(moved, model);
    EXPECT_EQ(files.Count(), 0); // NOLINT(bugprone-use-after-move)
    files.Append(model.front());
    // The first record appended after the move is at position 1, so counting starts afresh.
    EXPECT_EQ(files.ValueAt(1).CurrentFileName, model.front().CurrentFileName);
}

} // namespace
