// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DirListBox.h"
#include "platform/Failure.h"
#include "support/PlannedDrives.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Checks a folder list widget against real folders on disk and a planned set of drives. Before
// each test or data row, init builds a fresh temporary tree and names three of its folders as
// drives, one of them not ready. The tests then steer the box through SetPath, SetDrive, mouse and
// keys, and read the outcome from Path, the lines shown and a spy on Changed. Signal counts start
// where the spy is made, so a spy created after the first SetPath begins at zero. The last test
// leaves the planned drives and lists the machine's own root.
class TestDirListBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void ShowsTheAncestorsThenTheVisibleSubfolders();
    void FiresOnEveryChangeAndNeverForTheSamePath_data();
    void FiresOnEveryChangeAndNeverForTheSamePath();
    void ADoubleClickOpensALineAndASingleClickDoesNot();
    void EnterOpensTheCurrentLineAndPressesNoDefaultButton();
    void RefusesAFolderOnADriveThatIsNotReadyWith68();
    void RefusesWhatIsNotAFolderWith76_data();
    void RefusesWhatIsNotAFolderWith76();
    void ADriveShowsItsCurrentFolder();
    void AFolderThatWentAwayIsDroppedFromTheList();
    void TheRootIsSlashAndItsLinesHoldFullPaths();

private:
    QString Make(const QString& relative) const;
    static QStringList Lines(const DirListBox& box);
    static QTreeWidgetItem* LineNamed(DirListBox& box, const QString& text);
    static void DoubleClick(DirListBox& box, const QString& line);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<PlannedDrives> m_drives;
    QString m_base;
    QString m_a;
    QString m_b;
    QString m_dead;
};

// Needs m_base to be set. mkpath also makes missing parents and accepts a folder that is already
// there, so init may ask for "a" first and "a/music/rock" later.
QString TestDirListBox::Make(const QString& relative) const {
    const QString path = m_base + u'/' + relative;
    QDir().mkpath(path);
    return path;
}

// Walks the tree depth first, a parent before its children, so ancestors and subfolders can be
// compared as one flat list. The iterator takes a non-const widget, hence the cast; nothing is
// changed through it.
QStringList TestDirListBox::Lines(const DirListBox& box) {
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<DirListBox*>(&box)); *it; ++it)
        lines.append((*it)->text(0));
    return lines;
}

// Gives null for several matches as well as for none, so a test cannot act on an ambiguous line. A
// folder of the temporary path that was itself called "a" would make "a" ambiguous.
QTreeWidgetItem* TestDirListBox::LineNamed(DirListBox& box, const QString& text) {
    const QList<QTreeWidgetItem*> found =
        box.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.front() : nullptr;
}

// What a real double-click sends: press, release, double-click, release. (QTest's mouseDClick
// alone sends only the double-click, which an item view takes for a press.)
void TestDirListBox::DoubleClick(DirListBox& box, const QString& line) {
    QTreeWidgetItem* item = LineNamed(box, line);
    QVERIFY(item);
    // visualItemRect answers in viewport coordinates, so the events below go to the viewport and
    // not to the box.
    const QPoint at = box.visualItemRect(item).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, at);
}

void TestDirListBox::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Symbolic links in the temporary path are resolved first, because the tests compare whole
    // path strings with what the box reports.
    m_base = QDir(m_dir->path()).canonicalPath();
    m_a = Make(u"a"_s);
    m_b = Make(u"b"_s);
    m_dead = Make(u"dead"_s);
    // The mixed case shows the sort order: ambient, Jazz, rock ignores case, while plain code
    // order would put Jazz first. The folder .cache must stay out of the list.
    for (const QString& folder : {u"a/music/rock"_s, u"a/music/Jazz"_s, u"a/music/.cache"_s,
                                  u"a/music/ambient"_s, u"b/docs"_s, u"dead/x"_s})
        Make(folder);
    QFile file(m_a + u"/music/notes.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_drives = std::make_shared<PlannedDrives>();
    m_drives->Entries = {{m_a, {}}, {m_b, {}}, {m_dead, {}}};
    // The folder exists on disk and holds "x", so a refusal with 68 comes from the planned state
    // of the drive and not from a missing folder.
    m_drives->Dead = {m_dead};
    // Lies inside the first drive but below its root, so SetDrive(m_a) can be told apart from
    // SetPath(m_a).
    m_drives->Working = m_a + u"/music"_s;
}

void TestDirListBox::cleanup() {
    m_dir.reset();
}

void TestDirListBox::ShowsTheAncestorsThenTheVisibleSubfolders() {
    DirListBox box(m_drives);
    box.SetPath(m_a + u"/music"_s);

    QStringList expected{u"/"_s};
    expected += m_base.split(u'/', Qt::SkipEmptyParts);
    expected += QStringList{u"a"_s, u"music"_s, u"ambient"_s, u"Jazz"_s, u"rock"_s};
    QCOMPARE(Lines(box), expected);
    // The chosen folder is the current line; its subfolders sit below it.
    QTreeWidgetItem* music = LineNamed(box, u"music"_s);
    QVERIFY(music);
    QCOMPARE(box.currentItem(), music);
    QCOMPARE(music->childCount(), 3);
    QCOMPARE(DirListBox::LinePath(music->child(1)), m_a + u"/music/Jazz"_s);
}

void TestDirListBox::FiresOnEveryChangeAndNeverForTheSamePath_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");
    QTest::newRow("as given") << u"a/music"_s << u"a/music"_s;
    QTest::newRow("with a trailing separator") << u"a/music"_s << u"a/music/"_s;
    // Goes down into rock and back up, so it cleans to a/music, the folder already shown, and must
    // not count as a change.
    QTest::newRow("through . and ..") << u"a/music"_s << u"a/music/rock/../."_s;
}

void TestDirListBox::FiresOnEveryChangeAndNeverForTheSamePath() {
    QFETCH(QString, first);
    QFETCH(QString, again);
    DirListBox box(m_drives);
    QSignalSpy changed(&box, &DirListBox::Changed);
    box.SetPath(m_base + u'/' + first);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.Path(), m_a + u"/music"_s);
    box.SetPath(m_base + u'/' + again);
    QCOMPARE(changed.count(), 1);
    box.SetPath(m_b);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.Path(), m_b);
}

void TestDirListBox::ADoubleClickOpensALineAndASingleClickDoesNot() {
    DirListBox box(m_drives);
    box.resize(300, 400);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetPath(m_a + u"/music"_s);
    QSignalSpy changed(&box, &DirListBox::Changed);

    const QPoint rock = box.visualItemRect(LineNamed(box, u"rock"_s)).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, rock);
    QCOMPARE(box.Path(), m_a + u"/music"_s);
    QCOMPARE(changed.count(), 0);

    DoubleClick(box, u"rock"_s);
    QCOMPARE(box.Path(), m_a + u"/music/rock"_s);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Lines(box).last(), u"rock"_s);

    // An ancestor opens the same way.
    DoubleClick(box, u"a"_s);
    QCOMPARE(box.Path(), m_a);
    QCOMPARE(changed.count(), 2);
}

void TestDirListBox::EnterOpensTheCurrentLineAndPressesNoDefaultButton() {
    // In a window with a default button, Enter on the folder list opens a folder and nothing
    // else: it must not also start what the default button starts.
    QDialog window;
    auto* box = new DirListBox(m_drives, &window);
    box->setGeometry(0, 0, 300, 300);
    auto* start = new QPushButton(u"Start"_s, &window);
    start->setGeometry(0, 310, 80, 30);
    start->setDefault(true);
    QSignalSpy pressed(start, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->SetPath(m_a + u"/music"_s);
    box->setFocus();

    // Down from the current line "music" to its first subfolder, "ambient".
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->Path(), m_a + u"/music"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->Path(), m_a + u"/music/ambient"_s);
    // The list now ends a, music, ambient with ambient current, so two steps up reach "a".
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    // The keypad's Enter has a key code of its own, so it is tried apart from Return.
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(box->Path(), m_a);
    QCOMPARE(pressed.count(), 0);
}

void TestDirListBox::RefusesAFolderOnADriveThatIsNotReadyWith68() {
    DirListBox box(m_drives);
    box.SetPath(m_b);
    const QStringList before = Lines(box);
    QSignalSpy changed(&box, &DirListBox::Changed);
    // Both the root of the dead drive and a folder below it are refused, and the checks after the
    // loop expect path, lines and signal count as they were.
    for (const QString& attempt : {m_dead, m_dead + u"/x"_s}) {
        try {
            box.SetPath(attempt);
            QFAIL("a folder on a drive that is not ready was shown");
        } catch (const Failure& failure) {
            QCOMPARE(failure.Number, 68);
        }
    }
    try {
        box.SetDrive(m_dead);
        QFAIL("a drive that is not ready was shown");
    } catch (const Failure& failure) {
        QCOMPARE(failure.Number, 68);
    }
    QCOMPARE(box.Path(), m_b);
    QCOMPARE(Lines(box), before);
    QCOMPARE(changed.count(), 0);
}

void TestDirListBox::RefusesWhatIsNotAFolderWith76_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << u"a/none"_s;
    QTest::newRow("a file") << u"a/music/notes.txt"_s;
}

void TestDirListBox::RefusesWhatIsNotAFolderWith76() {
    QFETCH(QString, path);
    DirListBox box(m_drives);
    box.SetPath(m_a);
    QSignalSpy changed(&box, &DirListBox::Changed);
    try {
        box.SetPath(m_base + u'/' + path);
        QFAIL("not a folder, but shown");
    } catch (const Failure& failure) {
        QCOMPARE(failure.Number, 76);
        QCOMPARE(failure.Text, u"Path not found"_s);
    }
    QCOMPARE(box.Path(), m_a);
    QCOMPARE(changed.count(), 0);
}

void TestDirListBox::ADriveShowsItsCurrentFolder() {
    DirListBox box(m_drives);
    QSignalSpy changed(&box, &DirListBox::Changed);
    box.SetDrive(m_b);
    QCOMPARE(box.Path(), m_b);
    // The working folder lies on the first drive.
    box.SetDrive(m_a);
    QCOMPARE(box.Path(), m_a + u"/music"_s);
    box.SetDrive(m_a);
    // Two changes: to b, then to a/music. The third SetDrive leads to the folder already shown and
    // adds none.
    QCOMPARE(changed.count(), 2);
}

void TestDirListBox::AFolderThatWentAwayIsDroppedFromTheList() {
    DirListBox box(m_drives);
    box.resize(300, 400);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetPath(m_a + u"/music"_s);
    QSignalSpy changed(&box, &DirListBox::Changed);

    // Removed behind the box's back: the line is still there to be double-clicked, and the failed
    // opening is what takes it out.
    QVERIFY(QDir(m_a + u"/music/Jazz"_s).removeRecursively());
    DoubleClick(box, u"Jazz"_s);
    QCOMPARE(box.Path(), m_a + u"/music"_s);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!LineNamed(box, u"Jazz"_s));
    QVERIFY(LineNamed(box, u"rock"_s));
}

void TestDirListBox::TheRootIsSlashAndItsLinesHoldFullPaths() {
    // The machine's own drives: "/" is a folder on every Linux system.
    DirListBox box;
    box.SetPath(u"/"_s);
    QCOMPARE(box.Path(), u"/"_s);
    QCOMPARE(Lines(box).front(), u"/"_s);
    QTreeWidgetItem* root = box.topLevelItem(0);
    // Without this an empty list would pass the loop below unchecked.
    QVERIFY(root->childCount() > 0);
    for (int i = 0; i < root->childCount(); ++i) {
        const QString path = DirListBox::LinePath(root->child(i));
        QCOMPARE(path, u'/' + root->child(i)->text(0));
        QVERIFY(!root->child(i)->text(0).startsWith(u'.'));
    }
}

QTEST_MAIN(TestDirListBox)
#include "tst_DirListBox.moc"
