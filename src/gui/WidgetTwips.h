// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// The windows are laid out in twips (1/1440 inch): 15 twips make one pixel at 96 dpi, and the
// pixels follow the screen's logical DPI, so the layout keeps its proportions at any scale.
int TwipsToPixels(int twips, int logicalDpi);

// A rectangle in twips (left, top, width, height) turned into pixels for widget's screen.
QRect TwipsToRect(const QWidget* widget, int left, int top, int width, int height);

// Places widget, relative to its parent's client area, at a rectangle given in twips. A
// caption that needs more room than the twips give at the desktop font grows to its size
// hint (rightwards and downwards), so no caption is ever clipped; a text box or a drop-down
// list grows only in height, a word-wrapped label only to the lines it needs, and other
// widgets (lists) keep the twips exactly.
void PlaceInTwips(QWidget* widget, int left, int top, int width, int height);

struct TwipsPlacement {
    QWidget* Widget;
    int Left;
    int Top;
    int Width;
    int Height;
};

// Places the controls of one window as PlaceInTwips does and returns the size its client
// area needs (clientTwips, or more when a control grew past it). When a caption is wider
// than its twips at the desktop font, every position and width is stretched by the same
// factor, and likewise every position and height when grown controls would overlap, so the
// arrangement stays and no control covers another.
QSize PlaceInTwips(const QList<TwipsPlacement>& controls, QSize clientTwips);
