// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ElidedPathLabel.h"

#include <QEvent>

// Keeps the caption and the whole path apart from the text on show, which ShowPath builds from
// them again whenever the path, the size or the font changes. The shortened text is never read
// back, so widening the label brings the cut part into view again.
ElidedPathLabel::ElidedPathLabel(QString caption, QWidget* parent)
    : QLabel(parent), m_caption(std::move(caption)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    ShowPath();
}

void ElidedPathLabel::SetPath(const QString& path) {
    m_path = path;
    ShowPath();
}

QSize ElidedPathLabel::sizeHint() const {
    // Only the height comes from the text; the width leaves the path out, so a long one cannot
    // push the layout wider.
    const QSize full = QLabel::sizeHint();
    return {fontMetrics().horizontalAdvance(m_caption + QStringLiteral("/…/")), full.height()};
}

QSize ElidedPathLabel::minimumSizeHint() const {
    return sizeHint();
}

void ElidedPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowPath();
}

void ElidedPathLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ShowPath();
}

void ElidedPathLabel::ShowPath() {
    if (m_path.isEmpty()) {
        setText(m_caption + tr("none"));
        setToolTip({});
        return;
    }
    const int room = contentsRect().width() - fontMetrics().horizontalAdvance(m_caption);
    setText(m_caption + fontMetrics().elidedText(m_path, Qt::ElideMiddle, std::max(room, 0)));
    setToolTip(m_path);
}
