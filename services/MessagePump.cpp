/*
 * Keeps one replaceable pump for the process and a pumping depth for each thread.
 */
#include "services/MessagePump.h"

#include <chrono>
#include <thread>
#include <utility>

#include "framework/ScopedValue.h"

BYTE g_bEscapeAbort = 0;

namespace {

std::function<void()>& Pump()
{
    static std::function<void()> pump;
    return pump;
}

// Per thread: a test may pump on a thread of its own.
thread_local int g_pumpDepth = 0;

}  // namespace

void PumpPendingMessages()
{
    const ScopedCount depth(g_pumpDepth);
    // Called through a reference, not a copy, so replacing the pump from inside it would change
    // the function object while it runs.
    if (const auto& pump = Pump()) pump();
}

bool IsPumpingMessages() { return g_pumpDepth > 0; }

void PumpPendingMessagesAndPause()
{
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::function<void()> SetMessagePump(std::function<void()> pump) { return std::exchange(Pump(), std::move(pump)); }
