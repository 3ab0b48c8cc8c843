#include "devcomm/HComm.h"

#include <cstring>

#include "strings/HString.h"

HCOMM::HCOMM() = default;
HCOMM::HCOMM(const HCOMM& other) = default;
HCOMM& HCOMM::operator=(const HCOMM& other) = default;
HCOMM::~HCOMM() = default;

void HCOMM::ZeroElapsedTime() {}

unsigned int HCOMM::ElapsedTime() { return 2147483647u; }

bool HCOMM::FlushReadBuffer() { return FlushReadBuffer(0); }

bool HCOMM::FlushReadBuffer(int) { return false; }

bool HCOMM::Read(char* buffer, unsigned int* received, unsigned int count, unsigned int timeoutMs)
{
    if (received) *received = 0;
    if (!buffer || count == 0) return false;
    // The caller's memory becomes the string's buffer; growth is off so the
    // bytes land there. It starts empty: a read replaces the contents.
    auto* memory = reinterpret_cast<unsigned char*>(buffer);
    HSTRING view(memory, count, false, false, true);
    view.Length = 0;
    bool ok = Read(&view, count, timeoutMs);
    unsigned got = view.Length < count ? view.Length : count;
    // An implementation that reallocated anyway has moved the bytes; bring
    // them back, never more than the caller's count.
    if (view.Buffer != memory && got > 0) std::memcpy(memory, view.Buffer, got);
    if (received) *received = got;
    return ok;
}

bool HCOMM::Read(HSTRING*, unsigned int, unsigned int) { return false; }

bool HCOMM::ReadArrived(HSTRING* buffer, unsigned int count, unsigned int timeoutMs)
{
    return Read(buffer, count, timeoutMs);
}

bool HCOMM::Write(int byte)
{
    char one = static_cast<char>(byte & 0xFF);
    return Write(&one, 1);
}

bool HCOMM::Write(const char* data, int length)
{
    if (!data || length < 0) return false;
    HSTRING view(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned>(length), false, true, true);
    return Write(&view);
}

bool HCOMM::Write(HSTRING* data)
{
    if (!data) return false;
    return Write(data, 0, static_cast<int>(data->Length), false);
}

bool HCOMM::Write(HSTRING*, int, int, bool) { return false; }

bool HCOMM::IsPortAssigned() { return false; }

bool HCOMM::FlushWriteBuffer() { return false; }

unsigned int HCOMM::BytesInWriteBuffer() { return 0; }

void HCOMM::HCommSleep(unsigned int) {}

bool HCOMM::SwitchTo8BitTransferMode() { return true; }

bool HCOMM::RevertFrom8BitTransferMode() { return true; }

bool HCOMM::ChangeBaudRate(int) { return false; }

int HCOMM::BaudRate() { return 0; }
