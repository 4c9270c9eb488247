// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/PackedPaths.h"
#include "platform/NameCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

QString Units(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

// Names of every kind a path can bring, and texts no name on disk holds (a lone surrogate
// outside the escaped bytes, a NUL) that must come back all the same.
std::vector<QString> OddNames() {
    return {
        u"plain.mp3"_s,
        u"tab\there"_s,
        u"new\nline\r"_s,
        u"back\\slash"_s,
        u"caf\u00e9 \U0001F3B5 \u4e2d \U0010FFFF"_s,
        DecodeName("raw \xff\xfe\x80"),
        // Escaped bytes that meet in a valid sequence's order stay the units they are.
        DecodeName("\xc3") + DecodeName("\xa9"),
        Units({0xD83D}),
        Units({0xDE00, u'x'}),
        Units({0xD83D, 0xD83D, 0xDE00}),
        Units({u'a', 0x0000, u'b'}),
        Units({0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF, 0xE000}),
        QString(127, QChar(0xE9)) + u'a',
        DecodeName(QByteArray(255, '\xff')),
        QString(255, u'n'),
        QString(),
    };
}

struct PairCase {
    QString original;
    QString current;
};

// Pairs in one folder and pairs that are not: the folder's part shared or the paths kept whole.
std::vector<PairCase> OddPairs() {
    std::vector<PairCase> pairs;
    const std::vector<QString> names = OddNames();
    const QString folders[] = {u"/music/Artist/Album/"_s, u"/"_s,
                               u"/odd \t"_s + DecodeName("\xff") + u"/\U0001F600/"_s};
    for (size_t i = 0; i < names.size(); ++i) {
        for (const QString& folder : folders)
            pairs.push_back({folder + names[i], folder + names[(i + 1) % names.size()]});
    }
    pairs.insert(pairs.end(), {
                                  {u"/a/b"_s, u"/c/b"_s},
                                  {u"/a/b"_s, u"/a/b/c"_s},
                                  {u"/a/b/c"_s, u"/a"_s},
                                  {u"/ab/c"_s, u"/abc"_s},
                                  {u"/a/"_s, u"/a/b"_s},
                                  {u"no folder"_s, u"/x"_s},
                                  {u"/x"_s, u"no folder"_s},
                                  {u""_s, u""_s},
                                  {u"/long/"_s + QString(40000, u'l'), u"/long/short"_s},
                                  {u"/"_s + QString(40000, u'l') + u"/a"_s,
                                   u"/"_s + QString(40000, u'l') + u"/b"_s},
                                  {u"//a"_s, u"//b"_s},
                                  {u"/a//b/"_s + DecodeName("\xff") + u"/c"_s,
                                   u"/a//b/"_s + DecodeName("\xff") + u"/d"_s},
                                  {u"/deep"_s + QString(u"/d"_s).repeated(300) + u"/x"_s,
                                   u"/deep"_s + QString(u"/d"_s).repeated(300) + u"/y"_s},
                              });
    return pairs;
}

TEST(PackedPathsTest, EveryPairComesBackUnitForUnit) {
    PackedPaths packed;
    std::vector<PackedPaths::Ref> refs;
    const std::vector<PairCase> pairs = OddPairs();
    for (const PairCase& pair : pairs) {
        const std::optional<PackedPaths::Ref> ref = packed.Pack(pair.original, pair.current);
        ASSERT_TRUE(ref) << refs.size();
        EXPECT_NE(ref->Folder, PackedPaths::NoFolder);
        refs.push_back(*ref);
    }
    // Read back after all are packed, into texts that held something longer before.
    QString original = QString(300, u'?');
    QString current = QString(300, u'?');
    for (size_t i = 0; i < pairs.size(); ++i) {
        packed.Unpack(refs[i], original, current);
        EXPECT_EQ(original, pairs[i].original) << i;
        EXPECT_EQ(current, pairs[i].current) << i;
    }
}

// Paths beyond what a Ref's sizes hold are refused, and the packer stays usable.
TEST(PackedPathsTest, APathTooLongToPackIsRefused) {
    PackedPaths packed;
    const QString folder = u"/f/"_s;
    const struct {
        QString original;
        QString current;
        bool packs;
    } cases[] = {
        {folder + QString(65535, u'a'), folder + u'b', true},
        {folder + QString(65536, u'a'), folder + u'b', false},
        {folder + u'b', folder + QString(65536, u'a'), false},
        // Fewer units than the limit, but more bytes.
        {folder + QString(30000, QChar(0xE9)), folder + u'b', true},
        {folder + QString(40000, QChar(0xE9)), folder + u'b', false},
        {folder + QString(21845, QChar(0x4E2D)), folder + u'b', true},
        {folder + QString(21846, QChar(0x4E2D)), folder + u'b', false},
        // A folder whose name is too long to pack: the pair is kept whole, and too long for it.
        {u'/' + QString(70000, u'f') + u"/a"_s, u'/' + QString(70000, u'f') + u"/b"_s, false},
    };
    for (const auto& c : cases) {
        const std::optional<PackedPaths::Ref> ref = packed.Pack(c.original, c.current);
        ASSERT_EQ(ref.has_value(), c.packs) << c.original.size();
        if (ref) {
            QString original;
            QString current;
            packed.Unpack(*ref, original, current);
            EXPECT_EQ(original, c.original);
            EXPECT_EQ(current, c.current);
        }
    }
    const std::optional<PackedPaths::Ref> after = packed.Pack(u"/x/y"_s, u"/x/z"_s);
    ASSERT_TRUE(after);
    QString original;
    QString current;
    packed.Unpack(*after, original, current);
    EXPECT_EQ(original, u"/x/y"_s);
    EXPECT_EQ(current, u"/x/z"_s);
}

// Many pairs from many folders in an order that leaves and comes back to folders, as the
// passes of a run do: each comes back as it went in, and a folder's path is kept once.
TEST(PackedPathsTest, ManyPairsFromFoldersMetAgainComeBackAsTheyWent) {
    std::mt19937 rng(21);
    const std::vector<QString> names = OddNames();
    PackedPaths packed;
    std::vector<PairCase> pairs;
    std::vector<PackedPaths::Ref> refs;
    for (int i = 0; i < 50000; ++i) {
        const int folder = std::uniform_int_distribution<int>(0, 300)(rng);
        const QString path = u"/tree/"_s + QString::number(folder % 17) + u'/' +
                             names[size_t(folder) % names.size()] + QString::number(folder) + u'/';
        const QString& name = names[size_t(i) % names.size()];
        pairs.push_back({path + name + QString::number(i), path + QString::number(i) + name});
        const std::optional<PackedPaths::Ref> ref =
            packed.Pack(pairs.back().original, pairs.back().current);
        ASSERT_TRUE(ref);
        refs.push_back(*ref);
    }
    QString original;
    QString current;
    for (size_t i = pairs.size(); i-- > 0;) {
        packed.Unpack(refs[i], original, current);
        ASSERT_EQ(original, pairs[i].original) << i;
        ASSERT_EQ(current, pairs[i].current) << i;
    }

    PackedPaths moved = std::move(packed);
    moved.Unpack(refs.front(), original, current);
    EXPECT_EQ(original, pairs.front().original);
    EXPECT_EQ(packed.HeldBytes(), 0); // NOLINT(bugprone-use-after-move)
    const std::optional<PackedPaths::Ref> again = packed.Pack(u"/a/b"_s, u"/a/c"_s);
    ASSERT_TRUE(again);
    packed.Unpack(*again, original, current);
    EXPECT_EQ(current, u"/a/c"_s);
}

// The bytes of a packed path: its folders' names from the top, then its own part.
QByteArray PackedBytes(const PackedPaths& packed, quint32 folder, const char* bytes,
                       qsizetype size) {
    QByteArray path(bytes, size);
    for (quint32 f = folder; f != 0;) {
        const PackedPaths::FolderBytes name = packed.FolderBytesOf(f);
        path.prepend(QByteArray(name.Name, name.NameSize) + '/');
        f = name.Parent;
    }
    return path;
}

QByteArray WholeUnits(const QString& text) {
    QByteArray bytes(3 * text.size(), Qt::Uninitialized);
    bytes.truncate(EncodeWholeUnits(text, bytes.data()) - bytes.constData());
    return bytes;
}

// Pairs in the order a walk makes them: the renames inside a folder, then the folder's own in
// its parent, so that the folder of a pair is often one above the last pair's, and sometimes a
// jump elsewhere. Each pair comes back as its text and as its bytes.
TEST(PackedPathsTest, PairsOfAWalkUpAndDownATreeComeBackAsTextAndAsBytes) {
    std::mt19937 rng(5);
    const std::vector<QString> names = OddNames();
    PackedPaths packed;
    std::vector<PairCase> pairs;
    std::vector<PackedPaths::Ref> refs;
    auto pack = [&](const QString& original, const QString& current) {
        const std::optional<PackedPaths::Ref> ref = packed.Pack(original, current);
        ASSERT_TRUE(ref) << pairs.size();
        pairs.push_back({original, current});
        refs.push_back(*ref);
    };
    std::function<void(const QString&, int)> walk = [&](const QString& folder, int depth) {
        const int entries = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int i = 0; i < entries; ++i) {
            const QString name =
                names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(rng)] +
                QString::number(pairs.size());
            if (depth < 5 && std::uniform_int_distribution<int>(0, 2)(rng) == 0)
                walk(folder + name + u'/', depth + 1);
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
                pack(u"/elsewhere/"_s + name, u"/elsewhere/x"_s + name);
            pack(folder + name, folder + name + u" (2)"_s);
        }
    };
    for (int round = 0; round < 200; ++round)
        walk(u"/top "_s + QString::number(round % 3) + u"/"_s, 0);
    ASSERT_GT(pairs.size(), 1000u);
    QString original;
    QString current;
    for (size_t i = 0; i < pairs.size(); ++i) {
        packed.Unpack(refs[i], original, current);
        ASSERT_EQ(original, pairs[i].original) << i;
        ASSERT_EQ(current, pairs[i].current) << i;
        const PackedPaths::Bytes bytes = packed.BytesOf(refs[i]);
        ASSERT_EQ(PackedBytes(packed, bytes.Folder, bytes.Original, bytes.OriginalSize),
                  WholeUnits(pairs[i].original))
            << i;
        ASSERT_EQ(PackedBytes(packed, bytes.Folder, bytes.Current, bytes.CurrentSize),
                  WholeUnits(pairs[i].current))
            << i;
    }
}

// ASCII paths packed from their bytes are packed as their text is: the same folders, the same
// bytes, the same text back. The pairs come from the odd pairs and from folders left and met
// again, in one order for both packers.
TEST(PackedPathsTest, AsciiBytesArePackedAsTheirText) {
    std::vector<PairCase> pairs;
    for (const PairCase& pair : OddPairs()) {
        const QString both = pair.original + pair.current;
        if (std::all_of(both.begin(), both.end(), [](QChar c) { return c > u'\0' && c < u'\x80'; }))
            pairs.push_back(pair);
    }
    ASSERT_GT(pairs.size(), 10u);
    std::mt19937 rng(8);
    for (int i = 0; i < 3000; ++i) {
        const int folder = std::uniform_int_distribution<int>(0, 40)(rng);
        const QString path =
            u"/t/"_s + QString::number(folder % 5) + u"/f"_s + QString::number(folder) + u'/';
        pairs.push_back({path + u"a"_s + QString::number(i), path + QString::number(i)});
        if (i % 7 == 0)
            pairs.push_back({path.chopped(1), path.chopped(1) + u" x"_s});
    }
    PackedPaths asText;
    PackedPaths asBytes;
    QString original;
    QString current;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const QByteArray o = pairs[i].original.toLatin1();
        const QByteArray c = pairs[i].current.toLatin1();
        const std::optional<PackedPaths::Ref> text =
            asText.Pack(pairs[i].original, pairs[i].current);
        const std::optional<PackedPaths::Ref> bytes =
            asBytes.PackAscii(QLatin1StringView(o), QLatin1StringView(c));
        ASSERT_EQ(bytes.has_value(), text.has_value()) << i;
        if (!bytes)
            continue;
        const PackedPaths::Bytes t = asText.BytesOf(*text);
        const PackedPaths::Bytes b = asBytes.BytesOf(*bytes);
        ASSERT_EQ(b.Folder, t.Folder) << i;
        ASSERT_EQ(QByteArray(b.Original, b.OriginalSize), QByteArray(t.Original, t.OriginalSize));
        ASSERT_EQ(QByteArray(b.Current, b.CurrentSize), QByteArray(t.Current, t.CurrentSize));
        asBytes.Unpack(*bytes, original, current);
        ASSERT_EQ(original, pairs[i].original) << i;
        ASSERT_EQ(current, pairs[i].current) << i;
    }
}

// A folder's path is kept once, not once a pair: pairs of short names in folders of long paths
// take little more than their names.
TEST(PackedPathsTest, AFoldersPathIsKeptOnce) {
    PackedPaths packed;
    constexpr int Pairs = 10000;
    for (int i = 0; i < Pairs; ++i) {
        const QString folder = u'/' + QString(100, u'f') + QString::number(i % 10) + u'/';
        ASSERT_TRUE(packed.Pack(folder + u"old_"_s + QString::number(100000 + i),
                                folder + u"new_"_s + QString::number(100000 + i)));
    }
    // The names alone are 20 bytes a pair; the whole paths would be over 200.
    EXPECT_LT(packed.HeldBytes(), qsizetype(Pairs) * 40);
}

} // namespace
