// HCOMMAND_HANDLER: the wake-up channel. Senders that must be sure the device
// listens (the block transfer) call WakeupDevice; the default says it is awake.
#pragma once

class HCOMMAND_HANDLER {
public:
    HCOMMAND_HANDLER() = default;
    HCOMMAND_HANDLER(const HCOMMAND_HANDLER&) = default;
    HCOMMAND_HANDLER& operator=(const HCOMMAND_HANDLER&) = default;
    virtual ~HCOMMAND_HANDLER() = default;

    virtual bool WakeupDevice() { return true; }
};
