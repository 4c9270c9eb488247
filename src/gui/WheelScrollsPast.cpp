// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WheelScrollsPast.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// Redirects a wheel event from an unfocused widget to the viewport of the nearest scroll area
// above it; other events go through untouched.
bool WheelScrollsPast::eventFilter(QObject* watched, QEvent* event) {
    auto* list = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Wheel || !list || list->hasFocus())
        return false;
    for (QWidget* above = list->parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
            QCoreApplication::sendEvent(area->viewport(), event);
            break;
        }
    }
    // Swallowed even without a scroll area above, so the choice still stays.
    return true;
}
