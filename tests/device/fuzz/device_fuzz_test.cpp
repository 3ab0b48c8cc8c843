// The sanitizer build runs the device fuzz entry over the replies a device at
// any framing can send, read at each of the port's framings, and over run
// strings cut and flipped at every bit. A crash, a sanitizer report or a broken
// invariant (the entry aborts) fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/device/fuzz/DeviceFuzz.h"

namespace {

void Feed(const std::string& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(DeviceFuzz, StatusRepliesAtEveryFraming)
{
    // ACK, NAK, their high-bit forms, the parity-error byte and a few others.
    const std::vector<char> bytes = {'\x06', '\x15', '\x86', '\x95', '\x1F', '\xCE', '\x4E', '\x00', '\xFF'};
    for (int port = 0; port < 256; port += 1) {
        if ((port & 0x7F) >= 5) continue;
        for (char a : bytes)
            for (char b : bytes)
                for (char c : bytes)
                    for (char d : bytes)
                        Feed(std::string{'\0', char(port), a, b, c, d});
    }
}

TEST(DeviceFuzz, RunStringsCutAndFlipped)
{
    const std::vector<std::string> runs = {
        std::string("\x00\x40", 2) + "\x01\x05\x03\x00\x07",   // starts with a 0 pixel
        std::string("\x00\x08", 2) + std::string(20, '\xFF'),  // far more runs than pixels
        std::string("\x01\x00", 2) + std::string("\x00\x00\x02", 3),
    };
    for (const std::string& r : runs) {
        const std::string input = "\x01" + r;
        for (size_t cut = 0; cut <= input.size(); ++cut)
            Feed(input.substr(0, cut));
        for (size_t bit = 8; bit < input.size() * 8; ++bit) {
            std::string flipped = input;
            flipped[bit / 8] = char(flipped[bit / 8] ^ (1 << (bit % 8)));
            Feed(flipped);
        }
    }
}

}  // namespace
