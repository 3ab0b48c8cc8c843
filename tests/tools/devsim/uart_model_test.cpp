// The line model must reproduce what a host UART reads from a device at another
// framing: the framing detection table is built on exactly these alterations.
#include <gtest/gtest.h>

#include <termios.h>

#include "tools/devsim/LineSettings.h"
#include "tools/devsim/UartModel.h"

using devsim::DeliverCharacter;
using devsim::ErrorHandling;
using devsim::HostErrorHandling;
using devsim::LineSettings;

namespace {

struct Case {
    const char* device;
    const char* host;
    uint8_t sent;
    int seen;  // -1: dropped
};

LineSettings L(const char* text) { return *LineSettings::Parse(text); }

}  // namespace

TEST(UartModel, StatusRepliesReadAtTheProbeFramings)
{
    const Case cases[] = {
        // host at N,8: 7-bit devices show their parity bit as bit 7
        {"9600,N,8,1", "9600,N,8,1", 0x15, 0x15},
        {"9600,E,7,1", "9600,N,8,1", 0x06, 0x06},
        {"9600,E,7,1", "9600,N,8,1", 0x15, 0x95},
        {"9600,O,7,1", "9600,N,8,1", 0x06, 0x86},
        {"9600,O,7,1", "9600,N,8,1", 0x15, 0x15},
        {"9600,M,7,1", "9600,N,8,1", 0x06, 0x86},
        {"9600,M,7,1", "9600,N,8,1", 0x15, 0x95},
        {"9600,S,7,1", "9600,N,8,1", 0xCE, 0x4E},
        // host at S,8 with marking: a set ninth bit is a parity error
        {"9600,E,8,1", "9600,S,8,1", 0x06, 0x06},
        {"9600,E,8,1", "9600,S,8,1", 0x15, 0x1F},
        {"9600,O,8,1", "9600,S,8,1", 0x06, 0x1F},
        {"9600,O,8,1", "9600,S,8,1", 0x15, 0x15},
        {"9600,M,8,1", "9600,S,8,1", 0x15, 0x1F},
        {"9600,S,8,1", "9600,S,8,1", 0x15, 0x15},
        // a device at N,8 read at S,8: its stop bit lands in the parity place
        {"9600,N,8,1", "9600,S,8,1", 0x06, 0x1F},
    };
    for (const Case& c : cases) {
        auto got = DeliverCharacter(c.sent, L(c.device), L(c.host), ErrorHandling::Mark);
        ASSERT_TRUE(got.has_value()) << c.device << " -> " << c.host;
        EXPECT_EQ(*got, c.seen) << c.device << " -> " << c.host << " byte " << int(c.sent);
    }
}

TEST(UartModel, ErrorHandlingOfTheReceiver)
{
    // O,8 sends 0x06 with parity 1; read at S,8 that is an error.
    auto dev = L("9600,O,8,1"), host = L("9600,S,8,1");
    EXPECT_EQ(DeliverCharacter(0x06, dev, host, ErrorHandling::Mark), 0x1F);
    EXPECT_EQ(DeliverCharacter(0x06, dev, host, ErrorHandling::Pass), 0x06);
    EXPECT_FALSE(DeliverCharacter(0x06, dev, host, ErrorHandling::Ignore).has_value());
    EXPECT_EQ(DeliverCharacter(0x06, dev, host, ErrorHandling::Zero), 0x00);
    // The host's input flags choose: framing errors count even without parity checking.
    struct Flags {
        tcflag_t iflag;
        ErrorHandling handling;
    };
    for (const Flags& f :
         {Flags{0, ErrorHandling::Zero}, Flags{INPCK, ErrorHandling::Zero}, Flags{PARMRK, ErrorHandling::Mark},
          Flags{PARMRK | INPCK, ErrorHandling::Mark}, Flags{IGNPAR | PARMRK, ErrorHandling::Ignore}}) {
        termios t{};
        t.c_iflag = f.iflag;
        EXPECT_EQ(HostErrorHandling(t), f.handling) << f.iflag;
    }
    // An S,8 device read at N,8 sends 0 where the host expects its stop bit.
    termios marking{};
    marking.c_iflag = PARMRK;
    EXPECT_EQ(DeliverCharacter(0x15, L("9600,S,8,1"), L("9600,N,8,1"), HostErrorHandling(marking)), 0x1F);
    // A 7-bit host reading an 8-bit device loses the top bit and finds bit 7 as its stop bit.
    auto c = devsim::TransmitCharacter(0x41, L("9600,N,8,1"), L("9600,N,7,1"));
    EXPECT_EQ(c.value, 0x41);
    EXPECT_TRUE(c.framingError);
}

// Characters sent back to back, read by a UART that waits for the idle line after
// a framing error: a receiver with shorter or equal characters reads every one
// (a low bit where it expects its stop bit is an error, and the sender's stop
// bit then lets it find the next start), one with longer characters takes the
// next start bit for its stop bit and misreads the rest.
TEST(UartModel, BackToBackCharactersOfAShorterSenderAreMisreadAfterTheFirst)
{
    const uint8_t frame[] = {0x16, 'C', '\r'};
    struct Burst {
        const char* sender;
        const char* receiver;
        bool wholeFrame;
        bool firstFramingError;
    };
    for (const Burst& b :
         {Burst{"9600,N,8,1", "9600,N,8,1", true, false}, Burst{"9600,M,8,1", "9600,M,8,1", true, false},
          Burst{"9600,S,8,1", "9600,N,8,1", true, true}, Burst{"9600,S,8,1", "9600,E,7,1", true, true},
          Burst{"9600,N,8,1", "9600,M,8,1", false, true}, Burst{"9600,N,8,1", "9600,E,8,1", false, true}}) {
        const auto got = devsim::ReceiveBackToBack(frame, sizeof frame, L(b.sender), L(b.receiver));
        std::string text;
        for (const devsim::UartCharacter& c : got)
            text += static_cast<char>(c.value);
        ASSERT_FALSE(got.empty()) << b.sender << " -> " << b.receiver;
        EXPECT_EQ(text == "\x16"
                          "C\r",
                  b.wholeFrame)
            << b.sender << " -> " << b.receiver << ": " << text.size() << " characters";
        EXPECT_EQ(got[0].value, 0x16) << b.sender << " -> " << b.receiver;
        EXPECT_EQ(got[0].framingError, b.firstFramingError) << b.sender << " -> " << b.receiver;
    }
    // A character alone is followed by idle line, which reads as its stop bit.
    const uint8_t cr = '\r';
    const auto alone = devsim::ReceiveBackToBack(&cr, 1, L("9600,N,8,1"), L("9600,M,8,1"));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].value, '\r');
    EXPECT_FALSE(alone[0].framingError);
}
