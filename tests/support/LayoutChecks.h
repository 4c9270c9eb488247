// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks shared by the window tests that a layout holds at the desktop font and at wider ones.

#include <QApplication>
#include <QFont>
#include <QList>
#include <QString>
#include <QTest>
#include <QWidget>

// The rows of a layout test: the desktop font as it is, then fonts wider than the layout was
// drawn for, which must stretch it rather than clip it.
inline void AddFontSizeRows() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("desktop font") << 0;
    QTest::newRow("11 point") << 11;
    QTest::newRow("14 point") << 14;
}

// The application font at pointSize (0 leaves it as it is) until Restore() or the end of the
// scope: windows created meanwhile lay themselves out for it.
class AppFontSize {
public:
    explicit AppFontSize(int pointSize) : m_desktopFont(QApplication::font()) {
        if (pointSize > 0) {
            QFont font = m_desktopFont;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
    }
    ~AppFontSize() { Restore(); }
    AppFontSize(const AppFontSize&) = delete;
    AppFontSize& operator=(const AppFontSize&) = delete;

    void Restore() { QApplication::setFont(m_desktopFont); }

private:
    QFont m_desktopFont;
};

// Every control lies wholly inside its window and overlaps none of the others.
inline void VerifyInsideAndApart(const QWidget& window, const QList<QWidget*>& controls) {
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        QVERIFY2(window.rect().contains(control->geometry()), qPrintable(name));
        for (QWidget* other : controls) {
            if (other != control)
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
    }
}

// The control that takes focus after `control` in the focus chain, passing over labels and
// whatever else takes none.
inline QWidget* NextTakingFocus(QWidget* control) {
    QWidget* next = control->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus && next != control)
        next = next->nextInFocusChain();
    return next;
}
