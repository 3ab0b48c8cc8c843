/*
 * Checks that the Qt pump delivers queued events and sets the global abort byte when an Escape
 * press passes through it. Keys are posted, not sent, so nothing happens until a pump or another
 * event loop runs, and the tests use that gap to tell the two apart. The fixture installs the pump
 * and clears the byte before each test and undoes both afterwards.
 */
#include "services/qt/QtMessagePump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "services/MessagePump.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// A widget that counts the key presses it receives.
class KeyCounter : public QWidget {
public:
    int escapes = 0;
    int others = 0;

protected:
    // The conditional yields one of the two counters itself, so the increment lands in the chosen
    // one.
    void keyPressEvent(QKeyEvent* event) override { (event->key() == Qt::Key_Escape ? escapes : others) += 1; }
};

void PostKey(QWidget* target, int key)
{
    // The queue takes ownership of the event and deletes it after delivery, so it has to come from
    // new.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

class QtMessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallQtMessagePump();
        g_bEscapeAbort = 0;
    }
    void TearDown() override
    {
        // An empty function removes the pump, so that later tests do not go on running Qt events
        // through it.
        SetMessagePump({});
        g_bEscapeAbort = 0;
    }
};

}  // namespace

TEST_F(QtMessagePumpTest, EscapeForAnyWidgetSetsTheAbortByteAndStillReachesIt)
{
    KeyCounter widget;
    // An ordinary key goes first, to show that it is delivered without touching the abort byte.
    PostKey(&widget, Qt::Key_A);
    PumpPendingMessages();
    EXPECT_EQ(widget.others, 1);
    EXPECT_EQ(g_bEscapeAbort, 0);

    PostKey(&widget, Qt::Key_Escape);
    EXPECT_EQ(g_bEscapeAbort, 0);  // nothing happens until a pump runs
    PumpPendingMessages();
    EXPECT_EQ(g_bEscapeAbort, 1);
    EXPECT_EQ(widget.escapes, 1);
}

TEST_F(QtMessagePumpTest, EscapeOutsideAPumpIsNoAbort)
{
    KeyCounter widget;
    PostKey(&widget, Qt::Key_Escape);
    // The widget gets its key as usual, but the byte stays 0, because it is set for keys delivered
    // by a pump and not for every Escape in the program.
    QCoreApplication::processEvents();  // some other loop delivers it
    EXPECT_EQ(widget.escapes, 1);
    EXPECT_EQ(g_bEscapeAbort, 0);
}

TEST_F(QtMessagePumpTest, PumpsNestAndTheOuterOneStillWatches)
{
    KeyCounter widget;
    // A handler that pumps again, as a wait inside a dispatched command does.
    class Nester : public QObject {
    public:
        bool event(QEvent* e) override
        {
            // Other events go to the base class, and only the posted user event starts the inner
            // pump.
            if (e->type() != QEvent::User) return QObject::event(e);
            PumpPendingMessages();
            return true;
        }
    } nester;
    QCoreApplication::postEvent(&nester, new QEvent(QEvent::User));
    PumpPendingMessages();
    // Posted after the nested pair has returned: an inner pump that switched the watching off for
    // good would leave the byte at 0 here.
    PostKey(&widget, Qt::Key_Escape);
    PumpPendingMessages();
    EXPECT_EQ(g_bEscapeAbort, 1);
}

TEST_F(QtMessagePumpTest, AnEmptyQueueReturnsAtOnce)
{
    // Nobody posts anything, so a pump that waited for a message would hang the test in this loop.
    for (int i = 0; i < 100; ++i)
        PumpPendingMessagesAndPause();
    EXPECT_EQ(g_bEscapeAbort, 0);
}
