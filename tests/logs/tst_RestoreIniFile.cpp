// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/FileCollection.h"
#include "logs/RestoreIniFile.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "platform/NameCodec.h"
#include "platform/PlannedFileSystem.h"
#include "platform/TextEscapes.h"
#include "run/RecordRename.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

Failure FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure;
    }
    return Failure(0, {});
}

// The records as "original > current", in list order.
QStringList Records(const FileCollection& files) {
    QStringList all;
    for (const OriginalFile& record : files.NewEnum())
        all.append(record.OriginalFileName + u" > "_s + record.CurrentFileName);
    return all;
}

class RestoreRecordsTest : public testing::Test {
protected:
    QString P(const char* relative) const { return tree.Path(relative); }
    QByteArray B(const char* relative) const { return tree.Bytes(relative); }
    QString IniPath() const { return tree.Path("restore.ini"); }

    TempTree tree;
    LinuxFileSystem fs;
};

TEST_F(RestoreRecordsTest, TwoRenamesGiveTwoLinesTheLatestFirst) {
    tree.Make({"A", "C"});
    FileCollection files;
    RecordRename(fs, files, P("A"), P("B"));
    RecordRename(fs, files, P("C"), P("D"));
    ASSERT_TRUE(WriteRestoreFile(fs, files, IniPath()));
    EXPECT_EQ(tree.Read("restore.ini"),
              B("C") + '\t' + B("D") + "\r\n" + B("A") + '\t' + B("B") + "\r\n");
    EXPECT_EQ(tree.Read("B"), QByteArray("A"));
    EXPECT_EQ(tree.Read("D"), QByteArray("C"));
}

// A line stands for one rename as it was made: a later rename of an entry recorded before,
// in this run or an earlier one, gets a line of its own and is never merged into the earlier.
TEST_F(RestoreRecordsTest, ALaterRenameOfARecordedEntryGetsALineOfItsOwn) {
    tree.Make({"A", "C", "F"});
    {
        FileCollection first;
        RecordRename(fs, first, P("A"), P("B"));
        RecordRename(fs, first, P("C"), P("D"));
        WriteRestoreFile(fs, first, IniPath());
    }
    FileCollection files;
    LoadRestoreFile(fs, files, IniPath());
    EXPECT_EQ(Records(files),
              (QStringList{P("A") + u" > "_s + P("B"), P("C") + u" > "_s + P("D")}));
    RecordRename(fs, files, P("D"), P("E"));
    RecordRename(fs, files, P("F"), P("G"));
    RecordRename(fs, files, P("E"), P("D"));
    ASSERT_TRUE(WriteRestoreFile(fs, files, IniPath()));
    EXPECT_EQ(tree.Read("restore.ini"), B("E") + '\t' + B("D") + "\r\n" + B("F") + '\t' + B("G") +
                                            "\r\n" + B("D") + '\t' + B("E") + "\r\n" + B("C") +
                                            '\t' + B("D") + "\r\n" + B("A") + '\t' + B("B") +
                                            "\r\n");
    // The file reads back: a current path recorded twice is legal once a rename between the
    // two took the entry away from it.
    FileCollection again;
    ReadRestoreFile(fs, again, IniPath());
    EXPECT_EQ(again.Count(), 5);
}

// A folder renamed in pass 1, an entry inside renamed in pass 1, the folder renamed again in
// pass 2: three lines in the order made, so that undone in reverse each finds its entry.
TEST_F(RestoreRecordsTest, AFolderRenamedAgainAfterRenamesInsideKeepsTheOrder) {
    tree.Make({"D/", "D/x"});
    FileCollection files;
    RecordRename(fs, files, P("D"), P("E"));
    RecordRename(fs, files, P("E/x"), P("E/y"));
    RecordRename(fs, files, P("E"), P("G"));
    EXPECT_EQ(Records(files),
              (QStringList{P("D") + u" > "_s + P("E"), P("E/x") + u" > "_s + P("E/y"),
                           P("E") + u" > "_s + P("G")}));
}

TEST_F(RestoreRecordsTest, ARefusedRenameIsPassedUpAndNothingIsRecorded) {
    tree.Make({"a", "b"});
    FileCollection files;
    EXPECT_EQ(FailureOf([&] { RecordRename(fs, files, P("a"), P("b")); }).Number, 58);
    EXPECT_EQ(FailureOf([&] { RecordRename(fs, files, P("none"), P("c")); }).Number, 53);
    EXPECT_EQ(files.Count(), 0);
    EXPECT_EQ(tree.Names(), (QList<QByteArray>{"a", "b"}));
}

// After a folder rename, a record names a path below the folder's old name that a new entry
// may take: nothing on disk is there, so the rename is made and recorded.
TEST_F(RestoreRecordsTest, APathARecordLeftBehindCanBeTakenAgain) {
    tree.Make({"D/", "D/x", "F/", "F/y0"});
    FileCollection files;
    RecordRename(fs, files, P("D/x"), P("D/y"));
    RecordRename(fs, files, P("D"), P("E"));
    RecordRename(fs, files, P("F"), P("D"));
    RecordRename(fs, files, P("D/y0"), P("D/y"));
    EXPECT_EQ(files.Count(), 4);
    ASSERT_TRUE(WriteRestoreFile(fs, files, IniPath()));
    FileCollection again;
    ReadRestoreFile(fs, again, IniPath());
    EXPECT_EQ(again.Count(), 4);
}

TEST_F(RestoreRecordsTest, NoRecordsWriteNothingAndLeaveAnEarlierFileAsItWas) {
    FileCollection files;
    EXPECT_FALSE(WriteRestoreFile(fs, files, IniPath()));
    EXPECT_FALSE(tree.Exists("restore.ini"));
    tree.WriteFile("restore.ini", "earlier\r\n");
    EXPECT_FALSE(WriteRestoreFile(fs, files, IniPath()));
    EXPECT_EQ(tree.Read("restore.ini"), QByteArray("earlier\r\n"));
}

TEST_F(RestoreRecordsTest, AFailedWriteLeavesTheEarlierFileByteForByte) {
    tree.Make({"F/", "F/a"});
    const QByteArray earlier = B("F/old") + '\t' + B("F/a") + "\r\n";
    tree.WriteFile("F/restore.ini", earlier);
    FileCollection files;
    files.Add(OriginalFile{P("F/a"), P("F/b")});
    Immutable frozen(B("F"));
    if (!frozen.IsSet())
        GTEST_SKIP() << "chattr +i does not work here (needs root on ext4 or similar)";
    EXPECT_EQ(FailureOf([&] { WriteRestoreFile(fs, files, P("F/restore.ini")); }).Number, 70);
    EXPECT_EQ(tree.Read("F/restore.ini"), earlier);
}

// Linux allows every byte but "/" and NUL in a name; each must come back exactly.
TEST_F(RestoreRecordsTest, OddPathsRoundTripThroughTheFile) {
    const QList<QByteArray> names{"tab\there",  "new\nline", "cr\rname",      "back\\slash",
                                  "trailing\\", "caf\xe9",   "\\t literally", "mixed\t\\\n\xff"};
    tree.MakeFolder("in\tfolder");
    for (const QByteArray& name : names)
        tree.MakeFile("in\tfolder/" + name);
    FileCollection files;
    for (const QByteArray& name : names)
        RecordRename(fs, files, tree.Path("in\tfolder/" + name),
                     tree.Path("in\tfolder/" + name + " (2)"));
    WriteRestoreFile(fs, files, IniPath());

    const QByteArray written = tree.Read("restore.ini");
    EXPECT_EQ(written.count("\r\n"), names.size());
    EXPECT_EQ(written.count('\t'), names.size());
    EXPECT_TRUE(written.contains("caf\xe9"));
    EXPECT_TRUE(written.contains("in\\tfolder/tab\\there"));
    EXPECT_TRUE(written.contains("back\\\\slash"));

    FileCollection read;
    ReadRestoreFile(fs, read, IniPath());
    QStringList expected;
    for (int position = files.Count(); position >= 1; --position)
        expected.append(files.Item(position)->OriginalFileName + u" > "_s +
                        files.Item(position)->CurrentFileName);
    EXPECT_EQ(Records(read), expected);

    // And the paths read back still name the entries on disk.
    for (const OriginalFile& record : read.NewEnum())
        fs.Rename(record.CurrentFileName, record.OriginalFileName);
    QList<QByteArray> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tree.Names("in\tfolder/"), sorted);
}

// Records of every odd kind, and enough of them that the file is written in several blocks.
FileCollection ManyOddRecords(int count) {
    static const char16_t* tails[] = {
        u"plain",           u"tab\there", u"new\nline\r", u"back\\", u"caf\u00e9 \U0001F600",
        u"raw \xdcff\xdc80"};
    FileCollection files;
    for (int i = 0; i < count; ++i) {
        const QString tail = QString::fromUtf16(tails[i % std::size(tails)]);
        const QString folder = u"/music/Artist "_s + QString::number(i / 50) + u"/Album_"_s;
        files.Add(OriginalFile{folder + u"old_"_s + tail + QString::number(i),
                               folder + u"New "_s + tail + QString::number(i)});
    }
    return files;
}

// What the file must hold: the lines built whole, the last record first, each encoded alone.
QByteArray ExpectedBytes(const FileCollection& files) {
    QByteArray bytes;
    for (int position = files.Count(); position >= 1; --position) {
        const OriginalFilePtr r = files.Item(position);
        bytes +=
            EncodeName(EscapeField(r->OriginalFileName) + u'\t' + EscapeField(r->CurrentFileName));
        bytes += "\r\n";
    }
    return bytes;
}

TEST_F(RestoreRecordsTest, TheFileWrittenLineByLineIsByteForByteTheWholeLines) {
    const FileCollection files = ManyOddRecords(30000);
    tree.WriteFile("restore.ini", "earlier\r\n");
    ASSERT_TRUE(WriteRestoreFile(fs, files, IniPath()));
    const QByteArray expected = ExpectedBytes(files);
    ASSERT_GT(expected.size(), 2 << 20) << "several blocks";
    EXPECT_TRUE(tree.Read("restore.ini") == expected);
    EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});

    // A file system that takes whole lines only gets the same lines.
    PlannedFileSystem plan(fs);
    ASSERT_TRUE(WriteRestoreFile(plan, files, IniPath()));
    const QStringList planned = plan.WrittenFiles().at(IniPath());
    ASSERT_EQ(planned.size(), files.Count());
    EXPECT_EQ(planned.front(), EscapeField(files.Item(files.Count())->OriginalFileName) + u'\t' +
                                   EscapeField(files.Item(files.Count())->CurrentFileName));
    EXPECT_TRUE(EncodeName(planned.join(u"\r\n"_s) + u"\r\n"_s) == expected);
}

// Records appended, as a run's renames are, are written as the same records added whole.
TEST_F(RestoreRecordsTest, AppendedRecordsAreWrittenByteForByteAsRecordsAddedWhole) {
    const FileCollection whole = ManyOddRecords(3000);
    FileCollection appended;
    for (const OriginalFile& record : whole.NewEnum())
        appended.Append(record);
    ASSERT_TRUE(WriteRestoreFile(fs, appended, IniPath()));
    EXPECT_TRUE(tree.Read("restore.ini") == ExpectedBytes(whole));
}

// A record that cannot be written (half a surrogate pair, which no name on disk can hold) met
// after several blocks are out: the earlier file stays byte for byte, nothing else is left.
TEST_F(RestoreRecordsTest, ARecordThatCannotBeWrittenLeavesTheEarlierFileWhole) {
    FileCollection files;
    files.Add(OriginalFile{u"/bad"_s, u"/half "_s + QChar(char16_t(0xD83D))});
    FileCollection more = ManyOddRecords(30000);
    for (const OriginalFile& record : more.NewEnum())
        files.Add(record);
    const QByteArray earlier = "/old\t/a\r\n";
    tree.WriteFile("restore.ini", earlier);

    EXPECT_EQ(FailureOf([&] { WriteRestoreFile(fs, files, IniPath()); }).Number,
              FailureNumber::InvalidCall);
    EXPECT_EQ(tree.Read("restore.ini"), earlier);
    EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
    EXPECT_EQ(fs.ReadTextLines(IniPath()), QStringList{u"/old\t/a"_s});
}

TEST_F(RestoreRecordsTest, OnlyTheFirstTabSeparatesThePaths) {
    tree.WriteFile("restore.ini", "/a\t/b\tc\r\n");
    FileCollection files;
    ReadRestoreFile(fs, files, IniPath());
    EXPECT_EQ(Records(files), QStringList{u"/a > /b\tc"_s});
}

TEST_F(RestoreRecordsTest, AnEmptyFileHoldsNoRecords) {
    tree.WriteFile("restore.ini", "");
    FileCollection files;
    ReadRestoreFile(fs, files, IniPath());
    EXPECT_EQ(files.Count(), 0);
}

TEST_F(RestoreRecordsTest, ReadingKeepsTheFileOrderAndLoadingReversesIt) {
    tree.WriteFile("restore.ini", "/1\t/one\r\n/2\t/two\r\n/3\t/three\r\n");
    FileCollection read;
    ReadRestoreFile(fs, read, IniPath());
    EXPECT_EQ(Records(read), (QStringList{u"/1 > /one"_s, u"/2 > /two"_s, u"/3 > /three"_s}));
    FileCollection loaded;
    LoadRestoreFile(fs, loaded, IniPath());
    EXPECT_EQ(Records(loaded), (QStringList{u"/3 > /three"_s, u"/2 > /two"_s, u"/1 > /one"_s}));
    EXPECT_EQ(loaded.Item(2)->CurrentFileName, u"/two"_s);
}

// Positions were once counted in 16 bits; nothing here stops at 32,767.
TEST_F(RestoreRecordsTest, MoreRecordsThanSixteenBitsCountRoundTrip) {
    FileCollection files;
    for (int i = 0; i < 40000; ++i)
        files.Add(OriginalFile{u"/o"_s + QString::number(i), u"/c"_s + QString::number(i)});
    WriteRestoreFile(fs, files, IniPath());
    FileCollection loaded;
    LoadRestoreFile(fs, loaded, IniPath());
    ASSERT_EQ(loaded.Count(), 40000);
    EXPECT_EQ(loaded.Item(1)->CurrentFileName, u"/c0"_s);
    EXPECT_EQ(loaded.Item(40000)->OriginalFileName, u"/o39999"_s);
}

// The real disk with lines taken as text only, as a file system that cannot take bytes takes
// them: the restore file written through it is the one every record's text gives.
class TextOnlyDisk : public FileSystem {
public:
    QString StartListing(const QString& p) override { return m_disk.StartListing(p); }
    QString NextName() override { return m_disk.NextName(); }
    int Attributes(const QString& p) override { return m_disk.Attributes(p); }
    QString FindPlainFile(const QString& p) override { return m_disk.FindPlainFile(p); }
    void Rename(const QString& from, const QString& to) override { m_disk.Rename(from, to); }
    void DeleteFile(const QString& p) override { m_disk.DeleteFile(p); }
    QStringList ReadTextLines(const QString& p) override { return m_disk.ReadTextLines(p); }
    void WriteTextLines(const QString& p, const QStringList& lines) override {
        m_disk.WriteTextLines(p, lines);
    }
    void WriteTextLinesFrom(const QString& p, const LineSource& next) override {
        m_disk.WriteTextLinesFrom(p, next);
    }
    QString RealPath(const QString& p) override { return m_disk.RealPath(p); }

private:
    LinuxFileSystem m_disk;
};

QString Units(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

// A random name of pieces of every kind a path can bring: ASCII, accents, CJK, emoji, the
// characters that are escaped, a name's undecodable bytes as DecodeName gives them (two of
// which may meet in a valid sequence's order, or follow a high surrogate and so make a pair
// with it), characters whose bytes lie next to the surrogates'.
QString RandomName(std::mt19937& random) {
    static const QString pieces[] = {
        u"plain"_s,
        u" 01 - Track.mp3"_s,
        u"caf\u00e9 na\u00efve \u00c5"_s,
        u"\u4e2d\u6587\u540d"_s,
        u"\U0001F600\U0001F3B5"_s,
        u"\t"_s,
        u"\\"_s,
        u"\r"_s,
        u"\n"_s,
        u"\\t"_s,
        DecodeName("\xff"),
        DecodeName("raw \x80\xfe"),
        DecodeName("\xc3") + DecodeName("\xa9"),
        DecodeName("\xed\xa0\x80"),
        Units({0xD83D}) + DecodeName("\x80"),
        Units({0xD7FF, 0xE000, 0xFFFF, 0x07FF, 0x0800, 0x007F}),
        QString(9, u'x'),
    };
    QString name;
    const int count = std::uniform_int_distribution<int>(1, 5)(random);
    for (int i = 0; i < count; ++i)
        name += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
    return name;
}

// Random records: most renames within a folder (a few folders, met again and again, some of
// odd names, some deep), some between folders, one too long to be packed. Every current path
// is told apart by its number, so that the records can be added under their keys too.
std::vector<OriginalFile> RandomRecords(std::mt19937& random, int count) {
    std::vector<QString> folders{u"/"_s, u"/music/Artist/Album/"_s};
    for (int i = 0; i < 6; ++i)
        folders.push_back(folders[size_t(i) % folders.size()] + RandomName(random) + u'/');
    std::vector<OriginalFile> records;
    for (int i = 0; i < count; ++i) {
        const QString& folder =
            folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(random)];
        const QString number = u" #"_s + QString::number(i);
        OriginalFile record{folder + RandomName(random), folder + RandomName(random) + number};
        const int shape = std::uniform_int_distribution<int>(0, 99)(random);
        if (shape < 10)
            record.CurrentFileName =
                folders[size_t(shape) % folders.size()] + u"moved "_s + RandomName(random) + number;
        if (i == 17)
            record.OriginalFileName = folder + QString(70000, u'L');
        records.push_back(std::move(record));
    }
    return records;
}

// The file every record's text gives: its two paths escaped, a tab between, encoded.
QByteArray TextBytes(const FileCollection& files) {
    QByteArray bytes;
    for (int position = files.Count(); position >= 1; --position) {
        const OriginalFile r = files.ValueAt(position);
        bytes +=
            EncodeName(EscapeField(r.OriginalFileName) + u'\t' + EscapeField(r.CurrentFileName));
        bytes += "\r\n";
    }
    return bytes;
}

struct MadeCase {
    const char* how;
    std::function<void(FileCollection& files, const std::vector<OriginalFile>& records)> make;
};

void PrintTo(const MadeCase& c, std::ostream* os) {
    *os << c.how;
}

class RestoreFileBothWaysTest : public testing::TestWithParam<MadeCase> {};

// However the records were made, the restore file written from them is byte for byte the one
// their texts give, as a file system that takes lines as text writes it.
TEST_P(RestoreFileBothWaysTest, WritesTheBytesOfTheRecordsText) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        const std::vector<OriginalFile> records = RandomRecords(random, 1000);
        FileCollection files;
        GetParam().make(files, records);
        ASSERT_EQ(files.Count(), int(records.size()));
        TempTree tree;
        LinuxFileSystem fs;
        TextOnlyDisk textOnly;
        ASSERT_TRUE(WriteRestoreFile(fs, files, tree.Path("restore.ini")));
        ASSERT_TRUE(WriteRestoreFile(textOnly, files, tree.Path("as text")));
        const QByteArray written = tree.Read("restore.ini");
        EXPECT_TRUE(written == tree.Read("as text")) << GetParam().how << ", seed " << seed;
        EXPECT_TRUE(written == TextBytes(files)) << GetParam().how << ", seed " << seed;

        // Read back, the file gives the records again, and written again the same bytes.
        FileCollection loaded;
        LoadRestoreFile(fs, loaded, tree.Path("restore.ini"));
        ASSERT_TRUE(WriteRestoreFile(fs, loaded, tree.Path("again")));
        EXPECT_TRUE(tree.Read("again") == written) << GetParam().how << ", seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, RestoreFileBothWaysTest,
    testing::Values(MadeCase{"added under their keys",
                             [](FileCollection& files, const std::vector<OriginalFile>& records) {
                                 for (const OriginalFile& record : records)
                                     files.Add(record);
                             }},
                    MadeCase{"appended, as a run's renames are",
                             [](FileCollection& files, const std::vector<OriginalFile>& records) {
                                 for (const OriginalFile& record : records)
                                     files.Append(record.OriginalFileName, record.CurrentFileName);
                             }},
                    MadeCase{"appended, every third read as a record and one changed",
                             [](FileCollection& files, const std::vector<OriginalFile>& records) {
                                 for (const OriginalFile& record : records)
                                     files.Append(record);
                                 for (int position = 1; position <= files.Count(); position += 3)
                                     files.Item(position);
                                 files.Item(7)->CurrentFileName += u"\tchanged\\"_s;
                             }},
                    MadeCase{"added and appended in turn",
                             [](FileCollection& files, const std::vector<OriginalFile>& records) {
                                 for (size_t i = 0; i < records.size(); ++i) {
                                     if (i % 4 == 1)
                                         files.Add(records[i]);
                                     else
                                         files.Append(records[i]);
                                 }
                             }},
                    MadeCase{"loaded from an earlier restore file, then appended to",
                             [](FileCollection& files, const std::vector<OriginalFile>& records) {
                                 TempTree tree;
                                 LinuxFileSystem fs;
                                 FileCollection earlier;
                                 const size_t half = records.size() / 2;
                                 for (size_t i = 0; i < half; ++i)
                                     earlier.Append(records[i]);
                                 WriteRestoreFile(fs, earlier, tree.Path("restore.ini"));
                                 LoadRestoreFile(fs, files, tree.Path("restore.ini"));
                                 for (size_t i = half; i < records.size(); ++i)
                                     files.Append(records[i]);
                             }}));

struct UnwritableCase {
    const char* what;
    QString text;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.what;
}

class UnwritableRecordTest : public testing::TestWithParam<UnwritableCase> {};

// A text that no name on disk holds (half a surrogate pair, a NUL) stops the writing, packed
// or not, in a folder's name or in a record's own, either way alike: the earlier file stays.
TEST_P(UnwritableRecordTest, FailsBothWaysAndLeavesTheEarlierFileWhole) {
    std::mt19937 random(7);
    const std::vector<OriginalFile> records = RandomRecords(random, 600);
    const QString& bad = GetParam().text;
    const std::vector<OriginalFile> badOnes{{u"/a/"_s + bad + u"/x"_s, u"/a/"_s + bad + u"/y"_s},
                                            {u"/a/b"_s + bad, u"/a/c"_s},
                                            {u"/a/b"_s, u"/a/c"_s + bad + u"\t"_s},
                                            {u"/a/b"_s + bad, u"/d/c"_s}};
    for (size_t k = 0; k < badOnes.size(); ++k) {
        for (const bool packed : {true, false}) {
            FileCollection files;
            for (size_t i = 0; i < records.size(); ++i) {
                if (i == 300)
                    packed ? files.Append(badOnes[k]) : void(files.Add(badOnes[k]));
                files.Append(records[i]);
            }
            TempTree tree;
            LinuxFileSystem fs;
            TextOnlyDisk textOnly;
            const QByteArray earlier = "/old\t/a\r\n";
            tree.WriteFile("restore.ini", earlier);
            EXPECT_EQ(
                FailureOf([&] { WriteRestoreFile(fs, files, tree.Path("restore.ini")); }).Number,
                FailureNumber::InvalidCall)
                << GetParam().what << ", record " << k << (packed ? ", packed" : "");
            EXPECT_EQ(FailureOf([&] {
                          WriteRestoreFile(textOnly, files, tree.Path("restore.ini"));
                      }).Number,
                      FailureNumber::InvalidCall)
                << GetParam().what << ", record " << k << (packed ? ", packed" : "");
            EXPECT_EQ(tree.Read("restore.ini"), earlier);
            EXPECT_EQ(tree.Names(), QList<QByteArray>{"restore.ini"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, UnwritableRecordTest,
                         testing::Values(UnwritableCase{"a high surrogate alone", Units({0xD83D})},
                                         UnwritableCase{"a low surrogate alone", Units({0xDE00})},
                                         UnwritableCase{"a surrogate below the bytes'",
                                                        Units({u'a', 0xDC7F})},
                                         UnwritableCase{"a NUL", Units({u'a', 0x0000, u'b'})}));

struct DamageCase {
    const char* bytes;
    int size;
    int line;
    const char* problem;
};

class DamagedRestoreFileTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRestoreFileTest, IsRefusedWholeNamingFileLineAndProblem) {
    TempTree tree;
    tree.WriteFile("restore.ini", QByteArray(GetParam().bytes, GetParam().size));
    LinuxFileSystem fs;
    FileCollection files;
    files.Add(OriginalFile{u"/earlier"_s, u"/recorded"_s});

    const Failure failure =
        FailureOf([&] { ReadRestoreFile(fs, files, tree.Path("restore.ini")); });
    EXPECT_EQ(failure.Number, 75);
    EXPECT_TRUE(failure.Text.contains(tree.Path("restore.ini"))) << failure.what();
    EXPECT_TRUE(failure.Text.contains(u"line "_s + QString::number(GetParam().line) + u':'))
        << failure.what();
    EXPECT_TRUE(failure.Text.contains(QLatin1StringView(GetParam().problem))) << failure.what();
    EXPECT_EQ(Records(files), QStringList{u"/earlier > /recorded"_s});

    FileCollection loaded;
    loaded.Add(OriginalFile{u"/earlier"_s, u"/recorded"_s});
    EXPECT_EQ(FailureOf([&] { LoadRestoreFile(fs, loaded, tree.Path("restore.ini")); }).Number, 75);
    EXPECT_EQ(Records(loaded), QStringList{u"/earlier > /recorded"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRestoreFileTest,
    testing::Values(DamageCase{"/a\t/b\r\n\r\n", 9, 2, "empty"},
                    DamageCase{"/a/b\r\n", 6, 1, "no tab"},
                    DamageCase{"/a\t/b\r\n/c\t/b\r\n", 14, 2, "stands on line 1"},
                    DamageCase{"/x\t/recorded\r\n", 14, 1, "recorded already"},
                    DamageCase{"/a\\x\t/b\r\n", 9, 1, "backslash at column 3"},
                    DamageCase{"/a\t/b\\\r\n", 8, 1, "backslash at column 6"},
                    // Columns count characters, not bytes: "\xc3\xa9" is one.
                    DamageCase{"/\xc3\xa9\t/b\\x\r\n", 10, 1, "backslash at column 6"},
                    DamageCase{"\t/b\r\n", 5, 1, "empty"}, DamageCase{"/a\t\r\n", 5, 1, "empty"},
                    DamageCase{"/a\t/b\n", 6, 1, "line feed"},
                    DamageCase{"/a\t/b\r\n/c\0\t/d\r\n", 15, 2, "NUL"},
                    DamageCase{"/a\t/b\r\n/c\t/d", 12, 2, "no line end"}));

} // namespace
