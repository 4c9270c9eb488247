// The texts a run ends with, for the ends the window tests do not reach easily: a cancelled
// restore, failures part way, nothing done.

#include "gui/RunSummary.h"
#include "run/RunDriver.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Makes the type known to Qt's meta-type system, through which the test table stores a column's
// values and QFETCH reads them back.
Q_DECLARE_METATYPE(RunOutcome)

class TestRunSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void SaysWhatWasDoneAndWhereItIsRecorded_data();
    void SaysWhatWasDoneAndWhereItIsRecorded();
    void AFailureSaysWhatWasDoneBeforeIt_data();
    void AFailureSaysWhatWasDoneBeforeIt();
};

void TestRunSummary::SaysWhatWasDoneAndWhereItIsRecorded_data() {
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("text");
    // Starts from a default RunOutcome and applies the row's change, so a row names just the
    // fields that matter to its text.
    auto outcome = [](auto change) {
        RunOutcome o;
        change(o);
        return o;
    };
    // The count in the first sentence is the sum of both outcomes, 5 restored and 2 failed making
    // 7. The two paths each bring a sentence of their own.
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
    // All counts keep their defaults, and the text still states the 0 instead of leaving the
    // sentence out.
    QTest::newRow("cancelled before any rename")
        << outcome([](RunOutcome& o) { o.Cancelled = true; }) << false
        << u"The run was cancelled: 0 entries renamed before it stopped."_s;
    // Restored with nothing counted and no cancellation gets its own sentence, not "0 entries
    // restored".
    QTest::newRow("empty restore file")
        << outcome([](RunOutcome& o) { o.Result = RunOutcome::Kind::Restored; }) << true
        << u"The restore file held no records: nothing was restored."_s;
    // The numbers are the lengths of the three lists: 3, 1 and 2. The single path in StillTooLong
    // picks the singular "1 entry is", the others the plural.
    QTest::newRow("kept only")
        << outcome([](RunOutcome& o) {
               o.Names.KeptNoUsableName = {u"/m/a"_s, u"/m/b"_s, u"/m/c"_s};
               o.Names.StillTooLong = {u"/m/d"_s};
               o.Names.StillInvalid = {u"/m/e"_s, u"/m/f"_s};
           })
        << false
        << u"No entry needed a new name: nothing was renamed.\n3 entries kept their names: no "
           "usable name was found.\n1 entry is still longer than the maximum.\n2 entries are "
           "still invalid for the target."_s;
}

void TestRunSummary::SaysWhatWasDoneAndWhereItIsRecorded() {
    QFETCH(RunOutcome, outcome);
    QFETCH(bool, restore);
    QFETCH(QString, text);
    // Compares the whole text, so the order of the sentences and the line breaks between them are
    // fixed too.
    QCOMPARE(RunSummaryText(outcome, restore), text);
}

void TestRunSummary::AFailureSaysWhatWasDoneBeforeIt_data() {
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("text");
    // The text opens with number and description, then the path, then a blank line before what was
    // done. One rename gives the singular "1 entry".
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
    // The restore row leaves the count and the file path at their defaults, which is why its text
    // says "0 entries" and has no sentence about a record file.
    if (!restore) {
        outcome.RenameCount = 1;
        outcome.RestoreFileWritten = u"/m/restore.ini"_s;
    }
    QCOMPARE(RunFailureText(outcome, restore), text);
}

QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_RunSummary.moc"
