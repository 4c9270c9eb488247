// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/ErrorCollection.h"
#include "logs/ErrorLog.h"
#include "platform/Failure.h"
#include "platform/LinuxFileSystem.h"
#include "support/FailureNumber.h"
#include "support/QtPrinters.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

// Follows error records from the collection that gathers them to the log file written from it.
// ErrorCollection is read by position, counted from 1, or by an optional key, and a bad position
// or key raises a failure whose number the tests compare. WriteErrorLog turns the collection into
// lines of four fields, which are compared byte for byte in a temporary folder. The write tests
// also pin down when an earlier log must stay untouched.
TEST(ErrorCollectionTest, KeepsRecordsInOrderWithOptionalKeys) {
    ErrorCollection errors;
    // The last argument is the key, here equal to the earlier path. The two records added next
    // have none and can be reached only by position.
    const OriginalErrorPtr first = errors.Add(u"/a"_s, u"/b"_s, 53, u"File not found"_s, u"/a"_s);
    errors.Add(u"/c"_s, u"/d"_s, 58, u"File already exists"_s);
    errors.Add(u"/e"_s, u"/f"_s, 70, u"Permission denied"_s);
    EXPECT_EQ(errors.Count(), 3);
    EXPECT_EQ(first->OriginalFileName, u"/a"_s);
    EXPECT_EQ(first->CurrentFileName, u"/b"_s);
    EXPECT_EQ(first->ErrorNumber, 53);
    EXPECT_EQ(first->ErrorDesc, u"File not found"_s);
    EXPECT_EQ(errors.Item(u"/a"_s), first);
    EXPECT_EQ(errors.Item(1), first);
    EXPECT_EQ(errors.Item(3)->ErrorNumber, 70);

    QStringList order;
    for (const OriginalError& error : errors.NewEnum())
        order.append(error.OriginalFileName);
    EXPECT_EQ(order, (QStringList{u"/a"_s, u"/c"_s, u"/e"_s}));

    // Removing the middle record moves "/e" from position 3 to 2.
    errors.Remove(2);
    EXPECT_EQ(errors.Item(2)->OriginalFileName, u"/e"_s);
    errors.Remove(u"/a"_s);
    EXPECT_EQ(errors.Count(), 1);
    // The key goes together with its record, so looking it up again fails.
    EXPECT_EQ(FailureNumberOf([&] { errors.Item(u"/a"_s); }), 5);
}

TEST(ErrorCollectionTest, MissingPositionsAndKeysAndDuplicateKeysAreFailures) {
    ErrorCollection errors;
    errors.Add(u"/a"_s, u"/b"_s, 53, u"File not found"_s, u"/a"_s);
    // The key alone decides: all other fields differ from the first record, yet the record is
    // refused and the count stays at 1.
    EXPECT_EQ(FailureNumberOf([&] { errors.Add(u"/x"_s, u"/y"_s, 58, u"t"_s, u"/a"_s); }), 5);
    EXPECT_EQ(errors.Count(), 1);
    // With one record, 0 and 2 are the positions just outside the list on either side.
    EXPECT_EQ(FailureNumberOf([&] { errors.Item(0); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { errors.Item(2); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { errors.Item(u"/none"_s); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { errors.Item(QString()); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { errors.Remove(2); }), 5);
    EXPECT_EQ(FailureNumberOf([&] { errors.Remove(u"/none"_s); }), 5);
    // Records without a key never clash.
    errors.Add(u"/x"_s, u"/y"_s, 58, u"t"_s);
    errors.Add(u"/x"_s, u"/y"_s, 58, u"t"_s);
    EXPECT_EQ(errors.Count(), 3);
}

TEST(ErrorLogTest, WritesTheLastErrorFirstInFourFields) {
    TempTree tree;
    LinuxFileSystem fs;
    ErrorCollection errors;
    errors.Add(u"/music/A"_s, u"/music/A2"_s, 53, u"File not found"_s, u"/music/A"_s);
    errors.Add(u"/music/B"_s, u"/music/B2"_s, -32768, u"Odd"_s, u"/music/B"_s);
    ASSERT_TRUE(WriteErrorLog(fs, errors, tree.Path("error.txt")));
    // "/music/B" was added last and comes first. The fields are number, text, current path and
    // earlier path, split by tabs, and each line ends in CR LF.
    EXPECT_EQ(tree.Read("error.txt"), QByteArray("-32768\tOdd\t/music/B2\t/music/B\r\n"
                                                 "53\tFile not found\t/music/A2\t/music/A\r\n"));
}

TEST(ErrorLogTest, EscapesEveryFieldAndKeepsBytesThatAreNotUtf8) {
    TempTree tree;
    LinuxFileSystem fs;
    ErrorCollection errors;
    // The unit U+DCFF stands for a byte 0xFF that is not valid UTF-8, and the log must hold that
    // byte again. Tabs and line breaks are escaped because they separate fields and records, and
    // the backslash is doubled so that an escape can be told from the text itself.
    errors.Add(u"/a\tb\\c"_s, u"/new\nline\xdcff"_s, 58, u"text\rwith\tbreaks"_s);
    ASSERT_TRUE(WriteErrorLog(fs, errors, tree.Path("error.txt")));
    EXPECT_EQ(tree.Read("error.txt"),
              QByteArray("58\ttext\\rwith\\tbreaks\t/new\\nline\xff\t/a\\tb\\\\c\r\n"));
}

TEST(ErrorLogTest, NoErrorsWriteNothingAndLeaveAnEarlierLogAsItWas) {
    TempTree tree;
    LinuxFileSystem fs;
    ErrorCollection errors;
    EXPECT_FALSE(WriteErrorLog(fs, errors, tree.Path("error.txt")));
    EXPECT_FALSE(tree.Exists("error.txt"));
    // The second half repeats the call with a log already in place: an empty collection neither
    // empties nor removes it.
    tree.WriteFile("error.txt", "53\told\t/x\t/y\r\n");
    EXPECT_FALSE(WriteErrorLog(fs, errors, tree.Path("error.txt")));
    EXPECT_EQ(tree.Read("error.txt"), QByteArray("53\told\t/x\t/y\r\n"));
}

TEST(ErrorLogTest, AFailedWriteIsReportedAndLeavesTheEarlierLogWhole) {
    TempTree tree{"F/"};
    tree.WriteFile("F/error.txt", "53\told\t/x\t/y\r\n");
    LinuxFileSystem fs;
    ErrorCollection errors;
    errors.Add(u"/a"_s, u"/b"_s, 53, u"File not found"_s);
    // An immutable folder accepts no new, renamed or deleted entries, though a file already in it
    // could still be written to. Declared after the tree, this object is destroyed before it.
    Immutable frozen(tree.Bytes("F"));
    // Setting the flag needs privileges and a file system that supports it; without it the write
    // would not fail and the test would prove nothing.
    if (!frozen.IsSet())
        GTEST_SKIP() << "chattr +i does not work here (needs root on ext4 or similar)";
    EXPECT_EQ(FailureNumberOf([&] { WriteErrorLog(fs, errors, tree.Path("F/error.txt")); }), 70);
    EXPECT_EQ(tree.Read("F/error.txt"), QByteArray("53\told\t/x\t/y\r\n"));
}

} // namespace
