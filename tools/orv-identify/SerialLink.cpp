#include "tools/orv-identify/SerialLink.h"

#include <chrono>
#include <vector>

#include "strings/ControlChars.h"
#include "strings/HString.h"

volatile bool CSerialLink::StopRequested = false;

CSerialLink::CSerialLink(FILE* log) : Log(log) {}

CSerialLink::~CSerialLink() { Close(); }

int CSerialLink::Open(const std::string& port, long rate)
{
    CString settings;
    settings.Format("%s:%ld,N,8,1", port.c_str(), rate);
    return Port.Open(settings);
}

void CSerialLink::Close()
{
    FlushLog();
    Port.Close();
}

void CSerialLink::ZeroElapsedTime() { Zero = DeviceClock().Now(); }

unsigned int CSerialLink::ElapsedTime() { return static_cast<unsigned>(DeviceClock().ElapsedMs(Zero) / 1000); }

bool CSerialLink::FlushReadBuffer() { return FlushReadBuffer(0); }

bool CSerialLink::FlushReadBuffer(int timeoutMs)
{
    FlushLog();
    return Port.WaitAndPurgeInput(static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs));
}

bool CSerialLink::Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    if (!buffer || !Port.IsOpen()) return false;
    std::vector<unsigned char> bytes(count ? count : 1);
    DWORD got = Port.Read(bytes.data(), count, timeoutMs);
    if (!buffer->Copy(bytes.data(), got)) return false;
    Incoming.append(reinterpret_cast<const char*>(bytes.data()), got);
    return true;
}

bool CSerialLink::Write(HSTRING* data, int offset, int length, bool waitUntilSent)
{
    if (!data || offset < 0 || length < 0 ||
        static_cast<unsigned>(offset) + static_cast<unsigned>(length) > data->Length)
        return false;
    FlushLog();
    std::string bytes(reinterpret_cast<const char*>(data->Buffer) + offset, static_cast<size_t>(length));
    LogLine("host  ", bytes);
    bool written = Port.Write(bytes.data(), static_cast<DWORD>(length)) == static_cast<DWORD>(length);
    if (written && waitUntilSent) written = Port.FlushOutput();
    return written;
}

bool CSerialLink::IsPortAssigned() { return Port.IsOpen(); }

bool CSerialLink::FlushWriteBuffer() { return Port.FlushOutput(); }

unsigned int CSerialLink::BytesInWriteBuffer() { return Port.GetOutputQueueCount(); }

void CSerialLink::HCommSleep(unsigned int ms) { DeviceClock().Sleep(ms); }

int CSerialLink::BaudRate() { return Port.GetBaudRate(); }

bool CSerialLink::MayContinue(unsigned int, unsigned int, bool) { return !StopRequested; }

void CSerialLink::DeviceDetected()
{
    FlushLog();
    ++DetectionCount;
    if (Log)
        std::fprintf(Log, "%8.3f  device detected\n",
                     std::chrono::duration<double>(DeviceClock().Now() - Started).count());
}

void CSerialLink::FlushLog()
{
    if (!Incoming.empty()) LogLine("device", Incoming);
    Incoming.clear();
}

void CSerialLink::LogLine(const char* who, const std::string& bytes)
{
    if (!Log) return;
    CString text =
        ControlCharsToText(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), "[", "]");
    double at = std::chrono::duration<double>(DeviceClock().Now() - Started).count();
    std::fprintf(Log, "%8.3f  %s  %s\n", at, who, static_cast<const char*>(text));
    std::fflush(Log);
}
