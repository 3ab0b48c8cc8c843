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

std::vector<UartCharacter> ReceiveBackToBack(const uint8_t* bytes, size_t n, const LineSettings& sender,
                                             const LineSettings& receiver)
{
    std::vector<bool> line;
    for (size_t k = 0; k < n; ++k) {
        const unsigned data = bytes[k] & ((1u << sender.dataBits) - 1);
        line.push_back(false);
        for (int i = 0; i < sender.dataBits; ++i)
            line.push_back((data >> i) & 1u);
        if (sender.parity != 'N') line.push_back(ParityBit(data, sender.dataBits, sender.parity) != 0);
        line.insert(line.end(), static_cast<size_t>(sender.stopBits), true);
    }
    line.insert(line.end(), static_cast<size_t>(receiver.BitsPerCharacter()), true);  // idle after the last

    const size_t span = 1 + static_cast<size_t>(receiver.dataBits) + (receiver.parity != 'N' ? 1 : 0) + 1;
    std::vector<UartCharacter> got;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && line[at])
            ++at;
        if (at + span > line.size()) break;
        size_t pos = at + 1;
        unsigned value = 0;
        for (int i = 0; i < receiver.dataBits; ++i)
            value |= unsigned(line[pos++]) << i;
        UartCharacter c;
        c.value = static_cast<uint8_t>(value);
        if (receiver.parity != 'N')
            c.parityError = line[pos++] != (ParityBit(value, receiver.dataBits, receiver.parity) != 0);
        c.framingError = !line[pos];
        got.push_back(c);
        // A low stop bit: the line must be idle again before the next start bit counts.
        at = pos;
        while (c.framingError && at < line.size() && !line[at])
            ++at;
    }
    return got;
}

}  // namespace devsim
