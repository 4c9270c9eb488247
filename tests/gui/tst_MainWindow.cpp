// SPDX-License-Identifier: GPL-3.0-or-later
// The program's top-level window: its size at the start and when resized or maximised, what
// it remembers, and its menu's keys, on the offscreen platform.

#include "gui/DirListBox.h"
#include "gui/ElidedPathLabel.h"
#include "gui/Form1WrappedCheckBox.h"
#include "gui/WindowSettings.h"
#include "support/IsolatedHome.h"
#include "support/MainWindowShell.h"
#include "support/ModalAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Every designed control with its place in the form.
QList<std::pair<QWidget*, QRect>> Places(const Form1& form) {
    // Only direct children are taken, so the geometries are all in the form's own coordinates. The
    // pointers stay the form's and are valid only while it lives.
    QList<std::pair<QWidget*, QRect>> places;
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        places.append({control, control->geometry()});
    return places;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function, so a size remembered in one test cannot
    // change how the window opens in the next.
    void init() { WindowSettings().clear(); }

    void OpensAtTheDesignedSizeWithNothingToScroll();
    void ResizedTheFolderListAndTheBandBelowGrow();
    void RemembersItsSize();
    void F1ShowsTheHelpAndCtrlQQuits();
    void AboutShowsTheVersion();
};

void TestMainWindow::OpensAtTheDesignedSizeWithNothingToScroll() {
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    QCOMPARE(shell.Form->size(), shell.Form->DesignedSize());
    // The viewport has exactly the form's size, which is why neither scroll bar is needed.
    QCOMPARE(shell.Window->Scroll->viewport()->size(), shell.Form->DesignedSize());
    QVERIFY(!shell.Window->Scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!shell.Window->Scroll->verticalScrollBar()->isVisible());
    QCOMPARE(shell.Window->windowTitle(), u"Dorvane"_s);
}

// The designed controls keep their places and sizes; the folder list takes the extra height
// (what lies below it in its column moves down with it) and the band below both columns
// takes the extra height and width.
void TestMainWindow::ResizedTheFolderListAndTheBandBelowGrow() {
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    Form1& form = *shell.Form;
    // The places are taken before the first resize, and both rounds below are compared with them.
    const QList<std::pair<QWidget*, QRect>> designed = Places(form);
    // These are the controls that only move down. ChosenFolderLabel is left out because it also
    // grows wider and is handled apart.
    const QList<QWidget*> movingDown = {form.Label2,        form.TextBox1,         form.Button1,
                                        form.CopyButton,    form.Button3,          form.CheckBox11,
                                        form.PreviewButton, form.MoreOptionsButton};

    for (const bool maximised : {false, true}) {
        const QSize before = shell.Window->size();
        if (maximised)
            shell.Window->showMaximized();
        else
            shell.Window->resize(before + QSize(200, 150));
        // The window's change is awaited first; otherwise the next comparison could pass at once
        // with the old sizes.
        QTRY_VERIFY(shell.Window->size() != before);
        QTRY_COMPARE(form.size(), shell.Window->Scroll->viewport()->size());
        // The growth is measured from the designed size and not from the size before this round,
        // because the expected places start from the designed ones.
        const int taller = form.height() - form.DesignedSize().height();
        const int wider = form.width() - form.DesignedSize().width();
        // Without growth in both directions the expected places would equal the designed ones and
        // the loop would prove nothing.
        QVERIFY(taller > 0 && wider > 0);
        QVERIFY(!shell.Window->Scroll->verticalScrollBar()->isVisible());
        for (const auto& [control, place] : designed) {
            const QString name = control->objectName();
            QRect expected = place;
            // Setting the height keeps the top edge, so the list grows downwards by just as much
            // as the controls below it move.
            if (control == form.DirListBox1)
                expected.setHeight(place.height() + taller);
            else if (movingDown.contains(control) || control == form.ChosenFolderLabel)
                expected.translate(0, taller);
            if (control == form.ChosenFolderLabel)
                expected.setWidth(place.width() + wider);
            QVERIFY2(control->geometry() == expected, qPrintable(name));
            QVERIFY2(form.rect().contains(control->geometry()), qPrintable(name));
        }
        // Leaves the maximised state again and lets the form settle to the viewport before the
        // next round or the end.
        shell.Window->showNormal();
        QTRY_COMPARE(form.size(), shell.Window->Scroll->viewport()->size());
    }
}

void TestMainWindow::RemembersItsSize() {
    TempTree tree{"sub/"};
    QSize resized;
    {
        Shell shell(tree.Root().chopped(1));
        resized = shell.Window->size() + QSize(120, 90);
        shell.Window->resize(resized);
        QTRY_COMPARE(shell.Window->size(), resized);
        // The first window is closed and destroyed before the second is built, so the size can
        // reach the second only through what was saved. Both are made within one test because
        // init() clears the settings between tests.
        QVERIFY(shell.Window->close());
    }
    Shell shell(tree.Root().chopped(1));
    QCOMPARE(shell.Window->size(), resized);
}

void TestMainWindow::F1ShowsTheHelpAndCtrlQQuits() {
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    // The focus is put in a text field to show that both keys work while the user is typing there.
    shell.Form->TextBox1->setFocus();
    QTest::keyClick(shell.Form->TextBox1, Qt::Key_F1);
    auto* help = shell.Window->findChild<QDialog*>(u"HelpWindow"_s);
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    const QString text = help->findChild<QTextBrowser*>()->toPlainText();
    QVERIFY2(text.contains(u"restore.ini"_s) && text.contains(u"Start asks before it renames"_s),
             qPrintable(text));
    // The help is hidden and the main window activated again because a window's shortcuts answer
    // only while it is active.
    help->hide();

    shell.Window->activateWindow();
    QTest::keyClick(shell.Form->TextBox1, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!shell.Window->isVisible());
}

void TestMainWindow::AboutShowsTheVersion() {
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    QString title;
    QString text;
    // The answer is set up before the action is triggered, since the box is modal. Its title and
    // text are copied out while it is open, and Escape then closes it so that the checks can run.
    WhenModalShows<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    shell.Window->AboutAction->trigger();
    QCOMPARE(title, u"About Dorvane"_s);
    // The adjacent literals are joined at compile time; the empty last one carries the _s suffix,
    // which then applies to the whole text.
    QVERIFY2(text.contains(u"Dorvane " DORVANE_VERSION ""_s), qPrintable(text));
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
