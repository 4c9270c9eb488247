// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Form1WrappedCheckBox.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kTextFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// Tall enough for any caption a window holds; the layout measures, it does not clip.
constexpr int kUnbounded = 1 << 20;

} // namespace

Form1WrappedCheckBox::Form1WrappedCheckBox(const QString& caption, int lines, QWidget* parent)
    : QCheckBox(caption, parent), m_lines(std::max(1, lines)) {
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int Form1WrappedCheckBox::IndicatorRoom() const {
    // What the style keeps beside the caption: the indicator, the spacing after it and any
    // margins, measured on a box wide enough that nothing is squeezed.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, kUnbounded, fontMetrics().height());
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    return option.rect.width() - contents.width();
}

int Form1WrappedCheckBox::TextWidth(int boxWidth) const {
    return std::max(1, boxWidth - IndicatorRoom());
}

int Form1WrappedCheckBox::TextHeight(int textWidth) const {
    return fontMetrics()
        .boundingRect(QRect(0, 0, textWidth, kUnbounded), kTextFlags, text())
        .height();
}

QSize Form1WrappedCheckBox::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const int oneLine = std::max(1, metrics.size(Qt::TextShowMnemonic, text()).width());
    // Half a line of slack: fonts with a negative leading make n lines a little taller than
    // n line spacings.
    const int allowed = m_lines * metrics.lineSpacing() + metrics.height() / 2;
    int low = 1;
    int high = oneLine;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (TextHeight(mid) <= allowed)
            high = mid;
        else
            low = mid + 1;
    }
    const int width = high + IndicatorRoom();
    return {width, heightForWidth(width)};
}

QSize Form1WrappedCheckBox::minimumSizeHint() const {
    return sizeHint();
}

int Form1WrappedCheckBox::heightForWidth(int width) const {
    // A box never gets lower than the plain check box of one line.
    const int plain = QCheckBox::sizeHint().height();
    const int textHeight = TextHeight(TextWidth(width));
    return std::max(plain, plain - fontMetrics().height() + textHeight);
}

void Form1WrappedCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.drawItemText(contents, kTextFlags, option.palette, isEnabled(), text(),
                         QPalette::WindowText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(contents, kTextFlags, text()).adjusted(-1, 0, 1, 0);
        focus.rect = focus.rect.intersected(rect());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool Form1WrappedCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
