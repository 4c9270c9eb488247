// SPDX-License-Identifier: GPL-3.0-or-later
// The "More Options" dialog driven as a user drives it: clicks on its boxes and buttons, the
// Escape key and the close box, on the offscreen platform.

#include "gui/FormMoreOptions.h"
#include "settings/RenameSettings.h"
#include "gui/WidgetTwips.h"
#include "support/LayoutChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A click on the box's indicator, where a user aims.
void Click(QAbstractButton* button) {
    // Aims 8 pixels from the left at mid height, or at the middle of a button narrower than 16: a
    // width of 300 gives x = 8, a width of 10 gives x = 5.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// The four settings the dialog's boxes stand for, in the boxes' order.
QList<qint16> Choices(const RenameSettings& s) {
    // Read by position: {1, 0, 1, 0} means CutAtWordBoundary and NumberCollisions are on and the
    // other two are off.
    return {s.CutAtWordBoundary, s.TidyCuts, s.NumberCollisions, s.RealExtensions};
}

// What the boxes show, in the same order as Choices(). The two may differ while the dialog is
// open, because clicks reach the settings only through OK.
QList<bool> Ticks(const FormMoreOptions& dialog) {
    return {dialog.CheckBox1->isChecked(), dialog.CheckBox2->isChecked(),
            dialog.CheckBox3->isChecked(), dialog.CheckBox4->isChecked()};
}

} // namespace

// Runs each test, and each data row, on a fresh pair of settings and dialog. Tests change
// m_settings or click boxes, then compare Ticks() for what is shown with Choices() for what is
// stored.
class TestFormMoreOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void LaysOutTheControlsAsDesigned();
    void NoCaptionIsClippedAndNoControlsOverlap_data();
    void NoCaptionIsClippedAndNoControlsOverlap();
    void ShowSettingsPutsTheSettingsIntoTheBoxes();
    void OkTakesEveryBox();
    void EveryOtherCloseTakesNothing_data();
    void EveryOtherCloseTakesNothing();
    void EnterIsOk();

private:
    void Open();

    // Declared before m_dialog, which is built on it and writes to it on OK, so the settings also
    // outlive the dialog when members are destroyed.
    std::unique_ptr<RenameSettings> m_settings;
    std::unique_ptr<FormMoreOptions> m_dialog;
};

void TestFormMoreOptions::init() {
    m_settings = std::make_unique<RenameSettings>();
    // The defaults leave all four choices at 0, the starting point the expected lists count from.
    SetDefaultConfig(*m_settings);
    m_dialog = std::make_unique<FormMoreOptions>(*m_settings);
}

void TestFormMoreOptions::cleanup() {
    // The dialog goes first, as it was constructed on the settings.
    m_dialog.reset();
    m_settings.reset();
}

// What the "More Options…" button does: show the settings, then the dialog.
void TestFormMoreOptions::Open() {
    m_dialog->ShowSettings();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
}

void TestFormMoreOptions::LaysOutTheControlsAsDesigned() {
    FormMoreOptions& dialog = *m_dialog;
    QCOMPARE(dialog.windowTitle(), u"More Options"_s);
    // Positions and sizes are in twips, 1440 to the inch. At 96 dpi that is 15 to a pixel, so 120
    // is 8 pixels and 5040 is 336.
    struct Expected {
        QAbstractButton* control;
        const char16_t* name;
        const char16_t* caption;
        int left, top, width, height;
    };
    // In the order of their tab positions.
    const Expected layout[] = {
        {dialog.CheckBox1, u"CheckBox1", u"Cut long names at a word boundary", 120, 120, 5040, 255},
        {dialog.CheckBox2, u"CheckBox2", u"Tidy the end of a cut name", 120, 420, 5040, 255},
        {dialog.CheckBox3, u"CheckBox3", u"Number names already taken: (2), (3), \u2026", 120, 720,
         5040, 255},
        {dialog.CheckBox4, u"CheckBox4", u"Real extensions only (folders have none)", 120, 1020,
         5040, 255},
        {dialog.Button1, u"Button1", u"OK", 2520, 1440, 1215, 375},
        {dialog.Button2, u"Button2", u"Cancel", 3840, 1440, 1215, 375},
    };
    QWidget* previous = nullptr;
    for (const Expected& e : layout) {
        const QString name = QString::fromUtf16(e.name);
        QCOMPARE(e.control->objectName(), name);
        QCOMPARE(dialog.findChild<QWidget*>(name), e.control);
        QCOMPARE(e.control->text(), QString::fromUtf16(e.caption));
        const QRect designed = TwipsToRect(&dialog, e.left, e.top, e.width, e.height);
        QCOMPARE(e.control->pos(), designed.topLeft());
        // The position must match exactly, but a control may be larger than designed, to make room
        // for its caption.
        QVERIFY2(e.control->width() >= designed.width() && e.control->height() >= designed.height(),
                 qPrintable(name));
        if (previous) {
            // Checks the tab order pair by pair; the first control has no predecessor to compare
            // with.
            QVERIFY2(NextTakingFocus(previous) == e.control, qPrintable(name));
        }
        previous = e.control;
    }
    // The minimum leaves 120 twips beyond the outermost controls: 120 + 5040 + 120 = 5280 across
    // and 1440 + 375 + 120 = 1935 down.
    QVERIFY(dialog.width() >= TwipsToPixels(5280, dialog.logicalDpiX()));
    QVERIFY(dialog.height() >= TwipsToPixels(1935, dialog.logicalDpiY()));
}

void TestFormMoreOptions::NoCaptionIsClippedAndNoControlsOverlap_data() {
    AddFontSizeRows();
}

void TestFormMoreOptions::NoCaptionIsClippedAndNoControlsOverlap() {
    QFETCH(int, pointSize);
    AppFontSize font(pointSize);
    // The dialog from init() was built under the former font, so it is replaced by one constructed
    // after the size changed.
    m_dialog = std::make_unique<FormMoreOptions>(*m_settings);
    Open();
    font.Restore();
    FormMoreOptions& dialog = *m_dialog;
    const QList<QWidget*> controls = {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3,
                                      dialog.CheckBox4, dialog.Button1,   dialog.Button2};
    VerifyInsideAndApart(dialog, controls);
    // A failed check inside the helper returns from the helper alone, so the test has to ask
    // before going on.
    if (QTest::currentTestFailed())
        return;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width(),
                 qPrintable(name));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(name));
    }
    // bottom() is the last pixel row inside the box. As designed at 96 dpi, the box ends at 68 +
    // 17 - 1 = 84 and the button starts at 96.
    QVERIFY(dialog.CheckBox4->geometry().bottom() < dialog.Button1->y());
    QVERIFY(dialog.Button1->geometry().right() < dialog.Button2->x());
}

void TestFormMoreOptions::ShowSettingsPutsTheSettingsIntoTheBoxes() {
    QCOMPARE(Ticks(*m_dialog), QList<bool>({false, false, false, false}));
    m_settings->TidyCuts = 1;
    m_settings->RealExtensions = 1;
    m_dialog->ShowSettings();
    QCOMPARE(Ticks(*m_dialog), QList<bool>({false, true, false, true}));
    // Showing writes nothing back.
    QCOMPARE(Choices(*m_settings), QList<qint16>({0, 1, 0, 1}));
    // Going back to the defaults shows that ShowSettings() also clears boxes, not just ticks them.
    SetDefaultConfig(*m_settings);
    m_dialog->ShowSettings();
    QCOMPARE(Ticks(*m_dialog), QList<bool>({false, false, false, false}));
}

void TestFormMoreOptions::OkTakesEveryBox() {
    // One choice starts on, so the clicks below cover both directions: box 2 is unticked while
    // boxes 1 and 3 are ticked. Box 4 is left alone and must stay 0.
    m_settings->TidyCuts = 1;
    Open();
    Click(m_dialog->CheckBox1);
    Click(m_dialog->CheckBox2);
    Click(m_dialog->CheckBox3);
    // Nothing is taken while the dialog is open.
    QCOMPARE(Choices(*m_settings), QList<qint16>({0, 1, 0, 0}));
    QTest::mouseClick(m_dialog->Button1, Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(Choices(*m_settings), QList<qint16>({1, 0, 1, 0}));
}

void TestFormMoreOptions::EveryOtherCloseTakesNothing_data() {
    // The number picks the way of closing in the test: 0 clicks Button2, 1 presses Escape, and any
    // other value calls close().
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestFormMoreOptions::EveryOtherCloseTakesNothing() {
    QFETCH(int, how);
    // With this one on, the three clicks turn the ticks from {0, 0, 1, 0} into {1, 0, 0, 1}.
    // Taking any of them over would change the settings compared below.
    m_settings->NumberCollisions = 1;
    Open();
    Click(m_dialog->CheckBox1);
    Click(m_dialog->CheckBox3);
    Click(m_dialog->CheckBox4);
    if (how == 0)
        QTest::mouseClick(m_dialog->Button2, Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    else
        m_dialog->close();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(Choices(*m_settings), QList<qint16>({0, 0, 1, 0}));
    // Shown again, the boxes hold the settings, not the abandoned clicks.
    Open();
    QCOMPARE(Ticks(*m_dialog), QList<bool>({false, false, true, false}));
}

void TestFormMoreOptions::EnterIsOk() {
    Open();
    Click(m_dialog->CheckBox4);
    // The key goes to the check box, not to OK. A check box does not act on Return, so it passes
    // up to the dialog, which presses its default button.
    QTest::keyClick(m_dialog->CheckBox4, Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(Choices(*m_settings), QList<qint16>({0, 0, 0, 1}));
}

// Builds main() around a QApplication, which the widgets need before the first init() creates a
// dialog.
QTEST_MAIN(TestFormMoreOptions)
#include "tst_FormMoreOptions.moc"
