// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a run ends with, for the ends the window tests do not reach easily: a cancelled
// restore, failures part way, nothing done.

#include "gui/RunSummary.h"
#include "run/RunDriver.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Builds RunOutcome values by hand and compares the closing text made from them with the full
// expected wording, so nothing is renamed or restored. Each data function fills a table, and QTest
// calls the test of the same name once per row, handing over the values through QFETCH. Finished
// and cancelled runs go through RunSummaryText, failed ones through RunFailureText, both with a
// flag that tells a restore from a rename run. The metatype declaration lets a whole RunOutcome
// serve as a column of such a table.
Q_DECLARE_METATYPE(RunOutcome)

class TestRunSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void SaysWhatWasDoneAndWhereItIsRecorded_data();
    void SaysWhatWasDoneAndWhereItIsRecorded();
    void ListsAFewTensOfTheNamesThatDidNotFitAndCountsTheRest();
    void AFailureSaysWhatWasDoneBeforeIt_data();
    void AFailureSaysWhatWasDoneBeforeIt();
};

void TestRunSummary::SaysWhatWasDoneAndWhereItIsRecorded_data() {
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("text");
    // Each row starts from a fresh default outcome and names just the fields it changes, so a
    // count or path that a row leaves out keeps its default and no row can affect another.
    auto outcome = [](auto change) {
        RunOutcome o;
        change(o);
        return o;
    };
    // The total in the first sentence is a sum: 5 restored and 2 failed give "after 7 entries".
    // The two paths then each bring a sentence of their own, the error log for the failures and
    // the restore file for the records still to do.
    QTest::newRow("cancelled restore")
        << outcome([](RunOutcome& o) {
               o.Result = RunOutcome::Kind::Restored;
               o.Cancelled = true;
               o.RestoredCount = 5;
               o.FailedRestoreCount = 2;
               o.ErrorLogWritten = u"/m/error.txt"_s;
               o.RestoreFileWritten = u"/m/restore.ini"_s;
           })
        << true
        << u"The restore was cancelled after 7 entries: 5 restored.\n2 entries could not be "
           "restored; they are listed in /m/error.txt.\nThe records not yet restored are kept "
           "in /m/restore.ini."_s;
    // Result stays at its default here, so this also fixes the wording for a rename run that stops
    // with a count of 0: the plural "0 entries".
    QTest::newRow("cancelled before any rename")
        << outcome([](RunOutcome& o) { o.Cancelled = true; }) << false
        << u"The run was cancelled: 0 entries renamed before it stopped."_s;
    // A restore with all counts at zero and no cancellation gets its own sentence instead of a
    // count of 0.
    QTest::newRow("empty restore file")
        << outcome([](RunOutcome& o) { o.Result = RunOutcome::Kind::Restored; }) << true
        << u"The restore file held no records: nothing was restored."_s;
    // The counts are the lengths of the three lists, 3, 1 and 2, so both "1 entry is" and "2
    // entries are" come up. The names follow list by list in the same order as the counts, and as
    // no folder is passed they show as whole paths.
    QTest::newRow("kept only")
        << outcome([](RunOutcome& o) {
               o.Names.KeptNoUsableName = {u"/m/a"_s, u"/m/b"_s, u"/m/c"_s};
               o.Names.StillTooLong = {u"/m/d"_s};
               o.Names.StillInvalid = {u"/m/e"_s, u"/m/f"_s};
           })
        << false
        << u"No entry needed a new name: nothing was renamed.\n3 entries kept their names: no "
           "usable name was found.\n1 entry is still longer than the maximum.\n2 entries are "
           "still invalid for the target.\n\nNames that could not be made to fit:\n"
           "    /m/a (kept: no usable name was found)\n"
           "    /m/b (kept: no usable name was found)\n"
           "    /m/c (kept: no usable name was found)\n"
           "    /m/d (still longer than the maximum)\n"
           "    /m/e (still invalid for the target)\n"
           "    /m/f (still invalid for the target)"_s;
}

void TestRunSummary::SaysWhatWasDoneAndWhereItIsRecorded() {
    QFETCH(RunOutcome, outcome);
    QFETCH(bool, restore);
    QFETCH(QString, text);
    QCOMPARE(RunSummaryText(outcome, restore), text);
}

void TestRunSummary::ListsAFewTensOfTheNamesThatDidNotFitAndCountsTheRest() {
    RunOutcome outcome;
    outcome.RenameCount = 50;
    // The number is padded to two digits, "kept 00" to "kept 27". With the five names below, 33
    // names did not fit.
    for (int i = 0; i < 28; ++i)
        outcome.Names.KeptNoUsableName << u"/m/Car/kept %1"_s.arg(i, 2, 10, QChar(u'0'));
    for (int i = 0; i < 5; ++i)
        outcome.Names.StillTooLong << u"/m/Car/sub/long %1"_s.arg(i);
    // The third argument is the folder of the run. Names below it are listed relative to it, so
    // "/m/Car/sub/long 0" shows as "sub/long 0".
    const QString text = RunSummaryText(outcome, false, u"/m/Car"_s);
    const QStringList lines = text.split(u'\n');
    const qsizetype heading = lines.indexOf(u"Names that could not be made to fit:"_s);
    // A missing heading gives -1 and a heading with no summary before it gives 0; both fail here
    // and print the whole text.
    QVERIFY2(heading > 0, qPrintable(text));
    const QStringList listed = lines.mid(heading + 1);
    // 30 names and one closing line make 31. The exact size also shows that no further line, not
    // even an empty one, follows the list.
    QCOMPARE(listed.size(), 31);
    QCOMPARE(listed[0], u"    kept 00 (kept: no usable name was found)"_s);
    QCOMPARE(listed[27], u"    kept 27 (kept: no usable name was found)"_s);
    // The limit holds for the lists together: 28 kept names leave room for two of the five long
    // ones, and the other three become "and 3 more".
    QCOMPARE(listed[28], u"    sub/long 0 (still longer than the maximum)"_s);
    QCOMPARE(listed[29], u"    sub/long 1 (still longer than the maximum)"_s);
    QCOMPARE(listed[30], u"    and 3 more"_s);
}

void TestRunSummary::AFailureSaysWhatWasDoneBeforeIt_data() {
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("text");
    QTest::newRow("rename run") << false
                                << u"61: Disk full\n/m/a b.txt\n\n1 entry renamed before the "
                                   "failure.\nThe renames made before the failure are recorded "
                                   "in /m/restore.ini."_s;
    QTest::newRow("restore run") << true
                                 << u"61: Disk full\n/m/a b.txt\n\n0 entries restored before "
                                    "the failure."_s;
}

void TestRunSummary::AFailureSaysWhatWasDoneBeforeIt() {
    QFETCH(bool, restore);
    QFETCH(QString, text);
    RunOutcome outcome;
    outcome.Result = RunOutcome::Kind::Failed;
    Failure failure(61, u"Disk full"_s);
    failure.Path = u"/m/a b.txt"_s;
    outcome.Error = failure;
    // The restore row leaves the count at 0 and the path unset, so its text says "0 entries
    // restored" and has no sentence about a restore file.
    if (!restore) {
        outcome.RenameCount = 1;
        outcome.RestoreFileWritten = u"/m/restore.ini"_s;
    }
    QCOMPARE(RunFailureText(outcome, restore), text);
}

// Only strings are made here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_RunSummary.moc"
