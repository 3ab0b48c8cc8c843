#pragma once
// The reader of what the device sends while no exchange waits for it.
//
// CInputRecogniser is the application's view of the start sequences
// (devcomm/StartSequences.h): coded raw images only, the demonstration
// messages while demo mode is on, and a state that outlives one read of the
// port, so a sequence split across notifications is still recognised;
// nothing else resets it.
//
// ParseWaitingInput is the loop around it: bytes are read one at a time and
// every byte read is echoed, the recognised sequences' bytes included; a
// receiver runs to its end (it takes its own data from the port) before the
// next byte is read. The echo goes out in pieces: once it holds more than
// kEchoLimit characters the piece is flushed and the call ends, leaving the
// rest to the next notification.
//
// Pure: no window, no port; the host supplies both.
#include "devcomm/StartSequences.h"
#include "framework/CString.h"
#include "framework/Types.h"

class CInputRecogniser {
public:
    using Action = HSTART_RECOGNISER::Start;

    // demoMode enables the demonstration triggers.
    Action Feed(BYTE b, bool demoMode) { return m_start.Feed(b, {.DemoMessages = demoMode}); }

    int State() const { return m_start.State(); }
    // The type digit of the last raw push (0, 1 or 8).
    int PushedImageType() const { return m_start.Depth(); }

private:
    HSTART_RECOGNISER m_start;
};

// What ParseWaitingInput needs of its caller.
class CInputParserHost {
public:
    virtual ~CInputParserHost() = default;
    // One waiting byte into b; false when none waits.
    virtual bool ReadInputByte(BYTE& b) = 0;
    virtual bool DemoModeEnabled() = 0;
    // A recognised sequence: its receiver runs here and reads its own data.
    virtual void RunReceiver(CInputRecogniser::Action action, int pushedImageType) = 0;
    // One piece of echo text, as read (zero bytes included).
    virtual void FlushEcho(const CString& text) = 0;
};

inline constexpr int kEchoLimit = 200;

// The length of the last piece flushed: 0 when the call ended at the limit
// or nothing arrived.
int ParseWaitingInput(CInputRecogniser& recogniser, CInputParserHost& host);
