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

} // namespace
