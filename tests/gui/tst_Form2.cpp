// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RenameSettings.h"
#include "settings/SettingsObserver.h"
#include "charset/CharSet.h"
#include "settings/CharSetSnapshot.h"
#include "gui/Form2.h"
#include "gui/WidgetTwips.h"
#include "support/CharSetChecks.h"
#include "support/LayoutChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the main window does for the dialog: it shows the live set through the current
// instance, and it owns the "Remove funny characters from filename" box that a cancelled
// close clears.
class DialogViews : public SettingsObserver {
public:
    // Stays null until Session has built the dialog, so a notification sent while Form2 is being
    // constructed is dropped by the check in ShowCharSet.
    Form2* Dialog = nullptr;
    void ShowSettings() override {}
    void ShowCharSet() override {
        if (Dialog)
            Dialog->ShowCharSet();
    }
};

// One dialog with everything it works on. The lambda and Settings.Views hold addresses inside this
// object, so it has to stay where it was built; tests replace a whole Session instead of moving
// one.
struct Session {
    RenameSettings Settings;
    CharSetSnapshot SavedCharSet;
    DialogViews Views;
    QCheckBox RemoveFunnyChars{u"Remove funny characters from filename"_s};
    // Declared after the settings, the snapshot and the views, so it is destroyed before them and
    // the references it was given outlive it.
    std::unique_ptr<Form2> Dialog;
    // Counts the signals, because the check box alone cannot tell one clearing from two.
    int Cleared = 0;

    // With registerViews false, Settings gets no observer from here, and a test has to call
    // ShowCharSet itself to load the controls.
    explicit Session(bool registerViews = true) {
        if (registerViews)
            Settings.Views = &Views;
        // Checked from the start, so that a clearing shows up as a change.
        RemoveFunnyChars.setChecked(true);
        // The snapshot is still unfilled here. Open saves into this same object later, and a
        // cancelled close has to give back what was saved then.
        Dialog = std::make_unique<Form2>(Settings, SavedCharSet);
        Views.Dialog = Dialog.get();
        QObject::connect(Dialog.get(), &Form2::RemoveFunnyCharsCleared, &RemoveFunnyChars, [this] {
            RemoveFunnyChars.setChecked(false);
            ++Cleared;
        });
    }
};

// A click on the button's indicator, where a user aims.
void Click(QAbstractButton* button) {
    // Without a position QTest clicks the centre, which on a wide check box can lie beyond the
    // caption and miss. At a width of 100 the click lands at x = 8; at a width of 10 it lands at x
    // = 5, still inside.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Goes through key events instead of clear(), so the box's own key handling has to let Ctrl+A and
// Backspace through. The box must be enabled, since a disabled widget ignores keys; tests click
// its option button first where needed.
void ClearByKeys(QLineEdit* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

// Inserts at the cursor, so text already in the box stays unless ClearByKeys ran before. The
// clipboard's former content is replaced.
void Paste(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row where a
// function of the same name ending in _data supplies rows. No row therefore sees the settings or
// the dialog left by another.
class TestForm2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void LaysOutTheControlsAsDesigned();
    void NoCaptionIsClippedAndNoControlsOverlap_data();
    void NoCaptionIsClippedAndNoControlsOverlap();
    void StartsAsDesignedBeforeItShowsASet();
    void ShowCharSetShowsTheLiveSetAndLeavesItAsItWas_data();
    void ShowCharSetShowsTheLiveSetAndLeavesItAsItWas();
    void DefaultsReachAHiddenInstanceInLiteralForm();
    void OkWithTheDefaultsChangesNothing();
    void OkBringsTheListsIntoNormalForm_data();
    void OkBringsTheListsIntoNormalForm();
    void UseAsciiRangesConvertsBothBoxesBackAndForth();
    void AnUnreadableRangeListEmptiesItsBox();
    void TheKeyFilterFollowsTheForm_data();
    void TheKeyFilterFollowsTheForm();
    void PastedTextIsNotFiltered();
    void TheOptionButtonsEnableTheirOwnBox();
    void ACancelledCloseRestoresTheSnapshot_data();
    void ACancelledCloseRestoresTheSnapshot();
    void AnEmptyListNotInForceIsAccepted();
    void SwitchingToIncludeAndCancellingGivesExcludeBack();
    void TheAddressTurnsPurpleAndNothingElseHappens();
    void TheCloseHandlingRunsOncePerClose();
    void ShutDownClosesTheHiddenInstanceWithoutCancelling();
    void ShutDownWithAnEmptyListInForceStillRestores();
    void TheRunDriverBringsTheHiddenInstanceToLiteralForm();
    void ShownModallyItReturnsWhenClosed();
    void AnInstanceShownAgainLoadsAgain();

private:
    void Open();

    // Held by pointer so that a test can swap in a Session built under other conditions, such as
    // another font or no registered views.
    std::unique_ptr<Session> m_session;
};

// The dialog exists before the defaults are set, so they reach its controls through the registered
// observer. Tests begin with a hidden dialog that already shows the default set.
void TestForm2::init() {
    m_session = std::make_unique<Session>();
    SetDefaultConfig(m_session->Settings);
}

// Runs after a failed check too, so a dialog left open by a test that returned early does not stay
// on screen for the next one.
void TestForm2::cleanup() {
    m_session.reset();
}

// What the "Funny Chars" button does: take the snapshot, then show the dialog.
void TestForm2::Open() {
    // The snapshot has to come before any edit, because a cancelled close goes back to whatever
    // was saved here.
    m_session->SavedCharSet.SaveCharSet(m_session->Settings);
    m_session->Dialog->show();
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller carries on.
    QVERIFY(QTest::qWaitForWindowExposed(m_session->Dialog.get()));
}

// Positions are in twips, 1440 to the inch, so at 96 dpi 15 twips make one pixel. Button1 at 120,
// 1320 with size 1215 by 375 is then expected at 8, 88 with at least 81 by 25 pixels.
void TestForm2::LaysOutTheControlsAsDesigned() {
    Form2& dialog = *m_session->Dialog;
    QCOMPARE(dialog.windowTitle(), u"Funny Characters"_s);
    struct Expected {
        QWidget* control;
        const char16_t* name;
        const char16_t* caption;
        int left, top, width, height;
    };
    // The order of the rows is part of the test: it is the expected tab order. A null caption
    // marks a control that is not a button, for which the text check is skipped.
    const Expected layout[] = {
        {dialog.Button1, u"Button1", u"OK", 120, 1320, 1215, 375},
        {dialog.Button2, u"Button2", u"Cancel", 1440, 1320, 1215, 375},
        {dialog.CheckBox2, u"CheckBox2", u"Ignore case when checking characters", 120, 120, 4455,
         255},
        {dialog.RadioButton1, u"RadioButton1", u"Include the following characters", 120, 480, 4455,
         255},
        {dialog.CheckBox1, u"CheckBox1", u"Use Ascii value ranges", 4680, 120, 3615, 255},
        {dialog.RadioButton2, u"RadioButton2", u"Exclude the following characters", 4680, 480, 3615,
         255},
        {dialog.TextBox1, u"TextBox1", nullptr, 120, 840, 4455, 315},
        {dialog.TextBox2, u"TextBox2", nullptr, 4680, 840, 3495, 315},
        {dialog.LinkLabel1, u"LinkLabel1", nullptr, 6000, 1560, 2295, 255},
    };
    QWidget* previous = nullptr;
    for (const Expected& e : layout) {
        const QString name = QString::fromUtf16(e.name);
        QCOMPARE(e.control->objectName(), name);
        // Comparing the pointer, not just finding something, also shows that no other child is
        // found first under the same name.
        QCOMPARE(dialog.findChild<QWidget*>(name), e.control);
        if (e.caption) {
            QCOMPARE(qobject_cast<QAbstractButton*>(e.control)->text(),
                     QString::fromUtf16(e.caption));
        }
        // The twips fix the corner; a control may only grow from there.
        const QRect designed = TwipsToRect(&dialog, e.left, e.top, e.width, e.height);
        QCOMPARE(e.control->pos(), designed.topLeft());
        // Larger is accepted because fonts and styles differ between platforms; smaller would mean
        // the designed size was not kept as a minimum.
        QVERIFY2(e.control->width() >= designed.width() && e.control->height() >= designed.height(),
                 qPrintable(name));
        // Tab order: each control follows the one before it in the focus chain.
        if (previous) {
            QVERIFY2(NextTakingFocus(previous) == e.control, qPrintable(name));
        }
        previous = e.control;
    }
    // At 96 dpi this asks for at least 552 by 121 pixels. The height is the designed bottom edge
    // of LinkLabel1, 1560 + 255 = 1815 twips.
    QVERIFY(dialog.width() >= TwipsToPixels(8280, dialog.logicalDpiX()));
    QVERIFY(dialog.height() >= TwipsToPixels(1815, dialog.logicalDpiY()));
    QCOMPARE(dialog.LinkLabel1->text(), Form2::LinkAddress);
}

void TestForm2::NoCaptionIsClippedAndNoControlsOverlap_data() {
    AddFontSizeRows();
}

void TestForm2::NoCaptionIsClippedAndNoControlsOverlap() {
    QFETCH(int, pointSize);
    AppFontSize font(pointSize);
    if (pointSize > 0) {
        // The dialog from init was laid out before this row's font was set, so a row with its own
        // size builds a new one. A size of 0 or less keeps the session from init.
        m_session = std::make_unique<Session>();
        SetDefaultConfig(m_session->Settings);
    }
    Open();
    Form2& dialog = *m_session->Dialog;
    const QList<QWidget*> controls = {dialog.Button1,      dialog.Button2,   dialog.CheckBox2,
                                      dialog.RadioButton1, dialog.CheckBox1, dialog.RadioButton2,
                                      dialog.TextBox1,     dialog.TextBox2,  dialog.LinkLabel1};
    font.Restore();
    for (QWidget* control : controls) {
        const QSize hint = control->sizeHint();
        const QString name = control->objectName();
        QVERIFY2(control->height() >= hint.height(), qPrintable(name));
        // A line edit's preferred width is a general default that does not depend on a caption, so
        // its height alone is compared.
        if (!qobject_cast<QLineEdit*>(control))
            QVERIFY2(control->width() >= hint.width(), qPrintable(name));
    }
    VerifyInsideAndApart(dialog, controls);
    // A failed check inside VerifyInsideAndApart returns from that helper only, so the test has to
    // ask for the outcome and stop by itself.
    if (QTest::currentTestFailed())
        return;
    // A caption fits its control: the text needs no more than the control's width.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // Strictly less, since an indicator or a frame needs some of the button's width as well.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(textWidth < button->width(), qPrintable(button->objectName()));
    }
    const int linkWidth =
        dialog.LinkLabel1->fontMetrics().horizontalAdvance(dialog.LinkLabel1->text());
    QVERIFY(linkWidth <= dialog.LinkLabel1->contentsRect().width());
    // The arrangement stays: the right column starts where the left one ends.
    QVERIFY(dialog.CheckBox2->geometry().right() < dialog.CheckBox1->x());
    QCOMPARE(dialog.CheckBox1->x(), dialog.RadioButton2->x());
    // QRect::bottom() is y + height - 1. By the design at 96 dpi the box spans 56 to 76 and the
    // button starts at 88, which leaves room for the box to grow a little before this fails.
    QVERIFY(dialog.TextBox1->geometry().bottom() < dialog.Button1->y());
}

// Builds its own Session because init has already loaded the defaults into m_session, and the
// state before any set is shown would be gone there.
void TestForm2::StartsAsDesignedBeforeItShowsASet() {
    Session fresh;
    Form2& dialog = *fresh.Dialog;
    QVERIFY(!dialog.CheckBox2->isChecked());
    QVERIFY(!dialog.RadioButton1->isChecked());
    QVERIFY(!dialog.CheckBox1->isChecked());
    QVERIFY(dialog.RadioButton2->isChecked());
    QVERIFY(dialog.TextBox1->text().isEmpty());
    QVERIFY(!dialog.TextBox1->isEnabled());
    QVERIFY(dialog.TextBox2->text().isEmpty());
    QVERIFY(dialog.TextBox2->isEnabled());
    // A new dialog is already set to restore on close, before anything has been shown in it.
    QVERIFY(dialog.DoRestore);
    QCOMPARE(dialog.LinkLabel1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Creating the dialog ran no handler: the live set is still a new, empty one.
    COMPARE_SET(fresh.Settings.GoodCharSet(), CharSet());
}

// The rows cover both forms, both options and both case settings. "1;;2;" matters most: a
// conversion of that list empties it, as AnUnreadableRangeListEmptiesItsBox shows, so a stray
// conversion during loading would be noticed.
void TestForm2::ShowCharSetShowsTheLiveSetAndLeavesItAsItWas_data() {
    QTest::addColumn<bool>("onlyInclude");
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<int>("ignoreCase");
    QTest::addColumn<int>("ascii");
    QTest::newRow("literal, exclude") << false << u"abc"_s << u",;"_s << 0 << 0;
    QTest::newRow("literal, ignore case") << true << u"ABC"_s << u""_s << 1 << 0;
    QTest::newRow("ranges, exclude") << false << u"65-67;"_s << u"44;"_s << 0 << 1;
    // Lists that would not survive a conversion are shown as they are.
    QTest::newRow("unreadable ranges") << true << u"1;;2;"_s << u"x"_s << 1 << 1;
    QTest::newRow("literal holding digits") << true << u"65;"_s << u"1;;2;"_s << 0 << 0;
}

// Setting a control from code fires its change handler just as a click does, and those handlers
// write to the live set. Loading must keep them from converting or overwriting the set while the
// controls are half updated.
void TestForm2::ShowCharSetShowsTheLiveSetAndLeavesItAsItWas() {
    QFETCH(bool, onlyInclude);
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(int, ignoreCase);
    QFETCH(int, ascii);
    CharSet set;
    set.OnlyInclude = onlyInclude;
    set.OnlyIncludeChars = include;
    set.ExcludeChars = exclude;
    set.IgnoreCase = static_cast<qint16>(ignoreCase);
    set.Ascii = static_cast<qint16>(ascii);

    Form2& dialog = *m_session->Dialog;
    COMPARE_CONTROLS(dialog, DefaultSet());
    // A plain assignment tells no observer, so the dialog has to be asked to show the set in the
    // next step.
    m_session->Settings.GoodCharSet() = set;
    dialog.ShowCharSet();
    COMPARE_SET(m_session->Settings.GoodCharSet(), set);
    COMPARE_CONTROLS(dialog, set);

    // And back: every control changes again, and again the set is what it was.
    m_session->Settings.GoodCharSet() = DefaultSet();
    // The way back matters because a handler fires only when a value changes. Going in both
    // directions makes controls that differ between the two sets change each way.
    dialog.ShowCharSet();
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(dialog, DefaultSet());
}

// The default lists are ranges while the dialog is in literal form. If loading them ticked
// CheckBox1 and let its handler convert, the digits and semicolons of "44;" would be taken as
// characters to translate.
void TestForm2::DefaultsReachAHiddenInstanceInLiteralForm() {
    Form2& dialog = *m_session->Dialog;
    dialog.CheckBox1->setChecked(false);
    dialog.RadioButton2->setChecked(true);
    dialog.TextBox2->setText(u"xyz"_s);
    // Shows that the handlers work on a hidden dialog; otherwise the rest of the test would start
    // from the wrong form.
    QCOMPARE(m_session->Settings.GoodCharSet().Ascii, 0);

    // "Default Config".
    SetDefaultConfig(m_session->Settings);
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(dialog, DefaultSet());
}

// OK rewrites the lists in normal form, so this also pins the default lists as already normal:
// sorted, merged and in the expected case.
void TestForm2::OkWithTheDefaultsChangesNothing() {
    Open();
    Form2& dialog = *m_session->Dialog;
    Click(dialog.Button1);
    QVERIFY(!dialog.isVisible());
    // The cast gives both sides of QCOMPARE the same type, as result() returns an int and not the
    // enum.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(dialog, DefaultSet());
    QVERIFY(m_session->RemoveFunnyChars.isChecked());
    QCOMPARE(m_session->Cleared, 0);
}

void TestForm2::OkBringsTheListsIntoNormalForm_data() {
    QTest::addColumn<bool>("rangeForm");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ranges out of order") << true << true << u"67;65;66;"_s << u""_s << u"65-67;"_s;
    // 66 lies within 65-71, and 70-72 overlaps its end, which leaves 65-72. The last entry typed
    // has no semicolon; the result has one.
    QTest::newRow("ranges overlapping")
        << true << true << u"70-72;65-71;66"_s << u""_s << u"65-72;"_s;
    // Codes 97 to 99 are a to c. With case ignored they are stored as A to C, 65 to 67; the next
    // row keeps them as they are.
    QTest::newRow("lowercase codes, case ignored")
        << true << true << u"97-99;"_s << u""_s << u"65-67;"_s;
    QTest::newRow("lowercase codes, case kept")
        << true << false << u"97-99;"_s << u""_s << u"97-99;"_s;
    // Lowercase text has to be pasted, because typed letters are turned into capitals whatever the
    // case setting.
    QTest::newRow("pasted cba, case ignored") << false << true << u""_s << u"cba"_s << u"ABC"_s;
    QTest::newRow("pasted cba, case kept") << false << false << u""_s << u"cba"_s << u"abc"_s;
    QTest::newRow("typed repeats") << false << false << u"BAB"_s << u""_s << u"AB"_s;
    QTest::newRow("a pasted tab is dropped") << false << false << u""_s << u"B\tA"_s << u"AB"_s;
}

void TestForm2::OkBringsTheListsIntoNormalForm() {
    QFETCH(bool, rangeForm);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    Open();
    Form2& dialog = *m_session->Dialog;
    if (dialog.CheckBox2->isChecked() != ignoreCase)
        Click(dialog.CheckBox2);
    if (dialog.CheckBox1->isChecked() != rangeForm)
        Click(dialog.CheckBox1);
    // Emptied after the form is chosen, since CheckBox1 converts whatever the boxes hold at that
    // moment.
    ClearByKeys(dialog.TextBox1);
    QTest::keyClicks(dialog.TextBox1, typed);
    if (!pasted.isEmpty())
        Paste(dialog.TextBox1, pasted);

    // Up to here the list is as entered; accepting it is what sorts, merges and folds it, in the
    // box as well as in the live set.
    Click(dialog.Button1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyIncludeChars, expected);
    QCOMPARE(dialog.TextBox1->text(), expected);
    QCOMPARE(m_session->Settings.GoodCharSet().Ascii, rangeForm ? 1 : 0);
    QVERIFY(m_session->RemoveFunnyChars.isChecked());
}

void TestForm2::UseAsciiRangesConvertsBothBoxesBackAndForth() {
    Open();
    Form2& dialog = *m_session->Dialog;
    // A reference, so each comparison below reads the set as it is after the latest click. None of
    // them waits for OK.
    const CharSet& live = m_session->Settings.GoodCharSet();
    // The defaults are in range form, so the first click leads to literal form; code 44 is the
    // comma.
    Click(dialog.CheckBox1);
    QCOMPARE(dialog.TextBox2->text(), u","_s);
    ClearByKeys(dialog.TextBox1);
    QTest::keyClicks(dialog.TextBox1, u"ABC"_s);

    Click(dialog.CheckBox1);
    // A, B and C have the neighbouring codes 65, 66 and 67, so they come back as one range, not
    // three entries.
    QCOMPARE(dialog.TextBox1->text(), u"65-67;"_s);
    QCOMPARE(dialog.TextBox2->text(), u"44;"_s);
    QCOMPARE(live.OnlyIncludeChars, u"65-67;"_s);
    QCOMPARE(live.ExcludeChars, u"44;"_s);
    QCOMPARE(live.Ascii, 1);

    Click(dialog.CheckBox1);
    QCOMPARE(dialog.TextBox1->text(), u"ABC"_s);
    QCOMPARE(dialog.TextBox2->text(), u","_s);
    QCOMPARE(live.OnlyIncludeChars, u"ABC"_s);
    QCOMPARE(live.Ascii, 0);
}

void TestForm2::AnUnreadableRangeListEmptiesItsBox() {
    Open();
    Form2& dialog = *m_session->Dialog;
    ClearByKeys(dialog.TextBox1);
    QTest::keyClicks(dialog.TextBox1, u"1;;2;"_s);
    // The key filter looks at single characters, and digits and semicolons are allowed. A badly
    // formed list can therefore be typed and is dealt with at the conversion.
    QCOMPARE(dialog.TextBox1->text(), u"1;;2;"_s);
    Click(dialog.CheckBox1);
    QCOMPARE(dialog.TextBox1->text(), u""_s);
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyIncludeChars, u""_s);
    // The other box is converted as usual; one unreadable list does not hold up its neighbour.
    QCOMPARE(dialog.TextBox2->text(), u","_s);
}

// In literal form a typed letter becomes a capital, even with case kept, and other characters
// pass. In range form letters, spaces, commas and dots are swallowed: "12-3;x ,.A9" leaves
// "12-3;9".
void TestForm2::TheKeyFilterFollowsTheForm_data() {
    QTest::addColumn<bool>("rangeForm");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("literal, a, case ignored") << false << true << u"a"_s << u"A"_s;
    QTest::newRow("literal, a, case kept") << false << false << u"a"_s << u"A"_s;
    QTest::newRow("literal, everything else passes")
        << false << false << u"xZ!1; -_.~"_s << u"XZ!1; -_.~"_s;
    QTest::newRow("range, a") << true << true << u"a"_s << u""_s;
    QTest::newRow("range, digits and separators only")
        << true << false << u"12-3;x ,.A9"_s << u"12-3;9"_s;
}

void TestForm2::TheKeyFilterFollowsTheForm() {
    QFETCH(bool, rangeForm);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    Open();
    Form2& dialog = *m_session->Dialog;
    if (dialog.CheckBox2->isChecked() != ignoreCase)
        Click(dialog.CheckBox2);
    if (dialog.CheckBox1->isChecked() != rangeForm)
        Click(dialog.CheckBox1);
    // Both boxes filter the same way.
    for (QRadioButton* option : {dialog.RadioButton1, dialog.RadioButton2}) {
        // The option is clicked first because it enables the box that is about to receive keys.
        Click(option);
        QLineEdit* box = option == dialog.RadioButton1 ? dialog.TextBox1 : dialog.TextBox2;
        ClearByKeys(box);
        QTest::keyClicks(box, keys);
        QCOMPARE(box->text(), expected);
        // Backspace passes in both forms.
        QTest::keyClicks(box, rangeForm ? u"45"_s : u"q"_s);
        QTest::keyClick(box, Qt::Key_Backspace);
        // In range form "45" is typed and one digit removed, so "12-3;9" becomes "12-3;94". In
        // literal form the single letter is removed again and nothing is added.
        QCOMPARE(box->text(), expected + (rangeForm ? u"4"_s : u""_s));
    }
}

// The dialog is in range form here, where typed letters would be dropped. Pasted ones stay and
// reach the live set at once; sorting out the list is left to the conversion or to OK.
void TestForm2::PastedTextIsNotFiltered() {
    Open();
    Form2& dialog = *m_session->Dialog;
    ClearByKeys(dialog.TextBox1);
    Paste(dialog.TextBox1, u"abc"_s);
    QCOMPARE(dialog.TextBox1->text(), u"abc"_s);
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyIncludeChars, u"abc"_s);
}

void TestForm2::TheOptionButtonsEnableTheirOwnBox() {
    Open();
    Form2& dialog = *m_session->Dialog;
    // Include is in force by default, so exclude is clicked first to make both clicks real
    // changes.
    Click(dialog.RadioButton2);
    QVERIFY(!dialog.RadioButton1->isChecked());
    QVERIFY(dialog.TextBox2->isEnabled());
    QVERIFY(!dialog.TextBox1->isEnabled());
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyInclude, false);

    Click(dialog.RadioButton1);
    QVERIFY(!dialog.RadioButton2->isChecked());
    QVERIFY(dialog.TextBox1->isEnabled());
    QVERIFY(!dialog.TextBox2->isEnabled());
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyInclude, true);
    // Neither switch touched the lists.
    QCOMPARE(dialog.TextBox1->text(), DefaultIncludeRanges);
    QCOMPARE(dialog.TextBox2->text(), DefaultExcludeRanges);
}

void TestForm2::ACancelledCloseRestoresTheSnapshot_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("registerViews");
    QTest::newRow("Cancel") << u"Cancel"_s << true;
    QTest::newRow("the close box") << u"close box"_s << true;
    QTest::newRow("Escape") << u"Escape"_s << true;
    QTest::newRow("OK with the include list empty") << u"OK, empty"_s << true;
    QTest::newRow("OK with an unreadable include list") << u"OK, unreadable"_s << true;
    // The dialog puts the snapshot into its own controls even when no window shows the set.
    QTest::newRow("Cancel, no window registered") << u"Cancel"_s << false;
}

// Five ways out have to end alike: dialog hidden, result Rejected, snapshot back in the set and
// the controls, and the main window's box cleared exactly once.
void TestForm2::ACancelledCloseRestoresTheSnapshot() {
    QFETCH(QString, how);
    QFETCH(bool, registerViews);
    if (!registerViews) {
        m_session = std::make_unique<Session>(false);
        SetDefaultConfig(m_session->Settings);
        // With no observer the defaults did not reach the controls, so they are loaded by hand
        // before the edits start.
        m_session->Dialog->ShowCharSet();
    }
    Open();
    Form2& dialog = *m_session->Dialog;
    // Change every field.
    Click(dialog.CheckBox2);
    Click(dialog.CheckBox1);
    Click(dialog.RadioButton2);
    QTest::keyClicks(dialog.TextBox2, u"x"_s);
    // Include is chosen again because the steps below type into TextBox1, which is disabled while
    // exclude is in force.
    Click(dialog.RadioButton1);
    ClearByKeys(dialog.TextBox1);
    QTest::keyClicks(dialog.TextBox1, u"q"_s);
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyIncludeChars, u"Q"_s);

    if (how == u"Cancel") {
        Click(dialog.Button2);
    } else if (how == u"close box") {
        // Closes the native window, so the request arrives from outside as a close event and not
        // through the Cancel button. The handle exists because Open has shown the dialog.
        dialog.windowHandle()->close();
    } else if (how == u"Escape") {
        // Sent to the line edit on purpose: the key filter must let Escape pass on to the dialog.
        QTest::keyClick(dialog.TextBox1, Qt::Key_Escape);
    } else if (how == u"OK, empty") {
        // An empty list in force cannot be accepted, so OK ends as a cancel.
        ClearByKeys(dialog.TextBox1);
        Click(dialog.Button1);
    } else {
        // Back in range form with a list that cannot be read: the pass empties it.
        Click(dialog.CheckBox1);
        ClearByKeys(dialog.TextBox1);
        // Digits and hyphens pass the key filter, so the list gets as far as OK. There it is
        // emptied, and an empty include list in force turns OK into a cancel.
        QTest::keyClicks(dialog.TextBox1, u"5--6;"_s);
        Click(dialog.Button1);
    }

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    COMPARE_CONTROLS(dialog, DefaultSet());
    QVERIFY(!m_session->RemoveFunnyChars.isChecked());
    QCOMPARE(m_session->Cleared, 1);
}

// The counterpart to the empty include list: what counts is whether the empty list belongs to the
// chosen option. TextBox2 is emptied while exclude is chosen, then include is put back in force
// before OK.
void TestForm2::AnEmptyListNotInForceIsAccepted() {
    Open();
    Form2& dialog = *m_session->Dialog;
    Click(dialog.RadioButton2);
    ClearByKeys(dialog.TextBox2);
    Click(dialog.RadioButton1);
    Click(dialog.Button1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    CharSet expected = DefaultSet();
    expected.ExcludeChars = u""_s;
    COMPARE_SET(m_session->Settings.GoodCharSet(), expected);
    QVERIFY(m_session->RemoveFunnyChars.isChecked());
    QCOMPARE(m_session->Cleared, 0);
}

void TestForm2::SwitchingToIncludeAndCancellingGivesExcludeBack() {
    // Done before Open, so the snapshot itself holds exclude. Going back to the defaults instead
    // of the snapshot would give include and fail.
    m_session->Dialog->RadioButton2->setChecked(true);
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyInclude, false);
    Open();
    Form2& dialog = *m_session->Dialog;
    Click(dialog.RadioButton1);
    Click(dialog.Button2);
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyInclude, false);
    QVERIFY(dialog.RadioButton2->isChecked());
    QVERIFY(dialog.TextBox2->isEnabled());
    QVERIFY(!dialog.TextBox1->isEnabled());
}

void TestForm2::TheAddressTurnsPurpleAndNothingElseHappens() {
    Open();
    Form2& dialog = *m_session->Dialog;
    QCOMPARE(dialog.LinkLabel1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseClick(dialog.LinkLabel1, Qt::LeftButton);
    QCOMPARE(dialog.LinkLabel1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    QCOMPARE(dialog.LinkLabel1->text(), Form2::LinkAddress);
    QVERIFY(dialog.isVisible());
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    QVERIFY(m_session->RemoveFunnyChars.isChecked());
    // Reached by Tab, Space does the same.
    Session other;
    // A second session is used because the first link is already purple and could not show a
    // change. It needs neither defaults nor a snapshot, as just the colour is compared.
    other.Dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.Dialog.get()));
    other.Dialog->LinkLabel1->setFocus();
    QTest::keyClick(other.Dialog->LinkLabel1, Qt::Key_Space);
    QCOMPARE(other.Dialog->LinkLabel1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
}

// One close can pass through several of QDialog's functions, such as close(), reject() and done(),
// so the dialog must remember that it has handled this one.
void TestForm2::TheCloseHandlingRunsOncePerClose() {
    Open();
    Form2& dialog = *m_session->Dialog;
    Click(dialog.Button2);
    QCOMPARE(m_session->Cleared, 1);
    // The instance is closed: closing it again, in any way, runs nothing more.
    m_session->RemoveFunnyChars.setChecked(true);
    // The box was ticked again just before, so another clearing would show there as well as in the
    // count.
    dialog.close();
    dialog.reject();
    dialog.done(QDialog::Accepted);
    QCOMPARE(m_session->Cleared, 1);
    QVERIFY(m_session->RemoveFunnyChars.isChecked());

    // Showing a set loads the instance again, and the next close runs the handling again.
    dialog.ShowCharSet();
    QVERIFY(dialog.DoRestore);
    // The dialog is still hidden at this point. Whether the handling runs depends on a set having
    // been loaded since the last close, not on visibility.
    dialog.reject();
    QCOMPARE(m_session->Cleared, 2);
}

void TestForm2::ShutDownClosesTheHiddenInstanceWithoutCancelling() {
    // The hidden instance holds a set the user accepted earlier; the snapshot is older.
    m_session->SavedCharSet.SaveCharSet(m_session->Settings);
    Form2& dialog = *m_session->Dialog;
    // Switching to literal form makes the live set differ from the snapshot; otherwise a wrongful
    // restore would go unnoticed.
    dialog.CheckBox1->setChecked(false);
    // A copy, not a reference: a reference would compare the live set with itself after the close.
    const CharSet accepted = m_session->Settings.GoodCharSet();

    // Clearing DoRestore before close() is how a caller shuts the dialog down while keeping the
    // current set.
    dialog.DoRestore = false;
    dialog.close();
    COMPARE_SET(m_session->Settings.GoodCharSet(), accepted);
    QCOMPARE(m_session->Cleared, 0);
}

void TestForm2::ShutDownWithAnEmptyListInForceStillRestores() {
    m_session->SavedCharSet.SaveCharSet(m_session->Settings);
    Form2& dialog = *m_session->Dialog;
    // The include list is in force by default, so emptying it leaves a set that may not be kept.
    dialog.TextBox1->setText(u""_s);

    // The same shutdown as in the test before, yet the flag gives way here: an empty list in force
    // brings the snapshot back and clears the main window's box.
    dialog.DoRestore = false;
    dialog.close();
    COMPARE_SET(m_session->Settings.GoodCharSet(), DefaultSet());
    QCOMPARE(m_session->Cleared, 1);
}

void TestForm2::TheRunDriverBringsTheHiddenInstanceToLiteralForm() {
    m_session->SavedCharSet.SaveCharSet(m_session->Settings);
    Form2& dialog = *m_session->Dialog;
    // The conversion is the one CheckBox1 does for a user; changing Ascii in the set directly
    // would leave both lists as ranges.
    dialog.CheckBox1->setChecked(false);
    const CharSet& live = m_session->Settings.GoodCharSet();
    QCOMPARE(live.Ascii, 0);
    QCOMPARE(live.OnlyIncludeChars, AsciiRangesToChars(DefaultIncludeRanges, 1));
    QCOMPARE(live.ExcludeChars, u","_s);
    QCOMPARE(dialog.TextBox1->text(), live.OnlyIncludeChars);
    // The end of a run puts the set and the controls back.
    m_session->SavedCharSet.RestoreCharSet(m_session->Settings);
    COMPARE_SET(live, DefaultSet());
    // The test does not call ShowCharSet after the restore, so the controls can match only if
    // restoring the snapshot notified the dialog.
    COMPARE_CONTROLS(dialog, DefaultSet());
}

void TestForm2::ShownModallyItReturnsWhenClosed() {
    m_session->SavedCharSet.SaveCharSet(m_session->Settings);
    Form2& dialog = *m_session->Dialog;
    // exec() blocks until the dialog closes, so the input has to be queued beforehand. The timer
    // fires once the dialog's event loop runs.
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The double quote, 34, joins its neighbours.
        QTest::keyClicks(dialog.TextBox1, u"34;"_s);
        Click(dialog.Button1);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // "34;" is typed after the last entry. OK sorts it into place, where it closes the gap between
    // 33 and 35 and gives the single range 32-41.
    QCOMPARE(m_session->Settings.GoodCharSet().OnlyIncludeChars,
             u"32-41;45-46;48-57;64-91;93-96;123;125-126;"_s);
}

// Open just calls show() the second time, so showing alone has to make the dialog ready to restore
// again.
void TestForm2::AnInstanceShownAgainLoadsAgain() {
    Open();
    Form2& dialog = *m_session->Dialog;
    Click(dialog.Button1);
    // An accepted close leaves the flag off. If it stayed that way, the Cancel below would not
    // restore.
    QVERIFY(!dialog.DoRestore);
    Open();
    QVERIFY(dialog.DoRestore);
    Click(dialog.Button2);
    // One signal from two closes: the accepted one sent none.
    QCOMPARE(m_session->Cleared, 1);
}

// Builds a QApplication, which the widgets need. The include after it brings in the moc output,
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestForm2)
#include "tst_Form2.moc"
