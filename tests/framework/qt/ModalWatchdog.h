#pragma once
// A modal window that nothing closes (a message box no test expected, a dialog
// left open) would keep its test waiting in the window's own event loop until
// the test's time-out. The watchdog reports such a window as a failure, with its
// title and text, and closes it, so the test goes on and fails at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace modal_watchdog {

// Far beyond any modal window a test shows and answers itself.
inline constexpr std::chrono::seconds kLimit{30};

// Watches until the returned timer goes (with the application); call once the
// application exists.
inline QTimer* Install(std::chrono::milliseconds limit = kLimit)
{
    struct State {
        QPointer<QWidget> window;
        QElapsedTimer since;
    };
    auto* timer = new QTimer(qApp);
    auto* state = new State;
    QObject::connect(timer, &QObject::destroyed, [state] { delete state; });
    QObject::connect(timer, &QTimer::timeout, [state, limit] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != state->window) {
            state->window = modal;
            state->since.start();
            return;
        }
        if (!modal || state->since.elapsed() < limit.count()) return;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        ADD_FAILURE() << "a modal window stayed open for " << state->since.elapsed() / 1000 << " s, closed: \""
                      << modal->windowTitle().toStdString() << "\" " << text.toStdString();
        state->window = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start(std::min<int>(500, static_cast<int>(limit.count() / 4) + 1));
    return timer;
}

}  // namespace modal_watchdog
