/*
 * Checks that PostMessage queues window messages as Qt events. A QObject on the test's thread
 * records what its event handler receives, a second thread posts to it, and the queue is then
 * pumped by hand, so delivery happens only inside processEvents.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>
#include <vector>

#include "framework/gui/WindowMessage.h"

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool onOwnThread;
};

class Window : public QObject {
public:
    std::vector<Received> got;
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<CWindowMessage*>(e)) {
            got.push_back({m->Message(), m->WParam(), m->LParam(), QThread::currentThread() == thread()});
            return true;
        }
        return QObject::event(e);
    }
};

// QCoreApplication keeps a reference to argc and the argv pointer, so they must outlive it.
int argc = 1;
char name[] = "window_message_test";
char* argv[] = {name, nullptr};

}  // namespace

TEST(WindowMessage, NumbersAreTheSystemsOwn)
{
    EXPECT_EQ(WM_SERCOMM_DATA, 2024u);
    EXPECT_EQ(WM_DEVICE_DETECTED, 2025u);
}

TEST(WindowMessage, PostedFromAnotherThreadArrivesOnTheTargetsThreadInOrder)
{
    QCoreApplication app(argc, argv);
    Window window;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(PostMessage(&window, WM_SERCOMM_DATA, WPARAM(i), LPARAM(-i)));
        ASSERT_TRUE(PostMessage(&window, WM_DEVICE_DETECTED));
    });
    // Joining first means all 101 messages are queued before the check that none has been
    // delivered.
    poster.join();
    EXPECT_TRUE(window.got.empty());  // posted, not sent
    QElapsedTimer t;
    t.start();
    // The time bound turns a lost message into a failure instead of an endless loop.
    while (window.got.size() < 101 && t.elapsed() < 2000)
        QCoreApplication::processEvents();
    ASSERT_EQ(window.got.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(window.got[i].message, WM_SERCOMM_DATA);
        EXPECT_EQ(window.got[i].wParam, WPARAM(i));
        EXPECT_EQ(window.got[i].lParam, LPARAM(-i));
        EXPECT_TRUE(window.got[i].onOwnThread);
    }
    EXPECT_EQ(window.got[100].message, WM_DEVICE_DETECTED);
    EXPECT_EQ(window.got[100].wParam, 0u);
}

TEST(WindowMessage, NothingIsPostedToNoTargetOrOutsideTheUserRange)
{
    Window window;
    EXPECT_FALSE(PostMessage(nullptr, WM_SERCOMM_DATA));
    // 999 is just below QEvent::User (1000), and 70000 is beyond QEvent::MaxUser (65535).
    EXPECT_FALSE(PostMessage(&window, 999));
    EXPECT_FALSE(PostMessage(&window, 70000));
}
