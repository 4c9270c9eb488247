// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the first visible modal window of type Dialog as soon as it shows.
template <typename Dialog>
void WhenModalShows(std::function<void(Dialog&)> answer, int triesLeft = 1000) {
    QTimer::singleShot(10, qApp, [answer = std::move(answer), triesLeft]() mutable {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            answer(*dialog);
        else if (triesLeft > 0)
            WhenModalShows<Dialog>(std::move(answer), triesLeft - 1);
    });
}
