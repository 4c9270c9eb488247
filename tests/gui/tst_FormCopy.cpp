// SPDX-License-Identifier: GPL-3.0-or-later
// "Copy to…" driven as a user drives it, on the offscreen platform: the destination given
// through the window's folder seam, the preview and the progress dialog answered with clicks.

#include "copy/CopyOutcome.h"
#include "gui/DirListBox.h"
#include "gui/Form1.h"
#include "gui/FormCopyPreview.h"
#include "gui/RunProgressDialog.h"
#include "platform/LinuxFileSystem.h"
#include "settings/CharSetSnapshot.h"
#include "settings/RenameSettings.h"
#include "support/IsolatedHome.h"
#include "support/ModalAnswer.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Gives a copy test a live Form1 whose pop-ups and folder question are replaced by static seams
// that record into this object. The seams capture this, so a Session has to stay where it was
// built and outlive every click sent to the window.
struct Session {
    explicit Session(const QString& dest) {
        Form1::MessageBoxSeam = [this](QWidget*, const QString& text) { Messages << text; };
        Form1::SummarySeam = [this](QWidget*, const QString& text) { Summaries << text; };
        Form1::CopyDestSeam = [this, dest](QWidget*, const QString&) {
            ++DestAsked;
            return dest;
        };
        // The window gets Settings, SavedCharSet and Files from this object, and the seams are
        // already in place before it exists.
        Window = std::make_unique<Form1>(Settings, SavedCharSet, Files);
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    }
    ~Session() {
        // The seams are static, so one left set would reach into a dead Session from the next
        // test. CopyStepSeam is cleared too, since a failed check can leave a test before it
        // clears its own.
        Form1::MessageBoxSeam = nullptr;
        Form1::SummarySeam = nullptr;
        Form1::CopyDestSeam = nullptr;
        Form1::CopyStepSeam = nullptr;
    }

    RenameSettings Settings;
    CharSetSnapshot SavedCharSet;
    LinuxFileSystem Files;
    QStringList Messages;
    QStringList Summaries;
    int DestAsked = 0;
    // Declared last so that it is destroyed first, while the settings and file system handed to it
    // still exist.
    std::unique_ptr<Form1> Window;
};

// Drops the last character of Root(), taken to be a separator: "/t/x/" becomes "/t/x".
QString Folder(const TempTree& tree) {
    return tree.Root().chopped(1);
}

// The entries on the destination a user sees: Dorvane's own hidden files left out.
QStringList Visible(const TempTree& dest) {
    // The match is on the start of the relative path, so ".dorvane-tmp/a" goes, while
    // "sub/.dorvane" would stay.
    QStringList shown = dest.Entries();
    shown.removeIf([](const QString& path) { return path.startsWith(u".dorvane"_s); });
    return shown;
}

// Formats with the default locale, so the expected text follows the machine's language instead of
// being spelled out in the tests.
QString Size(qint64 bytes) {
    return QLocale().formattedDataSize(bytes);
}

} // namespace

class TestFormCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void CopyToShowsThePreviewThenCopiesTheTree();
    void ClosingThePreviewCopiesNothing();
    void CancelStopsAfterTheCurrentFileAndLeavesNothingPartial();
    void ADestinationInsideTheChosenFolderIsRefused();
    // Qt Test calls the _data function first, then runs the test of the same name once for each
    // row it added.
    void ThePreviewOffersTheCopyOnlyWhenItFits_data();
    void ThePreviewOffersTheCopyOnlyWhenItFits();
};

void TestFormCopy::CopyToShowsThePreviewThenCopiesTheTree() {
    // Names ending in a slash become folders. Each file holds its own path as its content, which
    // gives the sizes and the bytes checked below.
    TempTree tree{"my_song (live).MP3", "x__y/", "x__y/a__b.txt", "Keep.txt", "empty/"};
    const QList<QByteArray> sourceBefore = tree.Snapshot();
    TempTree dest;
    Session session(Folder(dest));
    Form1& window = *session.Window;
    window.DirListBox1->SetPath(Folder(tree));

    QList<QStringList> rows;
    QString space;
    bool copyEnabled = false;
    // The answer is set up before the click that opens the preview, because that click returns
    // only when the preview and the copy are over. Values are carried out and checked afterwards:
    // a failed QCOMPARE inside the lambda would return from the lambda alone.
    WhenModalShows<FormCopyPreview>([&](FormCopyPreview& preview) {
        rows = preview.ShownRows();
        space = preview.SpaceLabel->text();
        copyEnabled = preview.CopyButton->isEnabled();
        QTest::mouseClick(preview.CopyButton, Qt::LeftButton);
    });
    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    // Checked first so that an unexpected message is printed as the cause, before the checks that
    // would fail because of it.
    QVERIFY2(session.Messages.isEmpty(), qPrintable(session.Messages.join(u'\n')));
    QCOMPARE(session.DestAsked, 1);

    // Source names on the left, the names the default rules give them on the right, in the
    // order they are written; the sizes of the files, none for the folders.
    const QList<QStringList> expected = {
        {u"copy"_s, u"empty"_s, u"Empty"_s, QString()},
        {u"copy"_s, u"Keep.txt"_s, u"Keep.txt"_s, Size(8)},
        {u"copy"_s, u"my_song (live).MP3"_s, u"My Song (live).mp3"_s, Size(18)},
        {u"copy"_s, u"x__y"_s, u"X Y"_s, QString()},
        {u"copy"_s, u"x__y/a__b.txt"_s, u"X Y/A B.txt"_s, Size(13)},
    };
    QCOMPARE(rows, expected);
    QVERIFY(copyEnabled);
    // 39 is 8 + 18 + 13, the three file sizes above. The free space depends on the machine, so its
    // amount is not compared.
    QVERIFY2(space.startsWith(u"3 files to write, "_s + Size(39) + u"; "_s), qPrintable(space));
    QVERIFY2(space.contains(u"free on the destination"_s), qPrintable(space));

    QCOMPARE(Visible(dest), QStringList({u"Empty/"_s, u"Keep.txt"_s, u"My Song (live).mp3"_s,
                                         u"X Y/"_s, u"X Y/A B.txt"_s}));
    // The content is still the old source name, which shows that the bytes came from the right
    // file although the name changed.
    QCOMPARE(dest.Read("My Song (live).mp3"), "my_song (live).MP3"_ba);
    QCOMPARE(dest.Read("X Y/A B.txt"), "x__y/a__b.txt"_ba);
    QCOMPARE(dest.Read("Keep.txt"), "Keep.txt"_ba);
    // The chosen folder is only read: no restore file, nothing renamed.
    QCOMPARE(tree.Snapshot(), sourceBefore);
    QCOMPARE(session.Summaries.size(), 1);
    QVERIFY2(session.Summaries[0].contains(u"The copy is complete"_s),
             qPrintable(session.Summaries[0]));
    QVERIFY2(session.Summaries[0].contains(u"Files copied: 3"_s), qPrintable(session.Summaries[0]));

    // A second copy keeps everything: the preview says so and nothing is written.
    WhenModalShows<FormCopyPreview>([&](FormCopyPreview& preview) {
        rows = preview.ShownRows();
        QTest::mouseClick(preview.CopyButton, Qt::LeftButton);
    });
    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    // Five rows shrink to three, the number of files: the two folders already made are not listed
    // again.
    QCOMPARE(rows.size(), 3);
    for (const QStringList& row : rows)
        QCOMPARE(row[0], u"keep"_s);
    QCOMPARE(session.Summaries.size(), 2);
    QVERIFY2(session.Summaries[1].contains(u"Unchanged: 3"_s), qPrintable(session.Summaries[1]));
    QCOMPARE(tree.Snapshot(), sourceBefore);
}

void TestFormCopy::ClosingThePreviewCopiesNothing() {
    TempTree tree{"a_b.txt", "sub/", "sub/c.txt"};
    TempTree dest;
    Session session(Folder(dest));
    session.Window->DirListBox1->SetPath(Folder(tree));
    // Without this flag the test would also pass if no preview had ever appeared.
    bool shown = false;
    WhenModalShows<FormCopyPreview>([&](FormCopyPreview& preview) {
        shown = true;
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    QTest::mouseClick(session.Window->CopyButton, Qt::LeftButton);
    QVERIFY(shown);
    // Entries() is used here, not Visible(), so even a hidden file left on the destination fails
    // the test.
    QCOMPARE(dest.Entries(), QStringList());
    QVERIFY(session.Summaries.isEmpty());
    QVERIFY(session.Messages.isEmpty());
}

void TestFormCopy::CancelStopsAfterTheCurrentFileAndLeavesNothingPartial() {
    TempTree tree;
    const QByteArray big(256 * 1024, 'x');
    for (const char* name : {"a1.bin", "a2.bin", "a3.bin", "a4.bin", "a5.bin", "a6.bin"})
        tree.MakeFile(name, &big);
    TempTree dest;
    Session session(Folder(dest));
    session.Window->DirListBox1->SetPath(Folder(tree));

    // The copy waits once its first file is written, until Cancel was clicked.
    std::atomic<bool> atGate{false};
    // The seam sleeps while the GUI thread handles the click on Cancel, so it has to run on
    // another thread; both flags are atomic for that reason.
    std::atomic<bool> open{false};
    Form1::CopyStepSeam = [&](const CopyProgress& progress) {
        // With no file done the test returns before exchange() runs, so the gate stays unused. The
        // first call with one file done gets false and waits; later calls get true and pass
        // straight through.
        if (progress.FilesDone.load() < 1 || atGate.exchange(true))
            return;
        // At most 20 seconds, so a Cancel that never comes ends in a failed check instead of a
        // hang.
        const QDeadlineTimer deadline(20000);
        while (!open && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QString filesShown;
    bool cancelled = false;
    WhenModalShows<FormCopyPreview>([&](FormCopyPreview& preview) {
        // Set up inside the preview's answer, before its Copy button is clicked, because that
        // click leads on to the progress dialog.
        WhenModalShows<RunProgressDialog>([&](RunProgressDialog& progress) {
            filesShown = progress.PassLabel->text();
            QTest::mouseClick(progress.CancelButton, Qt::LeftButton);
            cancelled = !progress.CancelButton->isEnabled();
            // Opened only after the click, so the copy has been told to cancel before it can go on
            // to a second file.
            open = true;
        });
        QTest::mouseClick(preview.CopyButton, Qt::LeftButton);
    });
    QTest::mouseClick(session.Window->CopyButton, Qt::LeftButton);
    // Releases the gate even if the progress dialog was never answered.
    open = true;
    QVERIFY(atGate);
    QVERIFY(cancelled);
    QCOMPARE(filesShown, u"Files copied: 1 of 6"_s);
    QCOMPARE(session.Summaries.size(), 1);
    QVERIFY2(session.Summaries[0].contains(u"cancelled"_s), qPrintable(session.Summaries[0]));

    // The file being written when Cancel came is complete; nothing after it was begun, and no
    // temporary is left anywhere on the destination.
    QCOMPARE(Visible(dest), QStringList({u"A1.bin"_s}));
    QCOMPARE(dest.Read("A1.bin"), big);
    // Goes through Entries(), since Visible() would hide the very paths looked for here.
    for (const QString& path : dest.Entries())
        QVERIFY2(!path.startsWith(u".dorvane-tmp/"_s), qPrintable(path));

    // The next copy carries on with the rest.
    Form1::CopyStepSeam = nullptr;
    WhenModalShows<FormCopyPreview>(
        [&](FormCopyPreview& preview) { QTest::mouseClick(preview.CopyButton, Qt::LeftButton); });
    // No answer is set up for the progress dialog this time, so the copy runs to its end by
    // itself.
    QTest::mouseClick(session.Window->CopyButton, Qt::LeftButton);
    QCOMPARE(Visible(dest), QStringList({u"A1.bin"_s, u"A2.bin"_s, u"A3.bin"_s, u"A4.bin"_s,
                                         u"A5.bin"_s, u"A6.bin"_s}));
    for (const QString& name : Visible(dest))
        QCOMPARE(dest.Read(name.toUtf8()), big);
}

void TestFormCopy::ADestinationInsideTheChosenFolderIsRefused() {
    TempTree tree{"a.txt", "inside/"};
    const QList<QByteArray> before = tree.Snapshot();
    Session session(tree.Path("inside"));
    session.Window->DirListBox1->SetPath(Folder(tree));
    // No answer is set up for a preview: the refusal has to come before one opens.
    QTest::mouseClick(session.Window->CopyButton, Qt::LeftButton);
    QCOMPARE(session.Messages.size(), 1);
    QVERIFY2(session.Messages[0].contains(u"choose a folder outside it"_s),
             qPrintable(session.Messages[0]));
    // The destination lies inside the tree, so this one comparison covers source and destination
    // together.
    QCOMPARE(tree.Snapshot(), before);
}

// The rows sit on the boundary: 4000 needed with 4000 free still fits, one byte more does not.
void TestFormCopy::ThePreviewOffersTheCopyOnlyWhenItFits_data() {
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("fits");
    QTest::newRow("room to spare") << qint64(4000) << qint64(1000000) << true;
    QTest::newRow("exactly the room") << qint64(4000) << qint64(4000) << true;
    QTest::newRow("a byte short") << qint64(4001) << qint64(4000) << false;
}

void TestFormCopy::ThePreviewOffersTheCopyOnlyWhenItFits() {
    QFETCH(qint64, needed);
    QFETCH(qint64, free);
    QFETCH(bool, fits);
    // The needed size is passed in separately, not summed from these rows: the last data row needs
    // 4001 while the copy row says 4000. The "keep" row must not count, hence "1 file to write".
    const QList<FormCopyPreview::Row> rows = {
        {u"copy"_s, u"/m/a_b.mp3"_s, u"/s/A B.mp3"_s, 4000},
        {u"keep"_s, u"/m/c.mp3"_s, u"/s/C.mp3"_s, 10},
    };
    FormCopyPreview preview(rows, u"/m"_s, u"/s"_s, needed, free);
    QCOMPARE(preview.CopyButton->isEnabled(), fits);
    // Only the copies and updates are written.
    QVERIFY2(preview.SpaceLabel->text().startsWith(u"1 file to write, "_s + Size(needed) + u"; "_s +
                                                   Size(free) + u" free"_s),
             qPrintable(preview.SpaceLabel->text()));
    QCOMPARE(preview.SpaceLabel->text().contains(u"does not fit"_s), !fits);
    // Escape closes it, whether the copy fits or not.
    QTest::keyClick(&preview, Qt::Key_Escape);
    QCOMPARE(preview.result(), int(QDialog::Rejected));
}

// Supplies main() with a QApplication. The .moc include follows because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestFormCopy)
#include "tst_FormCopy.moc"
