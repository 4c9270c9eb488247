// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DriveListBox.h"
#include "platform/Failure.h"
#include "support/PlannedDrives.h"

#include <QAbstractItemView>
#include <QDir>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestDriveListBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void ListsEveryDriveByItsRootWithItsLabel();
    void TakesTheDriveThatHoldsAPath_data();
    void TakesTheDriveThatHoldsAPath();
    void FiresOnEveryChangeAndNeverForTheSameDrive();
    void FiresWhenTheUserChoosesADrive();
    void RefusesAPathOnNoDriveWith68();
    void DropDownShowsNewDrivesAndKeepsTheChosenOne();
    void AHandlerMaySetTheDriveBackWhileItRuns();
    void ADriveMountedOrUnmountedWhileTheProgramRunsIsNoticed();

private:
    QString Make(const QString& relative) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<PlannedDrives> m_drives;
    QString m_a;
    QString m_b;
    QString m_c;
};

QString TestDriveListBox::Make(const QString& relative) const {
    const QString path = QDir(m_dir->path()).canonicalPath() + u'/' + relative;
    QDir().mkpath(path);
    return path;
}

void TestDriveListBox::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_a = Make(u"a"_s);
    m_b = Make(u"b"_s);
    m_c = Make(u"c"_s);
    Make(u"a/music/rock"_s);
    m_drives = std::make_shared<PlannedDrives>();
    m_drives->Entries = {{m_a, {}}, {m_b, u"BACKUP"_s}, {m_c, {}}};
    m_drives->Working = m_a;
}

void TestDriveListBox::cleanup() {
    m_dir.reset();
}

void TestDriveListBox::ListsEveryDriveByItsRootWithItsLabel() {
    DriveListBox box(m_drives);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(0), m_a);
    QCOMPARE(box.itemText(1), m_b + u" [BACKUP]"_s);
    QCOMPARE(box.itemText(2), m_c);
    QVERIFY(!box.isEditable());
    // Nothing is chosen until the window sets a drive.
    QCOMPARE(box.Drive(), u""_s);
}

void TestDriveListBox::TakesTheDriveThatHoldsAPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("a root") << u"b"_s << u"b"_s;
    QTest::newRow("a root with a trailing separator") << u"b/"_s << u"b"_s;
    QTest::newRow("a folder on the drive") << u"a/music/rock"_s << u"a"_s;
    QTest::newRow("a path that does not exist yet") << u"c/new/folder"_s << u"c"_s;
}

void TestDriveListBox::TakesTheDriveThatHoldsAPath() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    const QString base = QDir(m_dir->path()).canonicalPath() + u'/';
    DriveListBox box(m_drives);
    box.SetDrive(base + path);
    QCOMPARE(box.Drive(), base + drive);
    QCOMPARE(box.currentData().toString(), base + drive);
}

void TestDriveListBox::FiresOnEveryChangeAndNeverForTheSameDrive() {
    DriveListBox box(m_drives);
    QSignalSpy changed(&box, &DriveListBox::Changed);
    box.SetDrive(m_a);
    QCOMPARE(changed.count(), 1);
    // Another path on the same drive is the same drive.
    box.SetDrive(m_a + u"/music"_s);
    box.SetDrive(m_a);
    QCOMPARE(changed.count(), 1);
    box.SetDrive(m_c);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.Drive(), m_c);
}

void TestDriveListBox::FiresWhenTheUserChoosesADrive() {
    DriveListBox box(m_drives);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetDrive(m_a);
    QStringList seen;
    connect(&box, &DriveListBox::Changed, &box, [&] { seen.append(box.Drive()); });
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_Down);
    // At the last entry a further Down changes nothing and fires nothing.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(seen, (QStringList{m_b, m_c}));
}

void TestDriveListBox::RefusesAPathOnNoDriveWith68() {
    DriveListBox box(m_drives);
    box.SetDrive(m_b);
    QSignalSpy changed(&box, &DriveListBox::Changed);
    try {
        box.SetDrive(QDir(m_dir->path()).canonicalPath() + u"/elsewhere"_s);
        QFAIL("a path on no drive was taken");
    } catch (const Failure& failure) {
        QCOMPARE(failure.Number, 68);
    }
    QCOMPARE(box.Drive(), m_b);
    QCOMPARE(changed.count(), 0);
}

void TestDriveListBox::DropDownShowsNewDrivesAndKeepsTheChosenOne() {
    DriveListBox box(m_drives);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetDrive(m_b);
    QSignalSpy changed(&box, &DriveListBox::Changed);

    // The chosen drive goes away and a new one arrives: the list shows the new one and keeps
    // the chosen one, so its value does not change behind the window's back.
    const QString d = Make(u"d"_s);
    m_drives->Entries = {{m_a, {}}, {m_c, {}}, {d, u"NEW"_s}};
    // The open list is wide enough for the longest drive, whatever the box's width, also in a
    // style whose lists open no wider than their box.
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(u"Windows"_s));
    box.setStyle(plain.get());
    box.resize(60, box.height());
    box.showPopup();
    QVERIFY(box.view()->width() >= box.view()->sizeHintForColumn(0));
    box.hidePopup();
    box.setStyle(nullptr);
    QVERIFY(box.findData(d) >= 0);
    QCOMPARE(box.itemText(box.findData(d)), d + u" [NEW]"_s);
    QCOMPARE(box.Drive(), m_b);
    QCOMPARE(box.currentText(), m_b);
    QCOMPARE(changed.count(), 0);

    // A drive that mounted after the last look is found when code asks for it.
    const QString e = Make(u"e"_s);
    m_drives->Entries.append({e, {}});
    box.SetDrive(e + u"/x"_s);
    QCOMPARE(box.Drive(), e);
    QCOMPARE(changed.count(), 1);
}

void TestDriveListBox::AHandlerMaySetTheDriveBackWhileItRuns() {
    // The main window answers a drive whose folders cannot be shown by setting the drive
    // back; the nested change runs its handler before the outer one goes on.
    DriveListBox box(m_drives);
    box.SetDrive(m_a);
    QStringList seen;
    connect(&box, &DriveListBox::Changed, &box, [&] {
        seen.append(box.Drive());
        if (box.Drive() == m_c)
            box.SetDrive(m_a);
    });
    box.SetDrive(m_c);
    QCOMPARE(seen, (QStringList{m_c, m_a}));
    QCOMPARE(box.Drive(), m_a);
    QCOMPARE(box.currentText(), m_a);
}

void TestDriveListBox::ADriveMountedOrUnmountedWhileTheProgramRunsIsNoticed() {
    DriveListBox box(m_drives);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetDrive(m_b);
    QSignalSpy changed(&box, &DriveListBox::Changed);

    // A stick plugged in shows up without the list being opened.
    const QString stick = Make(u"stick"_s);
    m_drives->Entries.append({stick, u"STICK"_s});
    QTRY_VERIFY(box.findData(stick) >= 0);
    QCOMPARE(box.itemText(box.findData(stick)), stick + u" [STICK]"_s);

    // One unplugged goes; the chosen one stays listed while it is chosen.
    m_drives->Entries = {{m_a, {}}, {stick, u"STICK"_s}};
    QTRY_VERIFY(box.findData(m_c) < 0);
    QVERIFY(box.findData(m_b) >= 0);
    QCOMPARE(box.Drive(), m_b);
    QCOMPARE(box.currentText(), m_b);
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestDriveListBox)
#include "tst_DriveListBox.moc"
