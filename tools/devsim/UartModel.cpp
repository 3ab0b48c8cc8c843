#include "tools/devsim/UartModel.h"

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

int ParityBit(unsigned data, int dataBits, char parity)
{
    int ones = 0;
    for (int i = 0; i < dataBits; ++i)
        ones += (data >> i) & 1;
    switch (parity) {
    case 'E': return ones & 1;
    case 'O': return !(ones & 1);
    case 'M': return 1;
    default: return 0;  // 'S'
    }
}

}  // namespace

UartCharacter TransmitCharacter(uint8_t byte, const LineSettings& sender, const LineSettings& receiver)
{
    // Line bits after the start bit; everything past the sender's stop bits is idle (1).
    unsigned data = byte & ((1u << sender.dataBits) - 1);
    uint32_t line = data;
    int n = sender.dataBits;
    if (sender.parity != 'N') line |= static_cast<uint32_t>(ParityBit(data, sender.dataBits, sender.parity)) << n++;
    line |= ~0u << n;  // stop bits and idle line

    UartCharacter got;
    int pos = 0;
    unsigned value = 0;
    for (int i = 0; i < receiver.dataBits; ++i)
        value |= ((line >> pos++) & 1u) << i;
    got.value = static_cast<uint8_t>(value);
    if (receiver.parity != 'N') {
        int bit = (line >> pos++) & 1;
        got.parityError = bit != ParityBit(value, receiver.dataBits, receiver.parity);
    }
    got.framingError = ((line >> pos) & 1u) == 0;
    return got;
}

std::optional<uint8_t> DeliverCharacter(uint8_t byte, const LineSettings& sender, const LineSettings& receiver,
                                        ErrorHandling handling)
{
    UartCharacter c = TransmitCharacter(byte, sender, receiver);
    if (!c.parityError && !c.framingError) return c.value;
    switch (handling) {
    case ErrorHandling::Ignore: return std::nullopt;
    case ErrorHandling::Mark: return wire::ParityErrorByte;
    case ErrorHandling::Zero: return uint8_t{0};
    default: return c.value;
    }
}

}  // namespace devsim
