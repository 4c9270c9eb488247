// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WidgetTwips.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The room a control needs within a designed rectangle of the given size.
QSize NeededSize(const QWidget* widget, QSize designed) {
    const QSize hint = widget->sizeHint();
    // A widget that offers no valid size hint keeps its designed size.
    if (!hint.isValid())
        return designed;
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap()) {
        // A wrapped caption keeps its width and takes the lines it needs.
        return {designed.width(),
                std::max(designed.height(), label->heightForWidth(designed.width()))};
    }
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget))
        return designed.expandedTo(hint);
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)) {
        // Their width is the layout's; only a line of text must fit in their height.
        return {designed.width(), std::max(designed.height(), hint.height())};
    }
    return designed;
}

// Whether a control's caption width alone decides how wide the layout must be.
bool WidthFollowsCaption(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return (label && !label->wordWrap()) || qobject_cast<const QAbstractButton*>(widget);
}

int Scaled(int pixels, double factor) {
    return static_cast<int>(std::lround(pixels * factor));
}

// Position and size are rounded separately, so an edge can move by a pixel: left 3 and width 3 at
// factor 1.5 become 5 and 5, ending at 10 rather than 9.
QRect ScaledRect(const QRect& rect, double sx, double sy) {
    return {Scaled(rect.left(), sx), Scaled(rect.top(), sy), Scaled(rect.width(), sx),
            Scaled(rect.height(), sy)};
}

bool AnyOverlap(const QList<QRect>& rects) {
    for (qsizetype i = 0; i < rects.size(); ++i) {
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            // Rectangles that merely touch do not intersect: one at left 0 with width 10 leaves
            // left 10 free for the next.
            if (rects[i].intersects(rects[j]))
                return true;
        }
    }
    return false;
}

} // namespace

int TwipsToPixels(int twips, int logicalDpi) {
    // Multiplied as double, so large values cannot overflow int on the way, then rounded to the
    // nearest: 100 twips at 96 dpi are 6.67, so 7 pixels.
    return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpi / 1440.0));
}

QRect TwipsToRect(const QWidget* widget, int left, int top, int width, int height) {
    const int dpiX = widget->logicalDpiX();
    const int dpiY = widget->logicalDpiY();
    return {TwipsToPixels(left, dpiX), TwipsToPixels(top, dpiY), TwipsToPixels(width, dpiX),
            TwipsToPixels(height, dpiY)};
}

void PlaceInTwips(QWidget* widget, int left, int top, int width, int height) {
    QRect rect = TwipsToRect(widget, left, top, width, height);
    // Setting the size keeps the top left corner, so growth goes right and down.
    rect.setSize(NeededSize(widget, rect.size()));
    widget->setGeometry(rect);
}

QSize PlaceInTwips(const QList<TwipsPlacement>& controls, QSize clientTwips) {
    if (controls.isEmpty())
        return {};
    QList<QRect> designed;
    double sx = 1.0;
    for (const TwipsPlacement& c : controls) {
        designed.append(TwipsToRect(c.Widget, c.Left, c.Top, c.Width, c.Height));
        const QSize needed = NeededSize(c.Widget, designed.back().size());
        // The widest need wins: a caption needing 120 pixels in a designed 80 makes sx 1.5 for all
        // controls. A zero width is left out, as it cannot be divided by.
        if (WidthFollowsCaption(c.Widget) && designed.back().width() > 0)
            sx = std::max(sx, static_cast<double>(needed.width()) / designed.back().width());
    }

    auto place = [&](double sy) {
        QList<QRect> placed;
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QRect rect = ScaledRect(designed[i], sx, sy);
            // Sizes are worked out again after scaling, because a wrapped label may need fewer
            // lines at its stretched width and rounding may leave a caption a pixel short.
            rect.setSize(NeededSize(controls[i].Widget, rect.size()));
            placed.append(rect);
        }
        return placed;
    };
    // Heights are tried unstretched first; a control that grew taller without touching another
    // leaves sy at 1.
    double sy = 1.0;
    QList<QRect> placed = place(sy);
    if (AnyOverlap(placed)) {
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // Measured against the unstretched design: a button needing 30 pixels in a designed 20
            // gives sy 1.5.
            const QSize needed = NeededSize(controls[i].Widget, designed[i].size());
            if (designed[i].height() > 0)
                sy = std::max(sy, static_cast<double>(needed.height()) / designed[i].height());
        }
        placed = place(sy);
    }

    // The first control's DPI stands for the whole window's.
    const QWidget* window = controls.front().Widget;
    QRect client =
        ScaledRect(TwipsToRect(window, 0, 0, clientTwips.width(), clientTwips.height()), sx, sy);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        controls[i].Widget->setGeometry(placed[i]);
        // The corner is inclusive: a control at left 90 with width 20 ends at pixel 109 and makes
        // the client area at least 110 wide.
        client = client.united(QRect(QPoint(0, 0), placed[i].bottomRight()));
    }
    return client.size();
}
