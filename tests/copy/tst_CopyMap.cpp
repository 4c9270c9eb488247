// SPDX-License-Identifier: GPL-3.0-or-later
// The map a copy keeps on its destination: read back as written, a record cut short by a
// stopped run left out, and a map that is damaged or another source's never trusted.

#include "copy/CopyMap.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(CopyMap, RecordsSurviveARunAndAreReadBack) {
    TempTree tree;
    QString problem;
    {
        CopyMap map = CopyMap::Load(tree.Root(), u"/src"_s, problem);
        ASSERT_TRUE(problem.isEmpty());
        map.OpenLog(tree.Path(".dorvane-tmp"));
        MapEntry folder;
        folder.Folder = true;
        folder.Dest = u"Album"_s;
        map.Set(u"album"_s, folder);
        MapEntry file;
        file.Dest = u"Album/A\tB\\c.mp3"_s;
        file.Size = 12;
        file.SourceMtime = 1700000000123456789;
        file.DestMtime = 1700000000000000000;
        map.Set(u"album/a\tb\\c.mp3"_s, file);
        map.Set(u"gone"_s, file);
        map.Forget(u"gone"_s);
        map.CloseLog();
    }
    CopyMap map = CopyMap::Load(tree.Root(), u"/src"_s, problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_EQ(map.Size(), 2);
    ASSERT_TRUE(map.Find(u"album/a\tb\\c.mp3"_s));
    EXPECT_EQ(map.Find(u"album/a\tb\\c.mp3"_s)->Dest, u"Album/A\tB\\c.mp3"_s);
    EXPECT_EQ(map.Find(u"album/a\tb\\c.mp3"_s)->SourceMtime, 1700000000123456789);
    EXPECT_FALSE(map.Find(u"gone"_s));
    EXPECT_EQ(map.Children(u""_s), (std::vector<QString>{u"album"_s}));
    EXPECT_EQ(map.Children(u"album"_s), (std::vector<QString>{u"album/a\tb\\c.mp3"_s}));
}

TEST(CopyMap, ALastRecordCutShortIsLeftOutAndADamagedOneDistrustsTheMap) {
    const QByteArray head = "dorvane copy map 1\t/src\nD\talbum\tAlbum\n";
    const struct {
        QByteArray Text;
        qsizetype Entries;
        const char* Problem;
    } cases[] = {
        {head, 1, ""},
        {head + "F\talbum/x\tAlbum/X\t1\t2", 1, ""},
        {head + "F\talbum/x\tAlbum/X\t1\n" + "D\tb\tB\n", 0, "damaged at line 3"},
        {head + "Q\tx\n", 0, "damaged at line 3"},
        {"dorvane copy map 1\t/elsewhere\nD\talbum\tAlbum\n", 0, "written for another source"},
        {"something else\n", 0, "is damaged"},
        {head + "F\talbum/x\tAlbum/X\t1\t2\t3\t-1\t-1\textra\n", 0, "damaged at line 3"},
        {head + "F\talbum/x\tAlbum/X\t1\tsoon\t3\t-1\t-1\n", 0, "damaged at line 3"},
        {head + "D\talbum/a\\q\tA\n", 0, "damaged at line 3"},
        {head + "D\t\tA\n", 0, "damaged at line 3"},
        // Records appended by a later run come out of order, and a later one of a path wins.
        {head + "D\tz\tZ\nD\ta\tA\nD\tz\tZ2\nX\ta\n", 2, ""},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.WriteFile(".dorvane-map", c.Text);
        QString problem;
        const CopyMap map = CopyMap::Load(tree.Root(), u"/src"_s, problem);
        EXPECT_EQ(map.Size(), c.Entries) << c.Text.toStdString();
        if (*c.Problem == 0)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.Problem))) << problem.toStdString();
    }
}

// The map is read a block at a time: records that straddle two blocks are read whole, and a
// record cut short at the end of a long map is still the only one left out.
TEST(CopyMap, AMapOfManyBlocksIsReadWhole) {
    QByteArray text = "dorvane copy map 1\t/src\n";
    const int count = 40000;
    const auto source = [](int i) { return u"artist %1/\u00e9t\u00e9\t%1.mp3"_s.arg(i); };
    const auto dest = [](int i) { return u"Artist %1/Ete %1 \\ \U0001F3B5.mp3"_s.arg(i); };
    for (int i = 0; i < count; ++i)
        text += (u"F\t"_s + source(i).replace(u"\t"_s, u"\\t"_s) + u'\t' +
                 dest(i).replace(u"\\"_s, u"\\\\"_s) + u"\t%1\t2\t3\t-1\t-1\n"_s.arg(i))
                    .toUtf8();
    ASSERT_GT(text.size(), 3 << 20);
    text += "F\tcut\tCut\t1";
    TempTree tree;
    tree.WriteFile(".dorvane-map", text);
    QString problem;
    const CopyMap map = CopyMap::Load(tree.Root(), u"/src"_s, problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(map.Size(), count);
    for (int i = 0; i < count; ++i) {
        const auto entry = map.Find(source(i));
        ASSERT_TRUE(entry) << i;
        ASSERT_EQ(entry->Dest, dest(i));
        ASSERT_EQ(entry->Size, i);
    }
}

} // namespace
