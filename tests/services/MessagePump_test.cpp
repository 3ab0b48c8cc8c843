#include "services/MessagePump.h"

#include <gtest/gtest.h>

namespace {

// A busy wait as the device layer writes them: poll, pump, stop on abort.
int WaitForAbort(int maxPolls)
{
    int polls = 0;
    while (polls < maxPolls && !g_bEscapeAbort) {
        ++polls;
        PumpPendingMessages();
    }
    return polls;
}

TEST(MessagePump, DoesNothingUntilOneIsInstalled)
{
    g_bEscapeAbort = 0;
    PumpPendingMessages();
    EXPECT_EQ(WaitForAbort(10), 10);
    EXPECT_EQ(g_bEscapeAbort, 0);
}

TEST(MessagePump, AFakePumpCanPressEscape)
{
    g_bEscapeAbort = 0;
    int pumped = 0;
    auto previous = SetMessagePump([&] {
        if (++pumped == 3) g_bEscapeAbort = 1;  // ESC arrives with the third batch of messages
    });
    EXPECT_FALSE(previous);
    EXPECT_EQ(WaitForAbort(100), 3);
    EXPECT_EQ(g_bEscapeAbort, 1);

    // Restoring the do-nothing pump.
    auto mine = SetMessagePump({});
    EXPECT_TRUE(mine);
    g_bEscapeAbort = 0;
    EXPECT_EQ(WaitForAbort(5), 5);
    EXPECT_EQ(pumped, 3);
}

}  // namespace
