// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window at a scale factor of 2 on the offscreen platform's screen (which
// then holds less than the designed height): it opens no larger than the screen, and every control
// can be scrolled into view.

#include "gui/WindowSettings.h"
#include "support/IsolatedHome.h"
#include "support/MainWindowShell.h"

#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

class TestMainWindowSmallScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void EveryControlCanBeReached();
    void AWheelOverAListScrollsTheWindowAndLeavesTheChoice();
};

void TestMainWindowSmallScreen::EveryControlCanBeReached() {
    WindowSettings().clear();
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    const QSize room = shell.Window->screen()->availableGeometry().size();
    QVERIFY2(room.height() < shell.Form->DesignedSize().height(), "the screen holds the window");
    QVERIFY(shell.Window->width() <= room.width());
    QVERIFY(shell.Window->height() <= room.height());
    QScrollArea& scroll = *shell.Window->Scroll;
    QVERIFY(scroll.verticalScrollBar()->isVisible());
    QCOMPARE(shell.Form->size(), shell.Form->DesignedSize());
    // Each control, scrolled to, lies wholly in the part of the form the window shows (as
    // much of it as the window is wide, for the folder's line, which is wider).
    for (QWidget* control : shell.Form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        const QRect place = control->geometry();
        scroll.ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                             place.height() / 2 + 1);
        const QRect shown(control->mapTo(scroll.viewport(), QPoint(0, 0)), control->size());
        const QRect view = scroll.viewport()->rect();
        const QRect part = shown & view;
        QVERIFY2(part.height() == shown.height() && shown.x() >= 0 &&
                     part.width() == std::min(shown.width(), view.width() - shown.x()),
                 qPrintable(control->objectName()));
    }
}

// Scrolling the window with the wheel passes lists on the way: none of them may change its
// choice under the pointer unless the user gave it the focus.
void TestMainWindowSmallScreen::AWheelOverAListScrollsTheWindowAndLeavesTheChoice() {
    WindowSettings().clear();
    TempTree tree{"sub/"};
    Shell shell(tree.Root().chopped(1));
    QScrollArea& scroll = *shell.Window->Scroll;
    QComboBox* list = shell.Form->ComboBox2;
    scroll.ensureVisible(list->geometry().center().x(), list->geometry().center().y());
    const int choice = list->currentIndex();
    const int scrolled = scroll.verticalScrollBar()->value();
    QVERIFY(scrolled < scroll.verticalScrollBar()->maximum());
    const QPoint at = list->rect().center();
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QCOMPARE(list->currentIndex(), choice);
    QVERIFY(scroll.verticalScrollBar()->value() > scrolled);
    // With the focus, the wheel is the list's.
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QWheelEvent again(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &again);
    QVERIFY(list->currentIndex() != choice);
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestMainWindowSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindowSmallScreen.moc"
