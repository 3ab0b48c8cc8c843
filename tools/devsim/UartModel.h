#pragma once
// What one character looks like to a receiving UART set to the same rate but
// perhaps another framing: the sender's bits (start, data LSB first, parity,
// stop, then idle line) sampled with the receiver's framing. This is how a real
// device at E,7 answers ACK NAK and a host at N,8 reads ACK 0x95.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/devsim/LineSettings.h"

namespace devsim {

struct UartCharacter {
    uint8_t value = 0;
    bool parityError = false;
    bool framingError = false;
};

UartCharacter TransmitCharacter(uint8_t byte, const LineSettings& sender, const LineSettings& receiver);

// The byte the receiver's program ends up with: the character itself, the error
// mark, or nothing when errors are ignored. Rates must already match.
std::optional<uint8_t> DeliverCharacter(uint8_t byte, const LineSettings& sender, const LineSettings& receiver,
                                        ErrorHandling handling);

// What a receiver that waits for the idle line after a framing error makes of
// bytes sent back to back, with no idle line between them. A receiver whose
// characters are longer than the sender's takes the next start bit for its stop
// bit, then starts again inside that character: all but the first are misread.
std::vector<UartCharacter> ReceiveBackToBack(const uint8_t* bytes, size_t n, const LineSettings& sender,
                                             const LineSettings& receiver);

}  // namespace devsim
