#pragma once
// The device's framing, told from how its status reply (ACK, NAK, x, y) reads at
// the host's framing. A device at another framing than the port's sends the
// same four bytes, but the host sees the parity bit as data (7-bit device read
// at 8 bits) or a parity error (8-bit device read at space parity, delivered as
// 0x1F), and that alteration names the device's parity and data bits.

#include <array>
#include <cstdint>

struct DeviceFraming {
    char parity;
    int dataBits;
};

// Byte a port delivers in place of one received with a parity error.
inline constexpr uint8_t kParityErrorByte = 0x1F;

// reply: the four bytes read; portParity/portDataBits: the port's framing while
// reading them. False when the bytes are no status reply at any framing.
bool DecideFraming(const std::array<uint8_t, 4>& reply, char portParity, int portDataBits, DeviceFraming& framing);
