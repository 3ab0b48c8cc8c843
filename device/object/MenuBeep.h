#pragma once
// The device's beep on menu commands: off while the host sends a run of them
// (identification, a configuration write), on again after it. The device answers
// the command; that answer is read here and dropped, since left unread it would
// be shown as scan data or taken as the start of the next exchange's reply.
#include <functional>

#include "framework/CString.h"
#include "framework/Types.h"

class CDevice;

// Sends the command and waits up to 1000 ms for its answer; FALSE when no
// complete answer came.
BOOL SetMenuBeep(CDevice& device, bool on);
// The same while the device may be sending data of its own (scans): what is
// not the answer goes to otherInput.
BOOL SetMenuBeep(CDevice& device, bool on, const std::function<void(const CString&)>& otherInput);
