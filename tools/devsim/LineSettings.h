#pragma once
// A serial line's rate and framing, as a device is set and as the host's side of
// the pseudo-terminal shows it.
#include <optional>
#include <string>
#include <termios.h>

namespace devsim {

struct LineSettings {
    long rate = 9600;
    char parity = 'N';  // N, E, O, M (mark), S (space)
    int dataBits = 8;   // 5..8
    int stopBits = 1;   // 1 or 2

    bool operator==(const LineSettings&) const = default;

    // "9600,N,8,1"; nullopt for any other shape.
    static std::optional<LineSettings> Parse(const std::string& text);
    std::string ToText() const;

    // The host's settings on a terminal it configured; nullopt when the speed is
    // not one of the standard rates. A pseudo-terminal keeps the rate, stop bits,
    // PARODD and CMSPAR but forgets CSIZE and PARENB; a host's ISTRIP (seven bits)
    // and INPCK (parity checked) tell those.
    static std::optional<LineSettings> FromTermios(const termios& t);

    // Bits on the wire per character: start, data, parity, stop.
    int BitsPerCharacter() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
};

// What a receiving UART does with a byte whose parity or stop bit is wrong, as
// the host's input flags on the terminal ask for it. Pass keeps the byte (a
// device's firmware takes what it gets); Mark is a marked byte as the host's
// program reads it, 0x1F; Zero is a terminal's default, a 0 byte.
enum class ErrorHandling { Pass, Mark, Ignore, Zero };

ErrorHandling HostErrorHandling(const termios& t);

}  // namespace devsim
