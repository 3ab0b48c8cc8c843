// The framing decision from the four status-reply bytes: every row of both
// tables, the edge cases, and agreement with the simulator's line model for
// every framing a device can have.
#include "device/port/FramingDecision.h"

#include <gtest/gtest.h>

#include "tools/devsim/UartModel.h"

namespace {

struct Row {
    std::array<uint8_t, 4> reply;
    char portParity;
    int portDataBits;
    bool found;
    char parity;
    int dataBits;
};

std::string Describe(const Row& r)
{
    char text[64];
    snprintf(text, sizeof text, "%02X %02X %02X %02X at %c,%d", r.reply[0], r.reply[1], r.reply[2], r.reply[3],
             r.portParity, r.portDataBits);
    return text;
}

TEST(FramingDecision, Table)
{
    const Row rows[] = {
        // First probe, N,8.
        {{0x06, 0x15, 0xCE, 0x00}, 'N', 8, true, 'N', 8},
        {{0x06, 0x15, 0xDE, 0x12}, 'N', 8, true, 'N', 8},
        {{0x06, 0x15, 0xEE, 0x12}, 'N', 8, true, 'N', 8},
        {{0x06, 0x15, 0xFE, 0xFF}, 'N', 8, true, 'N', 8},
        {{0x06, 0x15, 0x4E, 0x00}, 'N', 8, true, 'S', 7},
        {{0x06, 0x15, 0x7E, 0x00}, 'N', 8, true, 'S', 7},
        {{0x06, 0x95, 0xCE, 0x00}, 'N', 8, true, 'E', 7},
        {{0x86, 0x15, 0xCE, 0x00}, 'N', 8, true, 'O', 7},
        {{0x86, 0x95, 0x4E, 0x00}, 'N', 8, true, 'M', 7},
        // The first table also serves a port at 7 data bits: data bits stay.
        {{0x06, 0x15, 0xCE, 0x00}, 'E', 7, true, 'N', 7},
        {{0x06, 0x95, 0x00, 0x00}, 'E', 7, true, 'E', 7},
        // Not a reply: status byte without the 0x0E bits, or other first bytes.
        {{0x06, 0x15, 0xC0, 0x00}, 'N', 8, false, 0, 0},
        {{0x06, 0x15, 0x0E, 0x00}, 'N', 8, false, 0, 0},
        {{0x15, 0x06, 0xCE, 0x00}, 'N', 8, false, 0, 0},
        {{0x1F, 0x15, 0x1F, 0x00}, 'N', 8, false, 0, 0},
        // Second probe, S,8: parity errors arrive as 0x1F.
        {{0x06, 0x1F, 0xCE, 0x1F}, 'S', 8, true, 'E', 8},
        {{0x06, 0x15, 0xCE, 0x00}, 'S', 8, true, 'S', 8},
        {{0x1F, 0x15, 0x1F, 0x34}, 'S', 8, true, 'O', 8},
        {{0x1F, 0x1F, 0x1F, 0x1F}, 'S', 8, true, 'M', 8},
        // The further tests matter.
        {{0x06, 0x1F, 0xCE, 0x00}, 'S', 8, false, 0, 0},
        {{0x1F, 0x15, 0xCE, 0x00}, 'S', 8, false, 0, 0},
        {{0x1F, 0x1F, 0x1F, 0x00}, 'S', 8, false, 0, 0},
        {{0x86, 0x95, 0xCE, 0x00}, 'S', 8, false, 0, 0},
        // Neither probe framing: the port's framing stands.
        {{0x06, 0x15, 0xCE, 0x00}, 'E', 6, true, 'E', 6},
    };
    for (const Row& r : rows) {
        DeviceFraming f{'?', 0};
        EXPECT_EQ(DecideFraming(r.reply, r.portParity, r.portDataBits, f), r.found) << Describe(r);
        if (r.found) {
            EXPECT_EQ(f.parity, r.parity) << Describe(r);
            EXPECT_EQ(f.dataBits, r.dataBits) << Describe(r);
        }
    }
}

// A device at each framing answers ACK NAK x y; the host reads it first at N,8
// and, when that tells nothing, at S,8. The decision must name the device's own
// framing at the first probe that recognises it. The 8-bit rows rely on the
// parity of the status bytes (0xEE even, 0xEF odd, as the loader's code 0xEEEF).
// A device at M,8 reads cleanly at N,8 (its mark parity bit stands where the
// stop bit is expected), so it is taken for N,8, a framing that talks to it.
TEST(FramingDecision, AgreesWithTheLineModelForEveryDeviceFraming)
{
    const uint8_t sent[4] = {0x06, 0x15, 0xEE, 0xEF};
    for (char parity : {'N', 'E', 'O', 'M', 'S'}) {
        for (int dataBits : {7, 8}) {
            if (parity == 'N' && dataBits == 7) continue;  // no device runs 7 bits without parity
            const devsim::LineSettings device{9600, parity, dataBits, 1};
            bool decided = false;
            for (char probe : {'N', 'S'}) {
                const devsim::LineSettings host{9600, probe, 8, 1};
                std::array<uint8_t, 4> reply{};
                bool complete = true;
                for (int i = 0; i < 4; ++i) {
                    auto b = devsim::DeliverCharacter(sent[i], device, host, devsim::ErrorHandling::Mark);
                    if (!b)
                        complete = false;
                    else
                        reply[i] = *b;
                }
                DeviceFraming f{};
                if (!complete || !DecideFraming(reply, probe, 8, f)) continue;
                const char expected = parity == 'M' && dataBits == 8 ? 'N' : parity;
                EXPECT_EQ(f.parity, expected) << "device " << device.ToText() << " probe " << probe;
                EXPECT_EQ(f.dataBits, dataBits) << "device " << device.ToText() << " probe " << probe;
                decided = true;
                break;
            }
            EXPECT_TRUE(decided) << "device " << device.ToText();
        }
    }
}

}  // namespace
