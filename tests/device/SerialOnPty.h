#pragma once
// The serial port's tests against the device simulator on a pseudo-terminal:
// the core application, a started simulator, the main window's part that
// counts the port's data notices, and elapsed time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "framework/gui/WindowMessage.h"
#include "tools/devsim/DeviceSimulator.h"

namespace serial_pty {

// The event loop's application, made once for the program.
inline void StartCoreApplication()
{
    static int argc = 1;
    static char name[] = "serial_pty_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A started simulator of the named profile, its terminal linked at tag-<pid>
// in the temporary folder; before registers handlers first.
inline std::unique_ptr<devsim::DeviceSimulator>
StartSimulator(const char* profile, const char* tag, const std::function<void(devsim::DeviceSimulator&)>& before = {})
{
    devsim::SimulatorOptions options;
    options.linkPath =
        (std::filesystem::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()))).string();
    auto sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed(profile), options);
    if (before) before(*sim);
    sim->Start();
    return sim;
}

inline long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The main window's part: counts WM_SERCOMM_DATA and keeps its last parameter.
class Window : public QObject {
public:
    int posts = 0;
    WPARAM lastWParam = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(WM_SERCOMM_DATA)) {
            ++posts;
            lastWParam = static_cast<CWindowMessage*>(e)->WParam();
            return true;
        }
        return QObject::event(e);
    }
    // Handles events for a while; the number of posts seen.
    int Pump(std::chrono::milliseconds span)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < span.count()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return posts;
    }
    bool WaitForPosts(int n, std::chrono::milliseconds limit = std::chrono::milliseconds(2000))
    {
        QElapsedTimer t;
        t.start();
        while (posts < n && t.elapsed() < limit.count()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return posts >= n;
    }
};

}  // namespace serial_pty
