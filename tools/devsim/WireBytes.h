#pragma once
// The bytes of the device's framing that the simulator speaks. Kept in this one
// place so the simulator's side of the wire is written apart from the host's.
#include <cstdint>

namespace devsim::wire {

inline constexpr uint8_t ENQ = 0x05;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t CR = 0x0D;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t SYN = 0x16;
inline constexpr uint8_t GS = 0x1D;
inline constexpr uint8_t TAGGED = 0xFE;  // after SYN: a tagged frame with a 32-bit count

inline constexpr uint8_t MENU = 'M';
inline constexpr uint8_t NON_MENU = 'N';
inline constexpr uint8_t Y_FRAME = 'Y';
inline constexpr uint8_t STATUS = 'C';
inline constexpr uint8_t TRIGGER_ON = 'T';
inline constexpr uint8_t TRIGGER_OFF = 'U';

// A byte a host UART marks as a parity or framing error arrives as this.
inline constexpr uint8_t ERROR_MARK = 0x1F;

// The largest tagged command a host accepts; a count above it is not a frame.
inline constexpr uint32_t MAX_TAGGED_COUNT = 8388608;

inline bool IsMenuTerminator(uint8_t b) { return b == '.' || b == '!' || b == '@' || b == '&'; }
inline bool IsYTerminator(uint8_t b) { return b == '.' || b == '!'; }

}  // namespace devsim::wire
