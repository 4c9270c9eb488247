// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WidgetTwips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

// Checks the conversion from twips to pixels and the placing of controls by positions given in
// twips. The conversion is a table of exact values. The placing tests put real widgets into a
// window that is never shown and compare exact rectangles where the controls fit; where a caption
// or font needs more room, they check only how the controls lie to each other, since sizes then
// depend on the machine's font and style.
class TestWidgetTwips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TwipsToPixels_data();
    void TwipsToPixels();
    void ControlsThatFitKeepTheirTwipsExactly();
    void AWideCaptionStretchesTheRowsAndKeepsTheArrangement();
    void TallControlsStretchTheColumnsApart();
    void AListKeepsItsTwipsAndAWrappedLabelTakesItsLines();
};

void TestWidgetTwips::TwipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    // An inch has 1440 twips, so pixels are twips * dpi / 1440: 15 * 96 / 1440 = 1.
    QTest::newRow("15 twips at 96 dpi") << 15 << 96 << 1;
    QTest::newRow("an inch at 96 dpi") << 1440 << 96 << 96;
    QTest::newRow("an inch at 144 dpi") << 1440 << 144 << 144;
    QTest::newRow("the usual margin") << 120 << 96 << 8;
    QTest::newRow("a dialog width") << 8280 << 96 << 552;
    // 7 * 96 / 1440 is about 0.47 and becomes 0; the 8 twips of the next row give about 0.53 and
    // become 1.
    QTest::newRow("rounds down below half") << 7 << 96 << 0;
    QTest::newRow("rounds up from half") << 8 << 96 << 1;
    // 4455 * 120 / 1440 = 371.25, a fraction at a higher resolution, rounded down.
    QTest::newRow("at 120 dpi") << 4455 << 120 << 371;
}

void TestWidgetTwips::TwipsToPixels() {
    QFETCH(int, twips);
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    // The leading "::" is needed: inside this class the plain name means the test method, not the
    // function under test.
    QCOMPARE(::TwipsToPixels(twips, dpi), pixels);
}

void TestWidgetTwips::ControlsThatFitKeepTheirTwipsExactly() {
    QWidget window;
    auto* a = new QCheckBox(u"A"_s, &window);
    auto* b = new QLineEdit(&window);
    // At 96 dpi each control gets 200 by 40 pixels, ample for its content, so nothing may be
    // stretched and the returned client size is the one asked for.
    const QSize client =
        PlaceInTwips({{a, 120, 120, 3000, 600}, {b, 120, 840, 3000, 600}}, QSize(4000, 2000));
    QCOMPARE(a->geometry(), TwipsToRect(&window, 120, 120, 3000, 600));
    QCOMPARE(b->geometry(), TwipsToRect(&window, 120, 840, 3000, 600));
    QCOMPARE(client, TwipsToRect(&window, 0, 0, 4000, 2000).size());
}

void TestWidgetTwips::AWideCaptionStretchesTheRowsAndKeepsTheArrangement() {
    QWidget window;
    auto* left = new QCheckBox(u"A caption much too long for the room it was given"_s, &window);
    auto* right = new QCheckBox(u"Next"_s, &window);
    auto* box = new QLineEdit(&window);
    // At 96 dpi the long caption gets about 67 pixels, far too few. The box is laid out to end
    // where the right check box ends: 120 + 2080 = 1200 + 1000 = 2200 twips.
    const QSize client = PlaceInTwips(
        {{left, 120, 120, 1000, 255}, {right, 1200, 120, 1000, 255}, {box, 120, 480, 2080, 315}},
        QSize(2400, 900));

    QVERIFY(left->width() >= left->sizeHint().width());
    // QRect::right() is the last column inside the rectangle, so "less than" allows the two to
    // touch but not to overlap.
    QVERIFY(left->geometry().right() < right->x());
    QCOMPARE(left->y(), right->y());
    // One factor for the whole window: the box still spans both check boxes.
    QCOMPARE(box->x(), left->x());
    // Left edge and width are rounded to whole pixels, so two edges that are equal in twips may
    // end a pixel or two apart.
    QVERIFY(std::abs(box->geometry().right() - right->geometry().right()) <= 2);
    // The returned client size has to grow with the controls, or the window would cut them off.
    QVERIFY(client.width() > right->geometry().right());
    QVERIFY(client.height() > box->geometry().bottom());
}

void TestWidgetTwips::TallControlsStretchTheColumnsApart() {
    // Rows 150 twips apart hold no check box at any usual font.
    QWidget window;
    auto* first = new QCheckBox(u"One"_s, &window);
    auto* second = new QCheckBox(u"Two"_s, &window);
    // The second row starts exactly where the first ends, 120 + 150 = 270, so any growth in height
    // has to push it down.
    PlaceInTwips({{first, 120, 120, 2000, 150}, {second, 120, 270, 2000, 150}}, QSize(2400, 600));
    QVERIFY(first->height() >= first->sizeHint().height());
    QVERIFY(first->geometry().bottom() < second->y());
    QCOMPARE(first->x(), second->x());
}

void TestWidgetTwips::AListKeepsItsTwipsAndAWrappedLabelTakesItsLines() {
    QWidget window;
    auto* list = new QListWidget(&window);
    // A list widget's size hint is far larger than this rectangle, so the exact match shows that
    // the hint does not enlarge it.
    PlaceInTwips(list, 120, 840, 600, 300);
    QCOMPARE(list->geometry(), TwipsToRect(&window, 120, 840, 600, 300));

    auto* label = new QLabel(u"Maximum length of a name, with a word or two more"_s, &window);
    label->setWordWrap(true);
    // Word wrap has to be on before this call, because the height a label needs for a given width
    // depends on it. At 96 dpi the label gets 129 by 17 pixels, too little for this text on one
    // line.
    PlaceInTwips(label, 120, 120, 1935, 255);
    QCOMPARE(label->width(), TwipsToRect(&window, 0, 0, 1935, 0).width());
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(label->height() > TwipsToRect(&window, 0, 0, 0, 255).height());
}

QTEST_MAIN(TestWidgetTwips)
#include "tst_WidgetTwips.moc"
