// SPDX-License-Identifier: GPL-3.0-or-later
// FirstCurrentPathTakenTwice, the check that a restore file never puts two entries under one
// path at once: a table of the cases that decide a verdict, and random record lists (as text
// and packed in a FileCollection) judged against the rule as an ordered map of taken paths
// states it.

#include "logs/CurrentPaths.h"
#include "logs/FileCollection.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using namespace Qt::StringLiterals;

using Lines = std::optional<std::pair<qsizetype, qsizetype>>;

// The rule, replayed with the taken paths in order: a rename frees its earlier path and, as a
// range of the map, every path that starts with it and "/".
Lines ByOrderedMap(const std::vector<OriginalFile>& records) {
    std::map<QString, qsizetype> takenBy;
    for (qsizetype i = qsizetype(records.size()) - 1; i >= 0; --i) {
        const OriginalFile& record = records[size_t(i)];
        takenBy.erase(record.OriginalFileName);
        takenBy.erase(takenBy.lower_bound(record.OriginalFileName + u'/'),
                      takenBy.lower_bound(record.OriginalFileName + u'0'));
        const auto [seen, added] = takenBy.emplace(record.CurrentFileName, i + 1);
        if (!added)
            return std::pair{seen->second, i + 1};
    }
    return std::nullopt;
}

// The records in a FileCollection, as a restore file is read: most of them packed as a folder
// and two names, the rest as whole paths.
FileCollection Packed(const std::vector<OriginalFile>& records) {
    FileCollection packed;
    for (const OriginalFile& record : records)
        packed.Append(record);
    return packed;
}

struct Case {
    const char* what;
    // Newest first, as in the file: { earlier, current }.
    std::vector<OriginalFile> records;
    Lines lines;
};

TEST(CurrentPaths, DecidesAsTheRuleSays) {
    const Case cases[] = {
        {"no records", {}, std::nullopt},
        {"two paths", {{u"/a"_s, u"/b"_s}, {u"/c"_s, u"/d"_s}}, std::nullopt},
        {"one path taken twice", {{u"/c"_s, u"/b"_s}, {u"/a"_s, u"/b"_s}}, std::pair{2, 1}},
        {"the entry renamed away in between",
         {{u"/c"_s, u"/b"_s}, {u"/b"_s, u"/x"_s}, {u"/a"_s, u"/b"_s}},
         std::nullopt},
        {"a folder above renamed away in between",
         {{u"/c"_s, u"/d/b"_s}, {u"/d"_s, u"/e"_s}, {u"/a"_s, u"/d/b"_s}},
         std::nullopt},
        {"a folder renamed away before the path was taken",
         {{u"/c"_s, u"/d/b"_s}, {u"/a"_s, u"/d/b"_s}, {u"/d"_s, u"/e"_s}},
         std::pair{2, 1}},
        {"a name that only starts like the folder",
         {{u"/c"_s, u"/dx/b"_s}, {u"/d"_s, u"/e"_s}, {u"/a"_s, u"/dx/b"_s}},
         std::pair{3, 1}},
        {"a path freed and taken by one record",
         {{u"/c"_s, u"/b"_s}, {u"/b"_s, u"/b"_s}, {u"/a"_s, u"/b"_s}},
         std::pair{2, 1}},
        {"an empty component below a folder",
         {{u"/c"_s, u"/d//b"_s}, {u"/d/"_s, u"/e"_s}, {u"/a"_s, u"/d//b"_s}},
         std::nullopt},
        {"the first pair met from the oldest on",
         {{u"/p"_s, u"/x"_s}, {u"/q"_s, u"/y"_s}, {u"/r"_s, u"/y"_s}, {u"/s"_s, u"/x"_s}},
         std::pair{3, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstCurrentPathTakenTwice(c.records), c.lines) << c.what;
        EXPECT_EQ(FirstCurrentPathTakenTwice(Packed(c.records)), c.lines) << c.what << ", packed";
        EXPECT_EQ(ByOrderedMap(c.records), c.lines) << c.what << " (the rule itself)";
    }
}

// Paths of a few short components, some empty, some a prefix of another, so that frees by a
// folder above, names that only start alike and paths taken twice all come up often.
QString RandomPath(std::mt19937& rng) {
    static const char16_t* const parts[] = {u"a", u"b", u"ab", u"a0", u"a.", u"", u"\u00e9"};
    std::uniform_int_distribution<int> part(0, int(std::size(parts)) - 1);
    std::uniform_int_distribution<int> depth(1, 4);
    QString path;
    for (int n = depth(rng); n > 0; --n)
        path += u'/' + QString::fromUtf16(parts[part(rng)]);
    return path;
}

TEST(CurrentPaths, RandomRecordListsGetTheRulesVerdict) {
    std::mt19937 rng(2126);
    std::uniform_int_distribution<int> length(0, 24);
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<OriginalFile> records(size_t(length(rng)));
        for (OriginalFile& record : records)
            record = OriginalFile{RandomPath(rng), RandomPath(rng)};
        const Lines expected = ByOrderedMap(records);
        refused += expected.has_value();
        ASSERT_EQ(FirstCurrentPathTakenTwice(records), expected) << "round " << round;
        ASSERT_EQ(FirstCurrentPathTakenTwice(Packed(records)), expected)
            << "round " << round << ", packed";
    }
    // Both verdicts came up often enough to mean something.
    EXPECT_GT(refused, 2000);
    EXPECT_LT(refused, 18000);
}

} // namespace
