#include "device/port/FramingDecision.h"

namespace {
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
// ACK and NAK as a 7-bit device with its parity bit set sends them.
constexpr uint8_t kAckHigh = 0x86;
constexpr uint8_t kNakHigh = 0x95;
constexpr uint8_t kErr = kParityErrorByte;
}  // namespace

bool DecideFraming(const std::array<uint8_t, 4>& reply, char portParity, int portDataBits, DeviceFraming& framing)
{
    const uint8_t b0 = reply[0], b1 = reply[1], b2 = reply[2], b3 = reply[3];
    if (portDataBits == 7 || portParity == 'N') {
        // The first status byte always has bits 0x0E set and bit 0x80 for an
        // 8-bit device; a 7-bit device at space parity sends it with 0x80 clear.
        if (b0 == kAck && b1 == kNak && (b2 & 0xCF) == 0xCE) {
            framing = {'N', portDataBits};
            return true;
        }
        if (b0 == kAck && b1 == kNak && (b2 & 0xCF) == 0x4E) {
            framing = {'S', 7};
            return true;
        }
        if (b0 == kAck && b1 == kNakHigh) {
            framing = {'E', 7};
            return true;
        }
        if (b0 == kAckHigh && b1 == kNak) {
            framing = {'O', 7};
            return true;
        }
        if (b0 == kAckHigh && b1 == kNakHigh) {
            framing = {'M', 7};
            return true;
        }
        return false;
    }
    if (portDataBits == 8) {
        if (b0 == kAck && b1 == kErr && b3 == kErr) {
            framing = {'E', 8};
            return true;
        }
        if (b0 == kAck && b1 == kNak) {
            framing = {'S', 8};
            return true;
        }
        if (b0 == kErr && b1 == kNak && b2 == kErr) {
            framing = {'O', 8};
            return true;
        }
        if (b0 == kErr && b1 == kErr && b2 == kErr && b3 == kErr) {
            framing = {'M', 8};
            return true;
        }
        return false;
    }
    // Neither probe framing: nothing to tell, the port's framing stands.
    framing = {portParity, portDataBits};
    return true;
}
