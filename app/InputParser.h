#pragma once
// The reader of what the device sends while no exchange waits for it.
//
// CInputRecogniser looks at one byte at a time and recognises the starts of
// the sequences that have a receiver of their own:
//
//   "]!!)" ('8'|'1'|'0') "bT("          a raw image push (its type digit kept)
//   0xFF 0xD8 0xFF 0xE0                 a JPEG push
//   SYN 0xFE, or 0xFF 0xD8 0xFF 0xE9 0xFE   a tagged command
//   "]!!)bil(", "]!!)mfg(", "]!!)med("  demonstration messages    } only in
//   "[)>" RS "01" GS "96"               the transport message     } demo mode
//
// Its state numbers are the program's own (0 idle, 1..7 the raw push, 10..12,
// 20..22, 30, 31 the demonstration tags, 40..47 the transport header, 50..52
// the JPEG start, 60 after SYN). A byte that breaks a sequence returns it to 0
// and is not itself taken as the first byte of a new one. The state outlives
// one read of the port, so a sequence split across notifications is still
// recognised; nothing else resets it.
//
// ParseWaitingInput is the loop around it: bytes are read one at a time and
// every byte read is echoed, the recognised sequences' bytes included; a
// receiver runs to its end (it takes its own data from the port) before the
// next byte is read. The echo goes out in pieces: once it holds more than
// kEchoLimit characters the piece is flushed and the call ends, leaving the
// rest to the next notification.
//
// Pure: no window, no port; the host supplies both.
#include "framework/CString.h"
#include "framework/Types.h"

class CInputRecogniser {
public:
    enum class Action {
        None,          // nothing recognised yet
        RawImagePush,  // PushedImageType() says the type digit
        JpegPush,
        TaggedCommand,  // SYN 0xFE taken
        TransportDemo,
        MedicalDemo,
        ManufacturingDemo,
        ShipmentDemo,
    };

    // demoMode enables the demonstration triggers.
    Action Feed(BYTE b, bool demoMode);

    int State() const { return m_nState; }
    // The type digit of the last raw push (0, 1 or 8).
    int PushedImageType() const { return m_nPushedImageType; }
    void Reset() { m_nState = 0; }

private:
    int m_nState = 0;
    int m_nPushedImageType = 0;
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
