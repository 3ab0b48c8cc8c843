// The device object's serial link: HCOMM over the application's CSerComm.
#include <algorithm>
#include <chrono>

#include "device/object/Device.h"
#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "services/MessagePump.h"
#include "strings/HString.h"

namespace {

constexpr unsigned kReadSliceMs = 10;
constexpr unsigned kSentPollMs = 50;
// A device that never falls quiet cannot hold a flush for longer.
constexpr long long kQuietFlushLimitMs = 2000;

long long ElapsedMs(CDeviceClock::TimePoint since) { return DeviceClock().ElapsedMs(since); }

}  // namespace

void CDevice::ZeroElapsedTime() { m_ZeroTime = DeviceClock().Now(); }

unsigned int CDevice::ElapsedTime()
{
    // Whole seconds of the time since the zero, so a limit of n seconds never
    // ends early because the zero fell just before a second's turn.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(DeviceClock().Now() - m_ZeroTime).count();
    return static_cast<unsigned int>(std::clamp<long long>(seconds, 0, 2147483647));
}

bool CDevice::FlushReadBuffer()
{
    if (!m_pSerComm) return false;
    m_pSerComm->WaitAndPurgeInput(0);
    return true;
}

bool CDevice::FlushReadBuffer(int quietMs)
{
    if (!m_pSerComm) return false;
    if (quietMs > 0)
        m_pSerComm->DrainAndPurgeInput(static_cast<DWORD>(quietMs), static_cast<DWORD>(kQuietFlushLimitMs));
    else
        m_pSerComm->WaitAndPurgeInput(0);
    return true;
}

bool CDevice::Read(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    if (!m_pSerComm) return false;
    if (!buffer) return true;
    if (buffer->MaximumSize() < count && !buffer->Reallocate(count, false)) count = buffer->MaximumSize();
    const auto start = DeviceClock().Now();
    buffer->Length = 0;
    // The first read always happens: a time-out of 0 still takes what comes within a slice.
    do {
        const DWORD got = m_pSerComm->Read(buffer->Buffer + buffer->Length, count - buffer->Length, kReadSliceMs);
        buffer->Length += got;
        if (m_pSerComm->IsPortLost()) break;
        // A closed port reads nothing at once: its time-out passes asleep.
        if (!m_pSerComm->IsOpen()) DeviceClock().Sleep(kReadSliceMs);
        PumpPendingMessages();
    } while (buffer->Length < count && ElapsedMs(start) < static_cast<long long>(timeoutMs) && !g_bEscapeAbort);
    // A device that went away brings nothing more: the link says so, and no
    // caller waits out its limit on it.
    return buffer->Length > 0 || !m_pSerComm->IsPortLost();
}

bool CDevice::ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    if (!m_pSerComm) return false;
    if (!buffer) return true;
    if (buffer->MaximumSize() < count && !buffer->Reallocate(count, false)) count = buffer->MaximumSize();
    buffer->Length = m_pSerComm->ReadArrived(buffer->Buffer, count, timeoutMs);
    // A closed port reads nothing at once: its wait passes asleep.
    if (!m_pSerComm->IsOpen() && !m_pSerComm->IsPortLost()) DeviceClock().Sleep(std::min(timeoutMs, kReadSliceMs));
    PumpPendingMessages();
    return buffer->Length > 0 || !m_pSerComm->IsPortLost();
}

bool CDevice::Write(HSTRING* data, int offset, int length, bool waitUntilSent)
{
    if (!m_pSerComm) return false;
    if (!data || offset < 0 || length <= 0 || static_cast<unsigned>(offset) > data->Length) return true;
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(length), data->Length - static_cast<unsigned>(offset));
    m_pSerComm->Write(data->Buffer + offset, count);
    if (waitUntilSent) {
        // The port's own write time-out for these bytes bounds the wait, so a
        // line held off by flow control cannot keep the program here; ESC ends it too.
        const long long limit = 1000 + 50LL * count;
        const auto start = DeviceClock().Now();
        while (m_pSerComm->GetOutputQueueCount() != 0 && ElapsedMs(start) < limit) {
            PumpPendingMessages();
            if (g_bEscapeAbort) break;
            DeviceClock().Sleep(kSentPollMs);
        }
    }
    return true;
}

bool CDevice::IsPortAssigned() { return m_pSerComm != nullptr; }

bool CDevice::FlushWriteBuffer()
{
    if (!m_pSerComm) return false;
    m_pSerComm->FlushOutput();
    return true;
}

unsigned int CDevice::BytesInWriteBuffer() { return m_pSerComm ? m_pSerComm->GetOutputQueueCount() : 0; }

void CDevice::HCommSleep(unsigned int ms) { DeviceClock().Sleep(ms); }

bool CDevice::SwitchTo8BitTransferMode()
{
    if (!m_pSerComm || !m_pSerComm->IsOpen()) return false;
    m_nSavedDataBits = m_pSerComm->GetDataBits();
    m_cSavedParity = m_pSerComm->GetParity();
    m_nSavedStopBits = m_pSerComm->GetStopBits();
    m_pSerComm->SetDataBits(8);
    m_pSerComm->SetParity('N');
    return m_pSerComm->SetStopBits(1);
}

bool CDevice::RevertFrom8BitTransferMode()
{
    if (!m_pSerComm || !m_pSerComm->IsOpen()) return false;
    m_pSerComm->SetDataBits(m_nSavedDataBits);
    m_pSerComm->SetParity(m_cSavedParity);
    return m_pSerComm->SetStopBits(m_nSavedStopBits);
}
