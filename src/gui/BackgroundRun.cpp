// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/BackgroundRun.h"
#include "gui/RunProgressDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <memory>

namespace {

// Runs work on a second thread while a local event loop keeps the windows alive, and drops the
// user's input meanwhile. RunInBackground sets up the dialog, the application-wide filter that
// asks IsInput, the worker and the delay timer, then stays in the loop until the worker's finished
// signal quits it. An exception from the work is carried across in a pointer and thrown again at
// the end.
bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Drops the input meant for anything but the progress dialog for as long as it lives.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(const QWidget& dialog) : m_dialog(dialog) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsInput(event->type()))
            return false;
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget != &m_dialog && !m_dialog.isAncestorOf(widget);
        // Input reaches the native window before its widgets, so both are filtered. The dialog may
        // have no window handle before it is first shown; a null one matches no window.
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return window != m_dialog.windowHandle();
        return false;
    }

private:
    const QWidget& m_dialog;
};

} // namespace

void RunInBackground(QWidget* owner, const QString& title, RunProgress& progress,
                     const std::function<void()>& work, const CopyProgress* copy) {
    QElapsedTimer clock;
    clock.start();
    RunProgressDialog dialog(title, progress, clock, owner);
    if (copy)
        dialog.ShowCopy(copy);
    // Declared after the dialog, so it is destroyed first: the filter holds a reference to it.
    const InputBlocker blocker(dialog);

    std::exception_ptr thrown;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showDialog;
    showDialog.setSingleShot(true);
    QObject::connect(&showDialog, &QTimer::timeout, &dialog, &QWidget::show);
    showDialog.start(kProgressDialogDelayMs);
    worker->start();
    // The quit is queued to this thread, so a worker that ends between this test and exec still
    // ends the loop.
    if (!worker->isFinished())
        loop.exec();
    // Makes sure the thread is over before thrown is read and the worker is deleted; thrown needs
    // no lock for that reason.
    worker->wait();
    showDialog.stop();
    dialog.hide();
    if (thrown)
        std::rethrow_exception(thrown);
}
