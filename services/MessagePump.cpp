#include "services/MessagePump.h"

#include <chrono>
#include <thread>
#include <utility>

BYTE g_bEscapeAbort = 0;

namespace {

std::function<void()>& Pump()
{
    static std::function<void()> pump;
    return pump;
}

}  // namespace

void PumpPendingMessages()
{
    if (const auto& pump = Pump()) pump();
}

void PumpPendingMessagesAndPause()
{
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::function<void()> SetMessagePump(std::function<void()> pump) { return std::exchange(Pump(), std::move(pump)); }
