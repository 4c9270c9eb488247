// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shows a caption and a path, the path cut in its middle when the line
// is too short for it ("/media/usb/…/Live at the Roxy"), and the whole path as its tooltip;
// "none" while there is no path.
class ElidedPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedPathLabel(QString caption, QWidget* parent = nullptr);

    void SetPath(const QString& path);
    QString Path() const { return m_path; }

    // Room for the caption and a short path; the line takes the width the layout gives it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowPath();

    QString m_caption;
    QString m_path;
};
