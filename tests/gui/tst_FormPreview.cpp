// SPDX-License-Identifier: GPL-3.0-or-later
// "Preview" over previews worked out on small trees: what it lists, how its filter narrows
// the lists, and that only its Rename button accepts it.

#include "gui/FormPreview.h"
#include "settings/RenameSettings.h"
#include "platform/LinuxFileSystem.h"
#include "run/RunPreview.h"
#include "support/IsolatedHome.h"
#include "support/TempTree.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The preview of a default rename run (or restore run) over tree.
RunPreview Preview(const TempTree& tree, bool restore = false) {
    RenameSettings settings;
    // The defaults are loaded first so that the folder and restore options set below are not
    // overwritten by them.
    SetDefaultConfig(settings);
    // The last character of Root() is its closing slash, and the run takes the folder without it;
    // callers hand the dialog the same chopped path, so that rows come out relative to it.
    settings.Path = tree.Root().chopped(1);
    if (restore) {
        // A restore run reads its list from restore.ini inside the tree, so a caller passing true
        // must have written that file beforehand.
        settings.RestoreFileNames = 1;
        settings.RestoreIniFileName = tree.Path("restore.ini");
    }
    // The preview is worked out against the real file system, so the tree has to be complete on
    // disk before this helper is called.
    LinuxFileSystem files;
    return PreviewRun(settings, files);
}

QStringList Headers(const QTableView* table) {
    QStringList headers;
    // The column count comes from the model because it varies: three columns for a rename preview,
    // four for a restore preview.
    for (int i = 0; i < table->model()->columnCount(); ++i)
        headers << table->model()->headerData(i, Qt::Horizontal).toString();
    return headers;
}

// Ten entries chosen for name clashes. a_b.txt cannot become "A B.txt", which exists, so it ends
// as "A .txt". x_y finds "X Y", "X " and "X" all taken and keeps its name. With best_of, deep_er
// and one_two.mp3 that makes four renames and one kept entry; the other five already fit. The
// counts expected in the tests below depend on this list.
const char* const kTree[] = {"a_b.txt",
                             "A B.txt",
                             "best_of/",
                             "best_of/one_two.mp3",
                             "best_of/deep_er/",
                             "best_of/deep_er/x_y",
                             "best_of/deep_er/X Y",
                             "best_of/deep_er/X ",
                             "best_of/deep_er/X",
                             "Fine.txt"};

// The paths are made one at a time in list order, where each folder, marked by a closing slash,
// comes before what it holds.
void MakeTree(TempTree& tree) {
    for (const char* path : kTree)
        tree.Make({path});
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test itself: it fills the table of rows over which the slot of the same name is
// repeated.
class TestFormPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ListsEveryRenameRelativeToTheChosenFolder();
    void TheFilterShowsOnlyTheRowsHoldingItsText_data();
    void TheFilterShowsOnlyTheRowsHoldingItsText();
    void OnlyRenameAcceptsIt_data();
    void OnlyRenameAcceptsIt();
    void ARestorePreviewListsWhatWouldFail();
    void TellsWhatWouldStillNotFit();
    void AFolderRenamedTwiceIsOneRowWithItsFinalName();
    void AClickOnAHeaderSortsByItsColumn();
    void RemembersItsSizeAndColumnWidths();
    void PathsAreRelativeToTheChosenFolder_data();
    void PathsAreRelativeToTheChosenFolder();
};

void TestFormPreview::ListsEveryRenameRelativeToTheChosenFolder() {
    TempTree tree;
    MakeTree(tree);
    const QString folder = tree.Root().chopped(1);
    FormPreview dialog(Preview(tree), folder);
    dialog.show();
    // The visibility and focus checks further down mean something only once the window is really
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), u"Preview"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.FolderLabel->text(), u"Chosen folder: "_s + folder);
    QCOMPARE(Headers(dialog.Table), QStringList({u"Folder"_s, u"Old name"_s, u"New name"_s}));
    // In the order made: the first pass renames a folder before what it holds, so the rows
    // below it name it by its new name.
    const QList<QStringList> rows = dialog.ShownRows();
    // The Folder column holds "." for entries directly in the chosen folder and a path without a
    // leading slash for deeper ones. The first row shows the clash with "A B.txt" resolved to "A
    // .txt".
    QCOMPARE(rows, QList<QStringList>({{u"."_s, u"a_b.txt"_s, u"A .txt"_s},
                                       {u"."_s, u"best_of"_s, u"Best Of"_s},
                                       {u"Best Of"_s, u"deep_er"_s, u"Deep Er"_s},
                                       {u"Best Of"_s, u"one_two.mp3"_s, u"One Two.mp3"_s}}));
    // The singular and plural forms are both covered: four entries here, one entry in the line
    // about kept names.
    QCOMPARE(dialog.CountLabel->text(), u"4 entries would be renamed."_s);
    QCOMPARE(dialog.KeptLabel->text(), u"1 entry would keep its name: no usable name was found."_s);
    QVERIFY(dialog.KeptList->isVisible());
    // The kept entry is named where it was when it was met: below the renamed folders.
    QCOMPARE(dialog.ShownKept(), QStringList{u"Best Of/Deep Er/x_y"_s});
    QCOMPARE(dialog.RenameButton->text(), u"&Rename"_s);
    // With the focus here from the start, the user can narrow the lists by typing at once.
    QVERIFY(dialog.FilterBox->hasFocus());
}

// A folder renamed in one pass and again in the next: the user sees the name it ends with,
// and the entry inside it under that name, as on disk after the run.
void TestFormPreview::AFolderRenamedTwiceIsOneRowWithItsFinalName() {
    // Nothing is made on disk for this test: the preview is put together by hand, and the dialog
    // has only its paths to work from.
    const QString folder = u"/m/Car"_s;
    RunPreview preview;
    // Four steps in the order a run would make them. The folder is renamed by the first and again
    // by the last, and the last one's old path is exactly the first one's new path, which is what
    // links the two into one row.
    preview.Renames = {
        {u"/m/Car/best_of (deluxe edition)"_s, u"/m/Car/Best Of (deluxe edition)"_s},
        {u"/m/Car/Best Of (deluxe edition)/one_two.mp3"_s,
         u"/m/Car/Best Of (deluxe edition)/One Two.mp3"_s},
        {u"/m/Car/x_y.txt"_s, u"/m/Car/X Y.txt"_s},
        {u"/m/Car/Best Of (deluxe edition)"_s, u"/m/Car/Best Of (Deluxe Edition)"_s}};
    // The run counts steps, so this is 4, while the dialog is expected to speak of 3 entries: its
    // text has to follow the merged rows and not this number.
    preview.Outcome.RenameCount = preview.Renames.size();
    FormPreview dialog(preview, folder);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The merged row stays at the place of the first step, with the first old name and the last
    // new name. The file's own step was recorded below "Best Of (deluxe edition)", yet its Folder
    // cell must show the final "Best Of (Deluxe Edition)".
    QCOMPARE(
        dialog.ShownRows(),
        QList<QStringList>({{u"."_s, u"best_of (deluxe edition)"_s, u"Best Of (Deluxe Edition)"_s},
                            {u"Best Of (Deluxe Edition)"_s, u"one_two.mp3"_s, u"One Two.mp3"_s},
                            {u"."_s, u"x_y.txt"_s, u"X Y.txt"_s}}));
    QCOMPARE(dialog.CountLabel->text(), u"3 entries would be renamed."_s);
    QCOMPARE(dialog.ShownLabel->text(), u"3 of 3 entries shown"_s);
    // The folder row matches by its names and the file row by its Folder cell alone; x_y.txt holds
    // the text nowhere, which leaves 2 of 3.
    QTest::keyClicks(dialog.FilterBox, u"deluxe"_s);
    QCOMPARE(dialog.ShownRows().size(), 2);
    QCOMPARE(dialog.ShownLabel->text(), u"2 of 3 entries shown"_s);
}

void TestFormPreview::AClickOnAHeaderSortsByItsColumn() {
    TempTree tree;
    MakeTree(tree);
    FormPreview dialog(Preview(tree), tree.Root().chopped(1));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QHeaderView* header = dialog.Table->horizontalHeader();
    // Reads one column from top to bottom as the dialog shows it, so the result reflects the
    // current sorting and not the order of the preview.
    auto column = [&dialog](int index) {
        QStringList cells;
        for (const QStringList& row : dialog.ShownRows())
            cells << row[index];
        return cells;
    };
    // The new names in ascending order; the descending check below reads this same list backwards.
    const QStringList newNames = {u"A .txt"_s, u"Best Of"_s, u"Deep Er"_s, u"One Two.mp3"_s};
    auto clickHeader = [&](int index) {
        // The click goes to the header's viewport, which is the widget that receives its mouse
        // events, and section positions are given in the viewport's coordinates. Aiming at the
        // middle of the section keeps clear of its edges, where a press would start resizing the
        // column.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(index) + header->sectionSize(index) / 2,
                   header->height() / 2));
    };
    clickHeader(1);
    QCOMPARE(column(1), QStringList({u"a_b.txt"_s, u"best_of"_s, u"deep_er"_s, u"one_two.mp3"_s}));
    clickHeader(2);
    QCOMPARE(column(2), newNames);
    // A second click on the column already sorted by turns the order round, so "One Two.mp3" comes
    // first and "A .txt" last.
    clickHeader(2);
    QCOMPARE(column(2), QStringList(newNames.crbegin(), newNames.crend()));
}

void TestFormPreview::RemembersItsSizeAndColumnWidths() {
    TempTree tree;
    MakeTree(tree);
    const RunPreview preview = Preview(tree);
    // Both values are declared outside the block because they must outlive the first dialog, which
    // is destroyed before the second one is built.
    QSize size;
    int width = 0;
    {
        FormPreview dialog(preview, tree.Root().chopped(1));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Moving away from the opening size, and below from the opening column width, keeps a
        // second dialog that merely uses its defaults from passing.
        size = dialog.size() + QSize(90, 70);
        dialog.resize(size);
        // A resize may take effect only after events are handled, so the comparison is retried
        // until it holds or times out.
        QTRY_COMPARE(dialog.size(), size);
        width = dialog.Table->columnWidth(1) + 55;
        dialog.Table->setColumnWidth(1, width);
        // Escape rejects the dialog, so the size and widths must be kept even when the user does
        // not go on to rename.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }
    FormPreview dialog(preview, tree.Root().chopped(1));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), size);
    QCOMPARE(dialog.Table->columnWidth(1), width);
}

void TestFormPreview::TheFilterShowsOnlyTheRowsHoldingItsText_data() {
    // The columns are the text typed and the numbers of rename rows and kept entries that should
    // remain out of 4 and 1.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("kept");
    // An empty text sends no keys, so this row checks the unfiltered lists.
    QTest::newRow("nothing typed") << QString() << 4 << 1;
    QTest::newRow("an old name") << u"one_two"_s << 1 << 0;
    // Typed in lower case, it matches the row whose new name is "Deep Er", and the kept entry
    // through its path "Best Of/Deep Er/x_y".
    QTest::newRow("a new name, in another case") << u"deep er"_s << 1 << 1;
    // Three rows match: the folder itself by its new name, and deep_er and one_two.mp3 by their
    // Folder cells.
    QTest::newRow("a folder") << u"best of"_s << 3 << 1;
    QTest::newRow("the kept entry") << u"x_y"_s << 0 << 1;
    QTest::newRow("nowhere") << u"zzz"_s << 0 << 0;
}

void TestFormPreview::TheFilterShowsOnlyTheRowsHoldingItsText() {
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(int, kept);
    TempTree tree;
    MakeTree(tree);
    FormPreview dialog(Preview(tree), tree.Root().chopped(1));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.FilterBox, typed);
    // The two lists are filtered by the same text but counted apart, since a text such as x_y
    // empties one and leaves the other full.
    QCOMPARE(dialog.ShownRows().size(), rows);
    QCOMPARE(dialog.ShownKept().size(), kept);
    // The count follows the filter.
    QCOMPARE(dialog.ShownLabel->text(), QString::number(rows) + u" of 4 entries shown"_s);
    for (const QStringList& row : dialog.ShownRows())
        QVERIFY2(row.join(u'/').contains(typed, Qt::CaseInsensitive), qPrintable(row.join(u'|')));
    // Clearing the line shows everything again.
    QTest::keyClick(dialog.FilterBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog.FilterBox, Qt::Key_Delete);
    QCOMPARE(dialog.ShownRows().size(), 4);
    QCOMPARE(dialog.ShownLabel->text(), u"4 of 4 entries shown"_s);
}

void TestFormPreview::OnlyRenameAcceptsIt_data() {
    QTest::addColumn<QString>("action");
    // The result is held as an int because that is what QDialog::finished carries.
    QTest::addColumn<int>("result");
    QTest::newRow("Rename") << u"rename"_s << int(QDialog::Accepted);
    QTest::newRow("Close") << u"close"_s << int(QDialog::Rejected);
    QTest::newRow("Escape") << u"escape"_s << int(QDialog::Rejected);
    // Enter in the filter line does not start the run: it closes the dialog at most.
    QTest::newRow("Enter in the filter") << u"enter"_s << int(QDialog::Rejected);
}

void TestFormPreview::OnlyRenameAcceptsIt() {
    QFETCH(QString, action);
    QFETCH(int, result);
    TempTree tree{"a_b.txt"};
    FormPreview dialog(Preview(tree), tree.Root().chopped(1));
    // open() shows the dialog and returns at once, where exec() would block here until it was
    // closed.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The spy must be in place before the action, or the signal would be missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    if (action == u"rename")
        QTest::mouseClick(dialog.RenameButton, Qt::LeftButton);
    else if (action == u"close")
        QTest::mouseClick(dialog.CloseButton, Qt::LeftButton);
    else if (action == u"escape")
        QTest::keyClick(dialog.FilterBox, Qt::Key_Escape);
    else
        QTest::keyClick(dialog.FilterBox, Qt::Key_Return);
    // Each action has to end the dialog exactly once; one that left it open would give 0 here, and
    // this check keeps the next line from reading an empty list.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), result);
}

void TestFormPreview::ARestorePreviewListsWhatWouldFail() {
    TempTree tree{"a_a.txt", "b_b.txt", "c_c.txt"};
    const QString folder = tree.Root().chopped(1);
    // Each line of the list holds the earlier path, a tab and the present path, and ends in CR LF.
    // The order is c, b, a, and the rows expected below come in that same order.
    tree.WriteFile("restore.ini", (folder + u"/c_c.txt\t"_s + folder + u"/C C.txt\r\n"_s + folder +
                                   u"/b_b.txt\t"_s + folder + u"/B B.txt\r\n"_s + folder +
                                   u"/a_a.txt\t"_s + folder + u"/A A.txt\r\n"_s)
                                      .toUtf8());
    // As after a rename run, but one entry is gone and one earlier name is taken again.
    ::rename(tree.Bytes("a_a.txt").constData(), tree.Bytes("A A.txt").constData());
    ::rename(tree.Bytes("c_c.txt").constData(), tree.Bytes("C C.txt").constData());
    // This has to follow the renames: made earlier, the new c_c.txt would itself be moved to "C
    // C.txt" and the earlier name would be free again.
    tree.Make({"c_c.txt"});
    ::unlink(tree.Bytes("b_b.txt").constData());
    // Taken once the tree is in its final state, so that the comparison below shows that neither
    // working out nor showing the preview changed anything on disk.
    const QList<QByteArray> before = tree.Snapshot();

    FormPreview dialog(Preview(tree, true), folder);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(tree.Snapshot(), before);
    QCOMPARE(Headers(dialog.Table),
             QStringList({u"Folder"_s, u"Name now"_s, u"Name restored"_s, u"Would fail with"_s}));
    // "C C.txt" cannot go back because c_c.txt exists again; "B B.txt" was never made, so there is
    // nothing to rename; "A A.txt" can be restored and has an empty last cell.
    QCOMPARE(dialog.ShownRows(),
             QList<QStringList>({{u"."_s, u"C C.txt"_s, u"c_c.txt"_s, u"58: File already exists"_s},
                                 {u"."_s, u"B B.txt"_s, u"b_b.txt"_s, u"53: File not found"_s},
                                 {u"."_s, u"A A.txt"_s, u"a_a.txt"_s, QString()}}));
    QCOMPARE(dialog.CountLabel->text(), u"1 entry would be restored, 2 would fail."_s);
    QCOMPARE(dialog.RenameButton->text(), u"&Restore"_s);
    QVERIFY(!dialog.KeptLabel->isVisible());
    QVERIFY(!dialog.KeptList->isVisible());
    // The text occurs only in the failure of "B B.txt", so the filter has to search the fourth
    // column too.
    QTest::keyClicks(dialog.FilterBox, u"not found"_s);
    QCOMPARE(dialog.ShownRows().size(), 1);
}

void TestFormPreview::TellsWhatWouldStillNotFit() {
    // A whole-path limit no name below the folder can meet.
    TempTree tree{"abc.txt"};
    RenameSettings settings;
    SetDefaultConfig(settings);
    settings.Path = tree.Root().chopped(1);
    // Even "/abc.txt" alone is 8 characters, so no shortening of the name can bring the whole path
    // down to 4.
    settings.MaxPathLength = 4;
    LinuxFileSystem files;
    const RunPreview preview = PreviewRun(settings, files);
    FormPreview dialog(preview, settings.Path);
    // The dialog is never shown here: its labels and lists must be filled by the time the
    // constructor returns.
    QCOMPARE(dialog.CountLabel->text(),
             u"0 entries would be renamed.\n1 entry would still be longer than the maximum."_s);
    QCOMPARE(dialog.ShownKept(), QStringList{u"abc.txt"_s});
}

void TestFormPreview::PathsAreRelativeToTheChosenFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("relative");
    QTest::newRow("in the folder") << u"/m/a.txt"_s << u"/m"_s << u"a.txt"_s;
    QTest::newRow("below it") << u"/m/x/y/a.txt"_s << u"/m"_s << u"x/y/a.txt"_s;
    // The run's paths on the root are "//name".
    QTest::newRow("on the root") << u"//a.txt"_s << u"/"_s << u"a.txt"_s;
    // "/mm/a.txt" begins with the text "/m" but does not lie below "/m/", so it must come back
    // whole and not cut to "m/a.txt".
    QTest::newRow("a folder that only starts alike") << u"/mm/a.txt"_s << u"/m"_s << u"/mm/a.txt"_s;
}

void TestFormPreview::PathsAreRelativeToTheChosenFolder() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, relative);
    // Relative is called without a dialog, on plain text, so the paths need not exist.
    QCOMPARE(FormPreview::Relative(path, folder), relative);
}

QTEST_MAIN(TestFormPreview)
#include "tst_FormPreview.moc"
