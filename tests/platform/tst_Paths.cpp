// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char16_t* path;
    const char16_t* folder;  // Split
    const char16_t* name;    // Split, NameOf
    const char16_t* normal;  // Normal
    const char16_t* parent;  // ParentOf(Normal(path))
    const char16_t* lexical; // Normalised
};

class PathsTest : public testing::TestWithParam<PathCase> {};

// Every helper on the same paths, so that the edge cases (the root, a closing or repeated
// separator, no separator at all, "." and "..") are seen side by side.
TEST_P(PathsTest, SplitsAndSpellsByTheTextAlone) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf16(c.path);
    const Paths::FolderAndName split = Paths::Split(path);
    EXPECT_EQ(split.Folder.toString(), QString::fromUtf16(c.folder));
    EXPECT_EQ(split.Name.toString(), QString::fromUtf16(c.name));
    EXPECT_EQ(Paths::NameOf(path), QString::fromUtf16(c.name));
    EXPECT_EQ(Paths::Normal(path), QString::fromUtf16(c.normal));
    EXPECT_EQ(Paths::ParentOf(Paths::Normal(path)), QString::fromUtf16(c.parent));
    EXPECT_EQ(Paths::Normalised(path), QString::fromUtf16(c.lexical));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathsTest,
    testing::Values(PathCase{u"/", u"/", u"", u"/", u"/", u"/"},
                    PathCase{u"", u"", u"", u"", u"/", u"/"},
                    PathCase{u"name", u"", u"name", u"name", u"/", u"/name"},
                    PathCase{u"/a", u"/", u"a", u"/a", u"/", u"/a"},
                    PathCase{u"/a/b", u"/a/", u"b", u"/a/b", u"/a", u"/a/b"},
                    PathCase{u"/a/b/", u"/a/b/", u"", u"/a/b", u"/a", u"/a/b"},
                    PathCase{u"//a//b//", u"//a//b//", u"", u"/a/b", u"/a", u"/a/b"},
                    PathCase{u"/a/./b", u"/a/./", u"b", u"/a/./b", u"/a/.", u"/a/b"},
                    PathCase{u"/a/../b", u"/a/../", u"b", u"/a/../b", u"/a/..", u"/b"},
                    PathCase{u"/../..", u"/../", u"..", u"/../..", u"/..", u"/"},
                    PathCase{u"/a/.hidden", u"/a/", u".hidden", u"/a/.hidden", u"/a",
                             u"/a/.hidden"}));

// Names made of dots and names that only begin or end like "." and ".." are names, kept as
// they are; a "." or ".." component anywhere, or a separator at the end, is taken out.
TEST(PathsTest, NormalisedTellsDotNamesFromDotComponents) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/a/...", u"/a/..."},
        {u"/.../b", u"/.../b"},
        {u"/a/..b", u"/a/..b"},
        {u"/a/b..", u"/a/b.."},
        {u"/.a/b.", u"/.a/b."},
        {u"/a/.", u"/a"},
        {u"/a/..", u"/"},
        {u"/./a", u"/a"},
        {u"/a//b", u"/a/b"},
        {u"/a/b/.", u"/a/b"},
        {u"a/b", u"/a/b"},
        {u"/a/b/..", u"/a"},
        // Long components, the separators on either side of 8-unit boundaries.
        {u"/abcdefghij/klmnop/./q", u"/abcdefghij/klmnop/q"},
        {u"/abcdefghijklmno/..", u"/"},
        {u"/abcdefg//hijklmnopq", u"/abcdefg/hijklmnopq"},
        {u"/abcdefghijklmno/.x/abcdefg/..y", u"/abcdefghijklmno/.x/abcdefg/..y"},
        {u"/abcdefghijklmnopqrstuvw/", u"/abcdefghijklmnopqrstuvw"},
    };
    for (const auto& [path, normalised] : cases)
        EXPECT_EQ(Paths::Normalised(QString::fromUtf16(path)), QString::fromUtf16(normalised))
            << QString::fromUtf16(path).toStdString();
}

// Split searches eight units at a time from the end: the last separator is found wherever it
// stands against those blocks, with more separators before it, none at all, or one at the end,
// and a unit that only shares a byte with '/' (U+2F2F, U+012F) is no separator.
TEST(PathsTest, SplitFindsTheLastSeparatorAtEveryPlace) {
    for (const char16_t filler : {u'a', u'\u2f2f', u'\u012f'}) {
        for (qsizetype size = 0; size <= 35; ++size) {
            for (qsizetype last = -1; last < size; ++last) {
                QString path(size, QChar(filler));
                if (last >= 0)
                    path[last] = u'/';
                // Separators before the last one, close by and far off.
                if (last >= 2)
                    path[last - 2] = u'/';
                if (last >= 11)
                    path[last - 11] = u'/';
                const Paths::FolderAndName split = Paths::Split(path);
                EXPECT_EQ(split.Folder.toString(), path.left(last + 1))
                    << size << " " << last << " " << int(filler);
                EXPECT_EQ(split.Name.toString(), path.mid(last + 1))
                    << size << " " << last << " " << int(filler);
                // The views are into the path itself.
                EXPECT_EQ(split.Folder.data(), path.constData());
                EXPECT_EQ(split.Name.data(), path.constData() + last + 1);
            }
        }
    }
}

TEST(PathsTest, HiddenNamesStartWithADot) {
    EXPECT_TRUE(Paths::IsHiddenName(u".profile"));
    EXPECT_TRUE(Paths::IsHiddenName(u"."));
    EXPECT_FALSE(Paths::IsHiddenName(u"name.txt"));
    EXPECT_FALSE(Paths::IsHiddenName(u""));
}

} // namespace
