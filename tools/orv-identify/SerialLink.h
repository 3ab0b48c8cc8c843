#pragma once
// The link a command-line tool gives the device library: HCOMM over CSerComm
// and an HTRANSFER_STATUS that counts detections, with a readable log of every
// frame that goes out and every reply that comes back. The monitor thread of
// the port stays paused: the tool reads the port itself.
#include <cstdio>
#include <string>

#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"

class CSerialLink : public HCOMM, public HTRANSFER_STATUS {
public:
    using HCOMM::FlushReadBuffer;
    using HCOMM::Read;
    using HCOMM::Write;
    using HTRANSFER_STATUS::MayContinue;

    // log may be null: no frame log.
    explicit CSerialLink(FILE* log);
    ~CSerialLink() override;

    // port: a device path ("/dev/pts/3", "/dev/ttyUSB0") or "COMn"; 0 on
    // success, else CSerComm::Open's code.
    int Open(const std::string& port, long rate);
    void Close();

    int Detections() const { return DetectionCount; }
    // Set from a signal handler: every wait ends at its next poll.
    static volatile bool StopRequested;

    // HCOMM
    void ZeroElapsedTime() override;
    unsigned int ElapsedTime() override;
    bool FlushReadBuffer() override;
    bool FlushReadBuffer(int timeoutMs) override;
    bool Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs) override;
    bool Write(HSTRING* data, int offset, int length, bool waitUntilSent) override;
    bool IsPortAssigned() override;
    bool FlushWriteBuffer() override;
    unsigned int BytesInWriteBuffer() override;
    void HCommSleep(unsigned int ms) override;
    int BaudRate() override;

    // HTRANSFER_STATUS
    bool MayContinue(unsigned int done, unsigned int total, bool pollOnly) override;
    void DeviceDetected() override;

    // Writes out the reply bytes gathered since the last frame.
    void FlushLog();

private:
    void LogLine(const char* who, const std::string& bytes);

    CSerComm Port;
    FILE* Log;
    std::string Incoming;
    CDeviceClock::TimePoint Zero = DeviceClock().Now();
    CDeviceClock::TimePoint Started = DeviceClock().Now();
    int DetectionCount = 0;
};
