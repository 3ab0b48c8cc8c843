// HCOMM: the serial link as the device communication library sees it. The
// library never touches a port or a clock itself; the host implements this
// interface, and every byte the library moves ends in Read(HSTRING*, ...) or
// Write(HSTRING*, int, int, bool), so those two are all an implementation
// needs for data. Every other operation has a do-nothing or fixed answer.
//
// An implementer that overrides one member of an overload family (Read, Write,
// FlushReadBuffer) must bring the others back into scope with a using
// declaration, or calls through the derived type stop seeing them.
#pragma once

#include "devcomm/WireConstants.h"

class HSTRING;

class HCOMM {
public:
    HCOMM();
    HCOMM(const HCOMM& other);
    HCOMM& operator=(const HCOMM& other);
    virtual ~HCOMM();

    virtual void ZeroElapsedTime();
    // Whole seconds since ZeroElapsedTime. The default says "forever", so a
    // link without a clock makes every time limit count as passed.
    virtual unsigned int ElapsedTime();
    virtual bool FlushReadBuffer();
    virtual bool FlushReadBuffer(int timeoutMs);
    // Reads into caller memory of count bytes; *received is set to what came.
    virtual bool Read(char* buffer, unsigned int* received, unsigned int count, unsigned int timeoutMs);
    // Replaces buffer's contents with up to count bytes, waiting at most timeoutMs.
    // False when there is no line to read from (none, or its device went away):
    // a wait for the device then ends at once.
    virtual bool Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs);
    // As Read, but returns once something has arrived: up to count bytes, the
    // first waited for at most timeoutMs and then what came with it. A poll for
    // a reply of unknown length uses it so as not to wait out each poll once the
    // reply is in. The default is Read, for a link that cannot tell.
    virtual bool ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs);
    virtual bool Write(int byte);
    virtual bool Write(const char* data, int length);
    virtual bool Write(HSTRING* data);
    virtual bool Write(HSTRING* data, int offset, int length, bool waitUntilSent);
    virtual bool IsPortAssigned();
    virtual bool FlushWriteBuffer();
    virtual unsigned int BytesInWriteBuffer();
    virtual void HCommSleep(unsigned int ms);
    virtual bool SwitchTo8BitTransferMode();
    virtual bool RevertFrom8BitTransferMode();
    virtual bool ChangeBaudRate(int rate);
    virtual int BaudRate();

    // The library may change one of these for one exchange and put it back.
    unsigned int ReadTimeout = wire::tag::DefaultReadTimeoutMs;
    unsigned int DataReadTimeout = wire::tag::DefaultDataReadTimeoutMs;
    unsigned int FlashDataReadTimeout = wire::tag::DefaultFlashDataReadTimeoutMs;
    unsigned int HeaderReadTimeout = wire::tag::DefaultHeaderReadTimeoutMs;
    unsigned int LongTimeout = wire::tag::DefaultLongTimeoutMs;
    unsigned int MaximumCommandLength = wire::tag::DefaultMaximumCommandLength;
};
