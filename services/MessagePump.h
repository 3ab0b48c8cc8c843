#pragma once
// The abort byte and the message pump that every busy wait of the device layer
// calls between polls. The pump is a hook: it does nothing until the shell
// installs its own, which dispatches the waiting window messages and turns an
// ESC key press into g_bEscapeAbort = 1.

#include "framework/Types.h"

#include <functional>

// 0 or 1. Set by the pump on ESC and by Stop Reader; the application clears it
// before it starts a device command; device operations stop early while it is 1.
extern BYTE g_bEscapeAbort;

void PumpPendingMessages();
// Whether the calling thread runs inside a pump: a busy wait is under way
// further up its stack.
bool IsPumpingMessages();

// One round of a wait whose only work is the pump: pumps, then sleeps a
// millisecond, so that such a wait does not spin a core.
void PumpPendingMessagesAndPause();

// Installs the pump and returns the one it replaces; an empty function restores
// the do-nothing pump. Not to be called from inside a pump.
std::function<void()> SetMessagePump(std::function<void()> pump);
