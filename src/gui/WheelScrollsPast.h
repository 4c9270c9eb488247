// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// An event filter for drop-down lists: a wheel turned over a list that does not have the
// focus scrolls the window (the scroll area it is in on a small screen), rather than change
// the choice under the pointer.
class WheelScrollsPast : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
