#pragma once
// What the widget-showing tests against the device simulator share: the
// offscreen application with the shell's Qt windows, made once for the
// program, the event loop run until a condition holds, and the answer to a
// modal window once it is up.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

#include "device/ui/DeviceWindows.h"
#include "services/qt/QtMessageBoxes.h"
#include "services/qt/QtShellServices.h"
#include "tests/framework/qt/ModalWatchdog.h"

namespace offscreen_pty {

inline void StartApplication()
{
    static int argc = 1;
    static char name[] = "offscreen_pty_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        modal_watchdog::Install();
    }
    InstallQtShellWindows();
    InstallQtMessageBoxes();
    InstallDeviceWindows();
}

// Runs the event loop until done or the limit has passed; done's last answer.
inline bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs action on the modal window of type T once it is up; nothing runs once
// context has gone.
template <typename T>
void WhenModal(QObject& context, std::function<void(T*)> action)
{
    QTimer::singleShot(5, &context, [&context, action] {
        if (auto* window = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            action(window);
            return;
        }
        WhenModal<T>(context, action);
    });
}

}  // namespace offscreen_pty
