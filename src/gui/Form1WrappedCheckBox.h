// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto as many lines as its height was laid out for, the way
// a tall check box of the main window shows a long caption. Its size hint is the narrowest
// width at which the caption fits those lines, so a layout that grows captions to their hint
// does not stretch the window to fit it on one line. The whole box takes clicks, both lines
// of the caption included.
class Form1WrappedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    Form1WrappedCheckBox(const QString& caption, int lines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The width the caption may take beside the indicator in a box of the given width.
    int TextWidth(int boxWidth) const;
    int TextHeight(int textWidth) const;
    int IndicatorRoom() const;

    int m_lines;
};
