// SPDX-License-Identifier: GPL-3.0-or-later
// The window program as a terminal starts it: --help and --version answer without a
// display, and without one the program says so in a line and fails, never aborting.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The defaults describe a run that never ended properly, so a program that fails to start or hangs
// fails both the status and the exit code checks.
struct Ended {
    int Code = -1;
    QProcess::ExitStatus Status = QProcess::CrashExit;
    QString Out;
    QString Err;
};

// Runs the program with no display in reach, or with display as DISPLAY.
Ended Run(const QStringList& arguments, const QString& display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each of these could let the program find a display or pick a platform by itself; an
    // inherited QT_QPA_PLATFORM of "offscreen", for example, would let it start without any
    // display.
    for (const QString& name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_SESSION_TYPE"_s})
        environment.remove(name);
    // With no display given, DISPLAY stays unset, which is not the same as being set to an empty
    // text.
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DORVANE_GUI_PATH), arguments);
    Ended ended;
    // This is false after a minute without an end, and also when the program could not be started.
    if (!process.waitForFinished(60000)) {
        // The process is killed and waited for, so that none is still running when the QProcess
        // object is destroyed.
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.Code = process.exitCode();
    ended.Status = process.exitStatus();
    ended.Out = QString::fromUtf8(process.readAllStandardOutput());
    ended.Err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void HelpAndVersionNeedNoDisplay_data();
    void HelpAndVersionNeedNoDisplay();
    void WithoutADisplayOneLineAndStatus1_data();
    void WithoutADisplayOneLineAndStatus1();
};

void TestMain::HelpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("starts");
    QTest::newRow("--help") << QStringList{u"--help"_s} << u"Usage: dorvane"_s;
    QTest::newRow("-h") << QStringList{u"-h"_s} << u"Usage: dorvane"_s;
    QTest::newRow("--version") << QStringList{u"--version"_s} << u"dorvane 0."_s;
    // An option of Qt's own with its value stands first, so --help must be found at any place and
    // not just as the first argument.
    QTest::newRow("after a Qt option")
        << QStringList{u"-style"_s, u"fusion"_s, u"--help"_s} << u"Usage: dorvane"_s;
}

void TestMain::HelpAndVersionNeedNoDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    const Ended ended = Run(arguments);
    QCOMPARE(ended.Status, QProcess::NormalExit);
    QCOMPARE(ended.Code, 0);
    QVERIFY2(ended.Out.startsWith(starts), qPrintable(ended.Out));
    QVERIFY2(ended.Err.isEmpty(), qPrintable(ended.Err));
    // The help rows alone are checked for these two texts, as the version row prints no usage.
    if (starts.startsWith(u"Usage"))
        QVERIFY2(ended.Out.contains(u"needs a display"_s) && ended.Out.contains(u"--version"_s),
                 qPrintable(ended.Out));
}

void TestMain::WithoutADisplayOneLineAndStatus1_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("says");
    QTest::newRow("none set") << QString() << u"no display"_s;
    // A display that names no server: Qt's own way out would be an abort and a core dump.
    QTest::newRow("no server there") << u":4711"_s << u"cannot open the window"_s;
}

void TestMain::WithoutADisplayOneLineAndStatus1() {
    QFETCH(QString, display);
    QFETCH(QString, says);
    const Ended ended = Run({}, display);
    QCOMPARE(ended.Status, QProcess::NormalExit);
    QCOMPARE(ended.Code, 1);
    QVERIFY2(ended.Err.startsWith(u"dorvane: "_s) && ended.Err.contains(says),
             qPrintable(ended.Err));
    // Exactly one line break means that Qt's own messages about the missing display must not
    // appear beside the program's line.
    QCOMPARE(ended.Err.count(u'\n'), 1);
    QVERIFY(ended.Out.isEmpty());
}

// The GUI-less main creates only a QCoreApplication, so this test needs no display itself.
QTEST_GUILESS_MAIN(TestMain)
#include "tst_Main.moc"
