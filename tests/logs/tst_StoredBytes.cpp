// SPDX-License-Identifier: GPL-3.0-or-later
// The files a run leaves on the disk, byte for byte: the restore file, the hash that ties the
// identities beside it to it, the journal's lines with their checksums and the copy's map. A
// file written by an earlier version must still be read, and one written now must be what
// those versions wrote: these lines are pinned as written, escapes, odd bytes and all.

#include "copy/CopyMap.h"
#include "logs/FileCollection.h"
#include "logs/Journal.h"
#include "logs/RestoreIniFile.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "platform/PlannedFileSystem.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Paths with each of the four escaped characters, text beyond ASCII (two, three and four
// bytes), bytes that are not UTF-8 (0xFF alone, and 0xED 0xA0, which lead a surrogate's bytes)
// and a literal "\t": each as the disk holds it.
struct OddPath {
    const char* Original;
    const char* Current;
};
constexpr OddPath kOddPaths[] = {
    {"/m/plain.mp3", "/m/Plain.mp3"},
    {"/m/a\tb\\c", "/m/a b\\c"},
    {"/m/cr\rlf\n", "/m/cr lf"},
    {"/m/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "/m/cafe"},
    {"/m/raw\xff", "/m/raw \xed\xa0 x"},
    {"/m/\\t literally", "/m/in\tfolder/x"},
};

// What the restore file holds for kOddPaths, the last record first.
constexpr char kRestoreBytes[] = "/m/in\\tfolder/x\t/m/\\\\t literally\r\n"
                                 "/m/raw \xed\xa0 x\t/m/raw\xff\r\n"
                                 "/m/cafe\t/m/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n"
                                 "/m/cr lf\t/m/cr\\rlf\\n\r\n"
                                 "/m/a b\\\\c\t/m/a\\tb\\\\c\r\n"
                                 "/m/Plain.mp3\t/m/plain.mp3\r\n";

class StoredBytesTest : public testing::Test {
protected:
    static QString Text(const char* bytes) { return DecodeName(QByteArray(bytes)); }
    QString Folder() const { return tree.Root().chopped(1); }

    TempTree tree;
    LinuxFileSystem fs;
};

// Written from records packed as a run appends them, from records held as text, and by a file
// system that takes lines as text: the same bytes, and the same hash in the identities.
TEST_F(StoredBytesTest, TheRestoreFileAndItsIdentitiesHash) {
    FileCollection appended;
    FileCollection added;
    for (const OddPath& path : kOddPaths) {
        appended.Append(Text(path.Current), Text(path.Original));
        added.Add(OriginalFile{Text(path.Current), Text(path.Original)});
    }
    const QString ini = tree.Path("restore.ini");
    for (const FileCollection* files : {&appended, &added}) {
        ASSERT_TRUE(WriteRestoreFile(fs, *files, ini));
        EXPECT_EQ(tree.Read("restore.ini"), QByteArray(kRestoreBytes));
        const QList<QByteArray> header =
            tree.Read(".dorvane-identities").split('\n').first().split('\t');
        ASSERT_EQ(header.size(), 4);
        EXPECT_EQ(header.at(0), "dorvane-identities");
        EXPECT_EQ(header.at(2), "493f09420bd13585");
    }
    PlannedFileSystem plan(fs);
    ASSERT_TRUE(WriteRestoreFile(plan, appended, ini));
    EXPECT_EQ(EncodeName(plan.WrittenFiles().at(ini).join(u"\r\n"_s) + u"\r\n"_s),
              QByteArray(kRestoreBytes));

    // Read back, the file gives the paths again.
    FileCollection read;
    ReadRestoreFile(fs, read, ini);
    ASSERT_EQ(read.Count(), int(std::size(kOddPaths)));
    for (int position = 1; position <= read.Count(); ++position) {
        const OddPath& path = kOddPaths[std::size(kOddPaths) - size_t(position)];
        EXPECT_EQ(read.ValueAt(position).CurrentFileName, Text(path.Original)) << position;
        EXPECT_EQ(read.ValueAt(position).OriginalFileName, Text(path.Current)) << position;
    }
}

TEST_F(StoredBytesTest, TheJournalsLinesAndChecksums) {
    {
        Journal journal(Folder());
        for (const OddPath& path : kOddPaths)
            journal.Intend(Text(path.Original), Text(path.Current));
        journal.IntendTemporary(u"/m/A\t"_s, u"/m/a.tmp\\"_s, u"/m/a\n"_s);
        EXPECT_FALSE(journal.Refused());
    }
    QList<QByteArray> lines = tree.Read(".dorvane-journal").split('\n');
    ASSERT_EQ(lines.size(), 1 + 6 + 2 + 1);
    lines.removeFirst();
    EXPECT_EQ(lines.takeLast(), "");
    const QList<QByteArray> expected{
        "N\t/m/plain.mp3\tPlain.mp3\t78d7c39b",
        "N\t/m/a\\tb\\\\c\ta b\\\\c\taa4d8565",
        "N\t/m/cr\\rlf\\n\tcr lf\tdfc9852a",
        "N\t/m/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\tcafe\t8f999e6d",
        "N\t/m/raw\xff\traw \xed\xa0 x\tecf74a44",
        "R\t/m/\\\\t literally\t/m/in\\tfolder/x\td1c5147d",
        "T\t/m/A\\t\t/m/a.tmp\\\\\t/m/a\\n\t380c35de",
        "X\t2949672c",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(StoredBytesTest, TheCopyMapsLines) {
    QString problem;
    {
        CopyMap map = CopyMap::Load(Folder(), Text("/src\t\\"), problem);
        ASSERT_TRUE(problem.isEmpty());
        map.OpenLog(tree.Path(".dorvane-tmp"));
        for (const OddPath& path : kOddPaths) {
            MapEntry entry;
            entry.Dest = Text(path.Current).sliced(1);
            entry.Size = 12;
            entry.SourceMtime = 1700000000123456789;
            entry.DestMtime = -5;
            map.Set(Text(path.Original).sliced(1), entry);
        }
        MapEntry folder;
        folder.Folder = true;
        folder.Dest = u"M\r"_s;
        map.Set(u"m\\"_s, folder);
        map.Forget(Text("m/raw\xff"));
        map.CloseLog();
    }
    EXPECT_EQ(tree.Read(".dorvane-map"),
              QByteArray("dorvane copy map 1\t/src\\t\\\\\n"
                         "F\tm/plain.mp3\tm/Plain.mp3\t12\t1700000000123456789\t-5\t-1\t-1\n"
                         "F\tm/a\\tb\\\\c\tm/a b\\\\c\t12\t1700000000123456789\t-5\t-1\t-1\n"
                         "F\tm/cr\\rlf\\n\tm/cr lf\t12\t1700000000123456789\t-5\t-1\t-1\n"
                         "F\tm/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\tm/cafe\t12\t"
                         "1700000000123456789\t-5\t-1\t-1\n"
                         "F\tm/raw\xff\tm/raw \xed\xa0 x\t12\t1700000000123456789\t-5\t-1\t-1\n"
                         "F\tm/\\\\t literally\tm/in\\tfolder/x\t12\t1700000000123456789\t-5\t-1"
                         "\t-1\n"
                         "D\tm\\\\\tM\\r\n"
                         "X\tm/raw\xff\n"));
}

} // namespace
