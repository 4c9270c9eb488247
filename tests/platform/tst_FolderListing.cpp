// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderListing.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using Kind = FolderListing::Kind;

QStringList AllNames(FolderListing& listing) {
    QStringList names;
    for (QString name = listing.Start(); !name.isEmpty(); name = listing.Next())
        names.append(name);
    return names;
}

TEST(FolderListingTest, SortsByUpperCasedNameThenExactName) {
    FolderListing listing;
    for (const char16_t* name : {u"b", u"a", u"A", u"_x", u"Z", u"\u00e9t\u00e9", u"\u00c9T\u00c9",
                                 u"z1", u"\xdcff", u"B"})
        listing.Insert(QStringView(name).toString(), Kind::File);
    // "_" (0x5F) sorts after "Z" (0x5A) once "z" is upper-cased; É after every ASCII letter.
    const QStringList expected{u"A"_s,
                               u"a"_s,
                               u"B"_s,
                               u"b"_s,
                               u"Z"_s,
                               u"z1"_s,
                               u"_x"_s,
                               u"\u00c9T\u00c9"_s,
                               u"\u00e9t\u00e9"_s,
                               QStringView(u"\xdcff").toString()};
    EXPECT_EQ(AllNames(listing), expected);
}

TEST(FolderListingTest, CursorGoesOnAfterTheLastNameGivenWhileEntriesChange) {
    FolderListing listing;
    for (const char16_t* name : {u"a", u"c", u"e", u"g"})
        listing.Insert(QStringView(name).toString(), Kind::File);
    ASSERT_EQ(listing.Start(), u"a"_s);
    ASSERT_EQ(listing.Next(), u"c"_s);
    // "c" renamed to "b": sorts before the cursor, so it is not given again.
    listing.Erase(u"c"_s);
    listing.Insert(u"b"_s, Kind::File);
    // "e", the next in line, goes away, and "d" and "f" come: both sort after "c".
    listing.Erase(u"e"_s);
    listing.Insert(u"f"_s, Kind::File);
    listing.Insert(u"d"_s, Kind::File);
    EXPECT_EQ(listing.Next(), u"d"_s);
    EXPECT_EQ(listing.Next(), u"f"_s);
    // "f", just given, renamed to "h": it comes once more.
    listing.Erase(u"f"_s);
    listing.Insert(u"h"_s, Kind::File);
    EXPECT_EQ(listing.Next(), u"g"_s);
    EXPECT_EQ(listing.Next(), u"h"_s);
    EXPECT_EQ(listing.Next(), QString());
    // Exhausted stays exhausted, even when a name sorting last comes afterwards.
    listing.Insert(u"z"_s, Kind::File);
    EXPECT_EQ(listing.Next(), QString());
    EXPECT_EQ(listing.Start(), u"a"_s);
}

// What a walk of the listing met since its cursor was last started: the entries the cursor
// gave by Start and Next, and those added meanwhile; not an entry a seek put the cursor on, nor
// those read in at once. A new start forgets the walk before it.
TEST(FolderListingTest, TellsTheEntriesTheWalkSinceTheLastStartMet) {
    std::vector<FolderListing::NewEntry> read{{u"a"_s, Kind::File},
                                              {u"B"_s, Kind::Folder},
                                              {u"c"_s, Kind::File},
                                              {u"D"_s, Kind::Folder},
                                              {u"e"_s, Kind::File}};
    FolderListing listing;
    listing.InsertAll(read);
    const auto met = [&] {
        QStringList names;
        listing.ForEachEntry([&](const QString& name, Kind, bool wasMet) {
            if (wasMet)
                names.append(name);
        });
        return names;
    };
    EXPECT_EQ(met(), QStringList());
    ASSERT_EQ(listing.Start(), u"a"_s);
    ASSERT_EQ(listing.Next(), u"B"_s);
    // "B" renamed to "x" and a seek past the first folder ("D", now): "c" is passed over.
    listing.Erase(u"B"_s);
    listing.Insert(u"x"_s, Kind::Folder);
    ASSERT_TRUE(listing.SeekPastFolder(1));
    EXPECT_EQ(listing.Next(), u"e"_s);
    EXPECT_EQ(met(), (QStringList{u"a"_s, u"e"_s, u"x"_s}));
    // Read in again at once, into the listing as it is: none of them met.
    std::vector<FolderListing::NewEntry> more{{u"b2"_s, Kind::File}};
    listing.InsertAll(more);
    EXPECT_EQ(met(), (QStringList{u"a"_s, u"e"_s, u"x"_s}));
    ASSERT_EQ(listing.Start(), u"a"_s);
    EXPECT_EQ(met(), QStringList{u"a"_s});
    for (QString name = listing.Next(); !name.isEmpty(); name = listing.Next()) {
    }
    EXPECT_EQ(met(), (QStringList{u"a"_s, u"b2"_s, u"c"_s, u"D"_s, u"e"_s, u"x"_s}));
}

TEST(FolderListingTest, FindsPlainNameIgnoringCaseAndPrefersTheExactOne) {
    FolderListing listing;
    listing.Insert(u"RESTORE.INI"_s, Kind::File);
    listing.Insert(u"Restore.ini"_s, Kind::Folder);
    EXPECT_EQ(listing.FindIgnoringCase(u"restore.ini"_s, Kind::File), u"RESTORE.INI"_s);
    listing.Insert(u"restore.ini"_s, Kind::File);
    EXPECT_EQ(listing.FindIgnoringCase(u"restore.ini"_s, Kind::File), u"restore.ini"_s);
    EXPECT_EQ(listing.FindIgnoringCase(u"restore.inix"_s, Kind::File), QString());
    EXPECT_EQ(listing.FindIgnoringCase(u"error.txt"_s, Kind::File), QString());
}

// The seek hint must give what counting folders from the start gives, whatever changes
// come between two seeks.
TEST(FolderListingTest, SeekPastFolderMatchesCountingFromTheStartUnderRandomChanges) {
    std::mt19937 rng(11);
    FolderListing listing;
    std::map<QString, Kind> model;
    auto randomName = [&] {
        static const char16_t letters[] = u"aAbBcC_";
        QString name;
        for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i)
            name += QChar(letters[std::uniform_int_distribution<int>(0, 6)(rng)]);
        return name;
    };
    auto sortedModel = [&] {
        std::vector<std::pair<QString, Kind>> entries(model.begin(), model.end());
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return FolderListing::CompareNames(a.first, b.first) < 0;
        });
        return entries;
    };
    for (int step = 0; step < 5000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 3)(rng);
        if (op == 0 || model.size() < 3) {
            const QString name = randomName();
            const Kind kind =
                std::uniform_int_distribution<int>(0, 1)(rng) ? Kind::Folder : Kind::File;
            listing.Insert(name, kind);
            model[name] = kind;
        } else if (op == 1) {
            const QString name = randomName();
            EXPECT_EQ(listing.Erase(name).has_value(), model.erase(name) == 1);
        } else {
            const auto entries = sortedModel();
            const int folders = int(std::count_if(
                entries.begin(), entries.end(), [](auto& e) { return e.second == Kind::Folder; }));
            // Mostly the next folder after the last one sought, the way the walk seeks.
            static int lastCount = 0;
            const int count = std::uniform_int_distribution<int>(0, 2)(rng)
                                  ? lastCount + 1
                                  : std::uniform_int_distribution<int>(0, folders + 1)(rng);
            lastCount = count > folders ? 0 : count;
            QStringList expectedRest;
            int seen = 0;
            bool found = false;
            for (const auto& [name, kind] : entries) {
                if (found)
                    expectedRest.append(name);
                else if (kind == Kind::Folder && ++seen == count)
                    found = true;
            }
            ASSERT_EQ(listing.SeekPastFolder(count), found) << "step " << step;
            QStringList rest;
            for (QString name = listing.Next(); !name.isEmpty(); name = listing.Next())
                rest.append(name);
            ASSERT_EQ(rest, expectedRest) << "step " << step << ", count " << count;
        }
    }
}

// Names whose upper-cased forms sort differently from the names themselves (ÿ upper-cases to
// Ÿ, U+0178, past every Latin-1 letter), names that upper-case to the same form, and units of
// surrogate pairs: the kept order, the exact lookups and the lookups ignoring case must all
// agree with CompareNames.
TEST(FolderListingTest, KeepsTheOrderOfCompareNamesBeyondAscii) {
    std::mt19937 rng(5);
    static const char16_t units[] = {u'a',      u'A',      u'z',      u'_',      u'\u00e9',
                                     u'\u00c9', u'\u00ff', u'\u0178', u'\u00df', u'\u03c3',
                                     u'\u03a3', u'\u01c5', 0xD83D,    0xDE00,    0xDCFF};
    auto randomName = [&] {
        QString name;
        for (int i = std::uniform_int_distribution<int>(1, 4)(rng); i > 0; --i)
            name += QChar(units[std::uniform_int_distribution<int>(0, std::size(units) - 1)(rng)]);
        return name;
    };
    FolderListing listing;
    QStringList names;
    for (int i = 0; i < 3000; ++i) {
        const QString name = randomName();
        if (!names.contains(name)) {
            names.append(name);
            listing.Insert(name, i % 3 ? Kind::File : Kind::Folder);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return FolderListing::CompareNames(a, b) < 0;
    });
    ASSERT_EQ(AllNames(listing), names);

    for (int i = 0; i < 2000; ++i) {
        const QString probe = randomName();
        ASSERT_EQ(listing.Find(probe).has_value(), names.contains(probe)) << i;
        QString sameUpper;
        for (const QString& name : names) {
            if (FolderListing::EqualIgnoringCase(name, probe) && listing.Find(name) == Kind::File &&
                (sameUpper.isEmpty() || name == probe))
                sameUpper = name;
        }
        ASSERT_EQ(listing.FindIgnoringCase(probe, Kind::File), sameUpper) << i;
    }
    for (qsizetype i = 0; i < names.size(); i += 2)
        ASSERT_TRUE(listing.Erase(names[i]).has_value());
    QStringList rest;
    for (qsizetype i = 1; i < names.size(); i += 2)
        rest.append(names[i]);
    EXPECT_EQ(AllNames(listing), rest);
}

// The cursor must go on with the first name sorting after the last one it gave, whatever is
// added and removed between two steps: around it, at it, and just after it.
TEST(FolderListingTest, CursorMatchesTheFirstNameAfterTheLastOneGivenUnderRandomChanges) {
    std::mt19937 rng(17);
    FolderListing listing;
    std::map<QString, Kind> model;
    auto randomName = [&] {
        static const char16_t letters[] = u"aAbB_";
        QString name;
        for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i)
            name += QChar(letters[std::uniform_int_distribution<int>(0, 4)(rng)]);
        return name;
    };
    auto firstAfter = [&](const QString* last) {
        QString best;
        for (const auto& [name, kind] : model) {
            if ((!last || FolderListing::CompareNames(name, *last) > 0) &&
                (best.isEmpty() || FolderListing::CompareNames(name, best) < 0))
                best = name;
        }
        return best;
    };
    QString last;
    bool started = false;
    bool exhausted = true;
    for (int step = 0; step < 20000; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 10)(rng);
        if (op <= 2) {
            // Often the name just given, renamed, as the walk does.
            const QString name = (op == 0 && started) ? last : randomName();
            const Kind kind = op == 1 ? Kind::Folder : Kind::File;
            listing.Insert(name, kind);
            model[name] = kind;
        } else if (op <= 4) {
            const QString name = (op == 3 && started) ? last : randomName();
            ASSERT_EQ(listing.Erase(name).has_value(), model.erase(name) == 1) << step;
        } else if (op == 5) {
            const QString name = listing.Start();
            ASSERT_EQ(name, firstAfter(nullptr)) << step;
            started = !name.isEmpty();
            exhausted = name.isEmpty();
            last = name;
        } else if (op == 6) {
            const QString name = randomName();
            const auto kind = listing.Find(name);
            const auto it = model.find(name);
            ASSERT_EQ(kind.has_value(), it != model.end()) << step;
            if (kind) {
                ASSERT_EQ(*kind, it->second) << step;
            }
        } else if (op == 7) {
            const int count = std::uniform_int_distribution<int>(0, 4)(rng);
            std::vector<QString> folders;
            for (const auto& [name, kind] : model) {
                if (kind == Kind::Folder)
                    folders.push_back(name);
            }
            std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
                return FolderListing::CompareNames(a, b) < 0;
            });
            const bool found = count >= 1 && count <= int(folders.size());
            ASSERT_EQ(listing.SeekPastFolder(count), found) << step;
            exhausted = !found;
            if (found) {
                started = true;
                last = folders[size_t(count - 1)];
            }
        } else {
            // What is said to lie ahead is what the cursor gives next, and all of the rest.
            const QStringList ahead = listing.NamesAhead();
            const QString name = listing.Next();
            if (exhausted) {
                ASSERT_EQ(name, QString()) << step;
                ASSERT_TRUE(ahead.isEmpty()) << step;
                continue;
            }
            ASSERT_EQ(name, firstAfter(started ? &last : nullptr)) << step;
            ASSERT_EQ(ahead.value(0), name) << step;
            const auto later = std::count_if(model.begin(), model.end(), [&](const auto& entry) {
                return !started || FolderListing::CompareNames(entry.first, last) > 0;
            });
            ASSERT_EQ(ahead.size(), later) << step;
            if (name.isEmpty()) {
                exhausted = true;
            } else {
                started = true;
                last = name;
                ASSERT_EQ(listing.Find(name), model.at(name)) << step;
            }
        }
    }
}

// A large folder walked the way a run walks it: every entry given is renamed (taken out, put
// in under a new name sorting before or after it, now and then as a folder), entries further
// on vanish in blocks and come back, kinds change, and subfolders are sought in turn. Enough
// entries for the listing to cut them up, and to take whole stretches of them out, while the
// cursor is on.
class FolderListingRunsTest : public ::testing::TestWithParam<int> {};

TEST_P(FolderListingRunsTest, CursorMatchesTheModelWhileALargeFolderIsRenamedEntryByEntry) {
    std::mt19937 rng(23);
    FolderListing listing = GetParam() ? FolderListing(GetParam()) : FolderListing();
    struct NameLess {
        bool operator()(const QString& a, const QString& b) const {
            return FolderListing::CompareNames(a, b) < 0;
        }
    };
    std::map<QString, Kind, NameLess> model;
    auto randomName = [&] {
        static const char16_t letters[] = u"aAbBcC_ \u00e9";
        QString name;
        for (int i = std::uniform_int_distribution<int>(1, 9)(rng); i > 0; --i)
            name += QChar(letters[std::uniform_int_distribution<int>(0, 8)(rng)]);
        return name;
    };
    auto put = [&](const QString& name, Kind kind) {
        listing.Insert(name, kind);
        model[name] = kind;
    };
    for (int i = 0; i < 2000; ++i)
        put(randomName(), i % 7 ? Kind::File : Kind::Folder);
    ASSERT_EQ(listing.Count(), qsizetype(model.size()));

    // The rank among the folders of the one sought count folders into the model, or none.
    auto folderAt = [&](int count) {
        auto folder = model.begin();
        for (int seen = 0; folder != model.end(); ++folder) {
            if (folder->second == Kind::Folder && ++seen == count)
                break;
        }
        return folder;
    };
    std::optional<QString> last;
    int step = 0;
    for (QString name = listing.Start(); !name.isEmpty() && step < 6000;
         name = listing.Next(), ++step) {
        const auto expected = last ? model.upper_bound(*last) : model.begin();
        ASSERT_NE(expected, model.end()) << step;
        ASSERT_EQ(name, expected->first) << step;
        last = name;
        const int op = std::uniform_int_distribution<int>(0, 39)(rng);
        if (op < 26) {
            // Renamed: the new name may sort before or after the old one.
            const auto kind = listing.Erase(name);
            ASSERT_EQ(kind, model.at(name)) << step;
            model.erase(name);
            put(randomName(), op == 0 ? Kind::Folder : *kind);
        } else if (op == 26 && step % 8 == 0) {
            // A block of the names ahead goes, whole runs of entries with it.
            const QStringList ahead = listing.NamesAhead();
            for (qsizetype i = 0; i < std::min<qsizetype>(ahead.size(), 150); ++i) {
                ASSERT_TRUE(listing.Erase(ahead[i]).has_value()) << step;
                model.erase(ahead[i]);
            }
        } else if (op == 28 && step % 4 == 0) {
            // Many names on either side of the cursor, which grow the stretch it stands in
            // until it is cut up around it.
            const QString stem = name.chopped(1);
            for (int i = 0; i < 130; ++i)
                put(stem + QChar(u" 0~"[std::uniform_int_distribution<int>(0, 2)(rng)]) +
                        QString::number(std::uniform_int_distribution<int>(0, 9999)(rng)),
                    Kind::File);
        } else if (op <= 28) {
            for (int i = 0; i < 20; ++i)
                put(randomName(), i % 3 ? Kind::File : Kind::Folder);
        } else if (op == 29) {
            // The entry just given changes kind, which moves nothing.
            put(name, model.at(name) == Kind::Folder ? Kind::File : Kind::Folder);
        } else if (op <= 36 && model.at(name) == Kind::Folder) {
            // The walk comes back from the folder just given and seeks past it, or past one
            // it passed earlier.
            int rank = 0;
            for (auto it = model.begin(); it != model.end() && it->first != name; ++it)
                rank += it->second == Kind::Folder;
            const int count =
                op < 36 ? rank + 1 : std::uniform_int_distribution<int>(1, rank + 1)(rng);
            ASSERT_TRUE(listing.SeekPastFolder(count)) << step;
            last = folderAt(count)->first;
        }
        ASSERT_EQ(listing.Count(), qsizetype(model.size())) << step;
        if (step % 64 == 0) {
            QStringList ahead;
            for (auto it = model.upper_bound(*last); it != model.end(); ++it)
                ahead.append(it->first);
            ASSERT_EQ(listing.NamesAhead(), ahead) << step;
        }
    }
    EXPECT_GT(step, 2000);
    QStringList all;
    int folders = 0;
    for (const auto& entry : model) {
        all.append(entry.first);
        folders += entry.second == Kind::Folder;
    }
    EXPECT_EQ(AllNames(listing), all);
    EXPECT_TRUE(listing.SeekPastFolder(folders));
    EXPECT_FALSE(listing.SeekPastFolder(folders + 1));
    EXPECT_EQ(listing.Next(), QString());
}

// Runs of the usual length, and short ones, which every few changes cut up or empty.
INSTANTIATE_TEST_SUITE_P(RunLimits, FolderListingRunsTest, ::testing::Values(0, 3, 16));

// A folder read in at once must be the listing its entries make put in one by one, in the
// order read: the same entries in the same order, the last kind of an exact twin, and the same
// answers afterwards while it is walked and changed. Names with case twins, names beyond ASCII
// that upper-case alike (é/É, ß, σ/Σ, ÿ/Ÿ), exact twins of another kind, folders of a few
// entries and of many, in runs of the usual length and short ones, into a fresh listing and
// into one that holds entries already.
TEST(FolderListingTest, ReadingAllAtOnceMatchesPuttingEntriesInOneByOne) {
    std::mt19937 rng(31);
    static const char16_t units[] = {u'a',      u'A',      u'b',      u'B',      u'_',
                                     u' ',      u'0',      u'\u00e9', u'\u00c9', u'\u00ff',
                                     u'\u0178', u'\u00df', u'\u03c3', u'\u03a3', 0xDCFF};
    auto randomName = [&](int longest) {
        // Long names that begin alike, with their case twins.
        QString name = longest > 12 ? (std::uniform_int_distribution<int>(0, 1)(rng)
                                           ? u"Ab_\u00e9\u03c3 Ab_\u00e9\u03c3 0"_s
                                           : u"AB_\u00c9\u03a3 aB_\u00e9\u03c3 0"_s)
                                    : QString();
        for (int i = std::uniform_int_distribution<int>(1, longest)(rng); i > 0; --i)
            name += QChar(units[std::uniform_int_distribution<int>(0, std::size(units) - 1)(rng)]);
        return name;
    };
    auto randomKind = [&] { return Kind(std::uniform_int_distribution<int>(0, 2)(rng)); };
    auto entriesOf = [](FolderListing& listing) {
        std::vector<std::pair<QString, std::optional<Kind>>> entries;
        for (QString name = listing.Start(); !name.isEmpty(); name = listing.Next())
            entries.emplace_back(name, listing.Find(name));
        return entries;
    };
    struct Case {
        int RunLimit;
        int Entries;
        int Longest;
        int AlreadyIn;
    };
    const Case cases[] = {{0, 1, 3, 0},     {0, 2, 2, 0},     {0, 24, 2, 0}, {0, 25, 2, 0},
                          {0, 3000, 9, 0},  {0, 3000, 30, 0}, {3, 20, 2, 0}, {3, 500, 4, 0},
                          {16, 2000, 6, 0}, {0, 300, 3, 5},   {3, 40, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "runs of " << c.RunLimit << ", " << c.Entries
                                        << " entries, " << c.AlreadyIn << " in before");
        FolderListing one = c.RunLimit ? FolderListing(c.RunLimit) : FolderListing();
        FolderListing all = c.RunLimit ? FolderListing(c.RunLimit) : FolderListing();
        for (int i = 0; i < c.AlreadyIn; ++i) {
            const QString name = randomName(c.Longest);
            one.Insert(name, Kind::Folder);
            all.Insert(name, Kind::Folder);
        }
        std::vector<FolderListing::NewEntry> read;
        for (int i = 0; i < c.Entries; ++i) {
            // Now and then an exact twin of a name read before, as the same kind or another.
            QString name =
                !read.empty() && i % 5 == 0
                    ? read[std::uniform_int_distribution<size_t>(0, read.size() - 1)(rng)].Name
                    : randomName(c.Longest);
            read.push_back({name, randomKind()});
            one.Insert(name, read.back().EntryKind);
        }
        all.InsertAll(read);
        EXPECT_TRUE(read.empty());
        ASSERT_EQ(all.Count(), one.Count());
        ASSERT_EQ(entriesOf(all), entriesOf(one));

        // The same walk over both, renaming and seeking as a run does, with the same answers.
        QString a = all.Start();
        QString b = one.Start();
        for (int step = 0; step < 4 * c.Entries && !b.isEmpty(); ++step) {
            ASSERT_EQ(a, b) << step;
            const QString probe = randomName(c.Longest);
            ASSERT_EQ(all.FindIgnoringCase(probe, Kind::File),
                      one.FindIgnoringCase(probe, Kind::File))
                << step;
            ASSERT_EQ(all.NamesIgnoringCase(probe), one.NamesIgnoringCase(probe)) << step;
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 5) {
                const auto kind = all.Erase(b);
                ASSERT_EQ(kind, one.Erase(b)) << step;
                const QString renamed = randomName(c.Longest);
                all.Insert(renamed, *kind);
                one.Insert(renamed, *kind);
            } else if (op == 5) {
                const int count = std::uniform_int_distribution<int>(0, 6)(rng);
                ASSERT_EQ(all.SeekPastFolder(count), one.SeekPastFolder(count)) << step;
            } else if (op == 6) {
                ASSERT_EQ(all.NamesAhead(), one.NamesAhead()) << step;
            }
            a = all.Next();
            b = one.Next();
        }
        ASSERT_EQ(a, b);
        EXPECT_EQ(entriesOf(all), entriesOf(one));
    }
}

} // namespace
