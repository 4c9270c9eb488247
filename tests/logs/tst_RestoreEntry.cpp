// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/ErrorCollection.h"
#include "logs/ErrorLog.h"
#include "logs/FileCollection.h"
#include "logs/RestoreEntry.h"
#include "logs/RestoreIniFile.h"
#include "platform/LinuxFileSystem.h"
#include "run/RecordRename.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QStringList Errors(const ErrorCollection& errors) {
    QStringList all;
    for (const OriginalError& error : errors.NewEnum())
        all.append(QString::number(error.ErrorNumber) + u' ' + error.CurrentFileName + u" > "_s +
                   error.OriginalFileName);
    return all;
}

// A restore run over the chosen folder: its restore file read and every record restored in
// file order.
class RestoreFileTest : public testing::Test {
protected:
    void RestoreAll(const QString& chosenFolder) {
        FileCollection records;
        ReadRestoreFile(fs, records, chosen.Path("restore.ini"));
        for (int position = 1; position <= records.Count(); ++position)
            RestoreFile(fs, *records.Item(position), errors, chosenFolder);
    }
    void RestoreAll() { RestoreAll(chosen.Path("").chopped(1)); }

    QString P(const char* relative) const { return chosen.Path(relative); }

    TempTree chosen;
    LinuxFileSystem fs;
    ErrorCollection errors;
};

TEST_F(RestoreFileTest, AChainOfRenamesIsUndoneInFileOrder) {
    chosen.Make({"X", "Z"});
    FileCollection records;
    RecordRename(fs, records, P("X"), P("Y"));
    RecordRename(fs, records, P("Z"), P("X"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    RestoreAll();
    EXPECT_EQ(errors.Count(), 0) << Errors(errors).join(u'\n').toStdString();
    EXPECT_EQ(chosen.Snapshot(),
              (QList<QByteArray>{"X=X", "Z=Z", "restore.ini=" + chosen.Read("restore.ini")}));
}

TEST_F(RestoreFileTest, AMissingEntryGivesOneErrorAndTheRestIsRestored) {
    chosen.Make({"a", "c", "e"});
    FileCollection records;
    RecordRename(fs, records, P("a"), P("b"));
    RecordRename(fs, records, P("c"), P("d"));
    RecordRename(fs, records, P("e"), P("f"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    ::unlink(chosen.Bytes("d").constData());
    RestoreAll();
    EXPECT_EQ(Errors(errors), QStringList{u"53 "_s + P("d") + u" > "_s + P("c")});
    EXPECT_EQ(errors.Item(1)->ErrorDesc, u"File not found"_s);
    EXPECT_EQ(chosen.Names(), (QList<QByteArray>{"a", "e", "restore.ini"}));
}

TEST_F(RestoreFileTest, AnEarlierNameTakenGives58AndBothEntriesStay) {
    chosen.Make({"a"});
    FileCollection records;
    RecordRename(fs, records, P("a"), P("b"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    chosen.WriteFile("a", "newcomer");
    RestoreAll();
    EXPECT_EQ(Errors(errors), QStringList{u"58 "_s + P("b") + u" > "_s + P("a")});
    EXPECT_EQ(errors.Item(1)->ErrorDesc, u"File already exists"_s);
    EXPECT_EQ(chosen.Read("a"), QByteArray("newcomer"));
    EXPECT_EQ(chosen.Read("b"), QByteArray("a"));
}

TEST_F(RestoreFileTest, TwoFailuresForOneEarlierNameKeepTheFirst) {
    chosen.WriteFile("restore.ini", (P("a") + u"\t"_s + P("gone1") + u"\r\n"_s + P("a") + u"\t"_s +
                                     P("gone2") + u"\r\n"_s)
                                        .toUtf8());
    RestoreAll();
    EXPECT_EQ(Errors(errors), QStringList{u"53 "_s + P("gone1") + u" > "_s + P("a")});
}

// A folder renamed in pass 1 and again in pass 2, with an entry renamed inside it in pass 1:
// undone in reverse order, the folder first gets its pass-1 name back, so the entry inside is
// found where its record says, and then the folder its first name.
TEST_F(RestoreFileTest, AnEntryInsideAFolderRenamedTwiceComesBack) {
    chosen.Make({"D/", "D/x"});
    FileCollection records;
    RecordRename(fs, records, P("D"), P("E"));
    RecordRename(fs, records, P("E/x"), P("E/y"));
    RecordRename(fs, records, P("E"), P("G"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    RestoreAll();
    EXPECT_EQ(Errors(errors), QStringList{});
    EXPECT_EQ(chosen.Names("D/"), QList<QByteArray>{"x"});
}

// An earlier name that another entry took after its first owner left it: the later rename
// is undone first and frees the name.
TEST_F(RestoreFileTest, ANameTakenInBetweenIsFreedBeforeItIsGivenBack) {
    chosen.Make({"D/", "D/x", "F/", "F/y0"});
    FileCollection records;
    RecordRename(fs, records, P("D/x"), P("D/y"));
    RecordRename(fs, records, P("D"), P("E"));
    RecordRename(fs, records, P("F"), P("D"));
    RecordRename(fs, records, P("D/y0"), P("D/y"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    RestoreAll();
    EXPECT_EQ(Errors(errors), QStringList{});
    EXPECT_EQ(chosen.Snapshot(), (QList<QByteArray>{"D/", "D/x=D/x", "F/", "F/y0=F/y0",
                                                    "restore.ini=" + chosen.Read("restore.ini")}));
}

TEST_F(RestoreFileTest, TheErrorLogListsTheFailuresNewestFirst) {
    chosen.Make({"a", "c"});
    FileCollection records;
    RecordRename(fs, records, P("a"), P("b"));
    RecordRename(fs, records, P("c"), P("d"));
    WriteRestoreFile(fs, records, P("restore.ini"));
    chosen.WriteFile("a", "newcomer");
    ::unlink(chosen.Bytes("d").constData());
    RestoreAll();
    ASSERT_TRUE(WriteErrorLog(fs, errors, P("error.txt")));
    // The file lists c's record first, so its error is the older one and comes last.
    EXPECT_EQ(chosen.Read("error.txt"), "58\tFile already exists\t" + chosen.Bytes("b") + '\t' +
                                            chosen.Bytes("a") + "\r\n53\tFile not found\t" +
                                            chosen.Bytes("d") + '\t' + chosen.Bytes("c") + "\r\n");
}

TEST_F(RestoreFileTest, AChosenFolderReachedThroughALinkRestoresAsUsual) {
    chosen.Make({"real/", "real/a"});
    chosen.MakeLink("link", "real");
    FileCollection records;
    RecordRename(fs, records, P("link/a"), P("link/b"));
    WriteRestoreFile(fs, records, P("link/restore.ini"));
    FileCollection read;
    ReadRestoreFile(fs, read, P("link/restore.ini"));
    RestoreFile(fs, *read.Item(1), errors, P("link"));
    EXPECT_EQ(errors.Count(), 0);
    EXPECT_EQ(chosen.Names("real/"), (QList<QByteArray>{"a", "restore.ini"}));
}

// A restore file is input from outside. Records that would rename anything outside the chosen
// folder, or move an entry in or out of it, are listed as errors and nothing outside moves.
TEST_F(RestoreFileTest, RecordsPointingOutsideTheChosenFolderRenameNothing) {
    TempTree outside{"victim", "victim2", "victim3", "victim4", "vdir/", "vdir/inner"};
    chosen.Make({"sub/", "sub/inner", "mine", "mine2", "mine3", "back2"});
    chosen.MakeLink("escape", outside.Bytes("").chopped(1));
    const QString out = outside.Root();
    const QString in = chosen.Root();
    // "../<outside folder's name>/" seen from a folder of the chosen one's parent.
    const QString upAndOver = in + u"sub/../../"_s + out.section(u'/', -2, -2) + u'/';
    const QList<std::pair<QString, QString>> lines{
        {out + u"renamed"_s, out + u"victim"_s},
        {out + u"stolen"_s, in + u"mine"_s},
        {in + u"pulled"_s, out + u"victim2"_s},
        {in + u"x"_s, upAndOver + u"victim3"_s},
        {in + u"pulled2"_s, in + u"escape/victim4"_s},
        {in + u"escape/stolen2"_s, in + u"mine2"_s},
        {u"relative"_s, in + u"mine3"_s},
        {in + u"subrenamed"_s, in + u"sub/.."_s},
        {in + u"rootrenamed"_s, in.chopped(1)},
        {in + u"vdir"_s, in + u"escape/vdir"_s},
        // The one record that stays inside, though through "..".
        {in + u"back"_s, in + u"sub/../back2"_s},
    };
    QByteArray file;
    for (const auto& [original, current] : lines)
        file += (original + u'\t' + current + u"\r\n"_s).toUtf8();
    chosen.WriteFile("restore.ini", file);
    const auto outsideBefore = outside.Snapshot();

    RestoreAll();
    ASSERT_TRUE(WriteErrorLog(fs, errors, P("error.txt")));

    EXPECT_EQ(outside.Snapshot(), outsideBefore);
    EXPECT_EQ(chosen.Names(), (QList<QByteArray>{"back", "error.txt", "escape", "mine", "mine2",
                                                 "mine3", "restore.ini", "sub"}));
    ASSERT_EQ(errors.Count(), lines.size() - 1);
    for (const OriginalError& error : errors.NewEnum()) {
        EXPECT_EQ(error.ErrorNumber, 75) << error.CurrentFileName.toStdString();
        EXPECT_EQ(error.ErrorDesc, u"Path lies outside the chosen folder"_s);
    }
    const QByteArray log = chosen.Read("error.txt");
    EXPECT_EQ(log.count("\r\n"), lines.size() - 1);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(
            log.contains('\t' + lines[i].second.toUtf8() + '\t' + lines[i].first.toUtf8() + "\r\n"))
            << "line " << i;
}

} // namespace
