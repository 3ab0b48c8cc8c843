// The boot-code and flash-image handshakes, and what ends them.
#include <gtest/gtest.h>

#include "tests/devcomm/DispatcherSinks.h"

using namespace dispatchtest;
namespace agreed = wire::agreed;
namespace st = wire::status;

namespace {

// Holds SYN FE, the pair that opens a command, so the test fails if the receiver looks for a new
// frame inside the data.
const std::string kCode = "\x01\x02\x16\xFE boot code";

// The mode code travels as a password field, and the helper accepts any code, which lets a test
// send a wrong or flash code in a boot command.
std::string BootMode(std::string_view code) { return Command("BOTMOD", Password(code)); }
std::string FlashMode(std::string_view code) { return Command("FLSMOD", Password(code)); }

TEST(DispatcherBootCode, ThreeConsecutiveCommandsDeliverTheCode)
{
    Rig rig;
    EXPECT_EQ(rig.Dispatch(BootMode(agreed::BootCodeMode)), st::Success);
    // The states seen in these tests are 0 for no handshake, 1 after the opening mode, 2 for store
    // and 3 for retrieve.
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 1);
    EXPECT_EQ(rig.Dispatch(BootMode(agreed::BootCodeStoreMode)), st::Success);
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 2);
    EXPECT_EQ(rig.Dispatch(Command("BOTSTO", "", kCode)), st::Success) << rig.text;
    ASSERT_EQ(rig.sinks.calls.size(), 1u);
    EXPECT_EQ(rig.sinks.calls[0].operation, "BootCode");
    EXPECT_EQ(rig.sinks.calls[0].name, "BOTSTO");
    EXPECT_EQ(rig.sinks.calls[0].payload, kCode);
    // Delivery uses the handshake up, so more code needs both mode commands again.
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 0);
    // The mode commands are not answered; the code is not acknowledged without PRSPREQ.
    EXPECT_EQ(rig.link.Written(), "");
    EXPECT_EQ(rig.link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST(DispatcherBootCode, AnyCommandBetweenEndsTheHandshake)
{
    Rig rig;
    rig.Dispatch(BootMode(agreed::BootCodeMode));
    rig.Dispatch(BootMode(agreed::BootCodeStoreMode));
    // The trigger is valid and still reaches its own sink, as the last check shows; only the boot
    // handshake is lost.
    rig.Dispatch(Command("TRGEVT", "2T"));
    EXPECT_EQ(rig.Dispatch(Command("BOTSTO", "", kCode)), st::OutOfHandshake);
    EXPECT_TRUE(rig.sinks.calls.empty());
    EXPECT_EQ(rig.sinks.triggers, std::vector<int>{2});
}

TEST(DispatcherBootCode, AHeaderThatFailsEndsThePendingHandshake)
{
    Rig rig;
    rig.Dispatch(BootMode(agreed::BootCodeMode));
    // A count of 5 cannot hold a name.
    EXPECT_EQ(rig.Dispatch(std::string("\x16\xFE\x05\x00\x00\x00\r", 7)), st::HeaderNoName);
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 0);
    // The store mode counts only directly after the opening mode. From state 0 it changes nothing,
    // which also proves that the failed header really cleared the earlier step.
    rig.Dispatch(BootMode(agreed::BootCodeStoreMode));
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 0);
}

TEST(DispatcherBootCode, ModeCodesAreComparedExactly)
{
    struct Case {
        std::string first, second;
        int state;
    };
    std::string lower(agreed::BootCodeMode);
    // Moves a capital to its small letter, for example 'A' (65) to 'a' (97); it is right only for
    // capital letters.
    for (char& c : lower)
        c = static_cast<char>(c - 'A' + 'a');
    // An empty second code means that only one command is sent. The last two rows reach state 1
    // first and then fall back to 0, because repeating the opening code or sending a flash code
    // ends the handshake.
    const Case cases[] = {
        {lower, "", 0},
        {std::string(agreed::BootCodeMode) + "X", "", 0},
        {std::string(agreed::BootCodeMode), std::string(agreed::BootCodeRetrieveMode), 3},
        {std::string(agreed::BootCodeMode), std::string(agreed::BootCodeMode), 0},
        {std::string(agreed::BootCodeMode), std::string(agreed::FlashImageStoreMode), 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Dispatch(BootMode(c.first));
        if (!c.second.empty()) rig.Dispatch(BootMode(c.second));
        EXPECT_EQ(rig.dispatcher.BootCodeState(), c.state) << c.first << " " << c.second;
    }
}

TEST(DispatcherBootCode, CodeInTheRetrieveStateIsRefused)
{
    Rig rig;
    rig.Dispatch(BootMode(agreed::BootCodeMode));
    rig.Dispatch(BootMode(agreed::BootCodeRetrieveMode));
    // State 3 serves requests for code, not code itself, so BOTCOD is turned away before it
    // reaches the sink.
    EXPECT_EQ(rig.Dispatch(Command("BOTCOD", "", kCode)), st::OutOfHandshake);
    EXPECT_TRUE(rig.sinks.calls.empty());
}

TEST(DispatcherBootCode, ARequestIsAnsweredAfterSwitchingTheDeviceToStoreMode)
{
    Rig rig;
    rig.Dispatch(BootMode(agreed::BootCodeMode));
    rig.Dispatch(BootMode(agreed::BootCodeRetrieveMode));
    // Dropping earlier output lets the comparison below start at the first byte that the request
    // itself causes.
    rig.link.ClearWritten();
    EXPECT_EQ(rig.Dispatch(Command("BOTRET", Quoted("boot.bin", "FILE"))), st::Success) << rig.text;
    // Two mode commands, then the answer.
    const std::string written = rig.link.Written();
    // The dispatcher must send the same two frames that a host sends to enter store mode, byte for
    // byte, before the code goes out.
    const std::string modes = BootMode(agreed::BootCodeMode) + BootMode(agreed::BootCodeStoreMode);
    EXPECT_EQ(written.substr(0, modes.size()), modes);
    const std::string answer = written.substr(modes.size());
    EXPECT_EQ(answer.substr(7, 8), "BOTCOD2P");
    EXPECT_NE(answer.find(Quoted("boot.bin", "FILE")), std::string::npos);
    EXPECT_EQ(rig.dispatcher.BootCodeState(), 0);

    // Outside its state the request is refused and nothing is written.
    rig.link.ClearWritten();
    // The answer above returned the state to 0, so a second request needs a new handshake.
    EXPECT_EQ(rig.Dispatch(Command("BOTRET", "")), st::OutOfHandshake);
    EXPECT_EQ(rig.link.Written(), "");
}

TEST(DispatcherFlashImage, TheStateOutlastsOtherCommands)
{
    Rig rig;
    rig.Dispatch(FlashMode(agreed::FlashImageMode));
    rig.Dispatch(FlashMode(agreed::FlashImageStoreMode));
    // A status command between the mode and the image would end a boot handshake; here the state
    // must still be 2 afterwards.
    EXPECT_EQ(rig.Dispatch(Command("ACTSTA", "1ACTIVITY5PROCESSED9TOTAL")), st::Success);
    EXPECT_EQ(rig.dispatcher.FlashImageState(), 2);
    const std::string image(3000, '\x5A');
    EXPECT_EQ(rig.Dispatch(Command("FLSSTO", Quoted("FlashImage", "FILE"), image)), st::Success) << rig.text;
    // The activity status is recorded too, so the image is the second call.
    ASSERT_EQ(rig.sinks.calls.size(), 2u);
    EXPECT_EQ(rig.sinks.calls[0].operation, "ActivityStatus");
    EXPECT_EQ(rig.sinks.calls[1].operation, "FlashImage");
    EXPECT_EQ(rig.sinks.calls[1].payload, image);
    EXPECT_EQ(rig.dispatcher.FlashImageState(), 0);
}

TEST(DispatcherFlashImage, AnImageOutsideTheStoreStateIsRefused)
{
    Rig rig;
    // Tried first with no handshake at all and then, below, in the retrieve state; both are
    // refused with the same status.
    EXPECT_EQ(rig.Dispatch(Command("FLSSTO", "", "abc")), st::FlashOutOfState);
    rig.Dispatch(FlashMode(agreed::FlashImageMode));
    rig.Dispatch(FlashMode(agreed::FlashImageRetrieveMode));
    EXPECT_EQ(rig.Dispatch(Command("FLSSTO", "", "abc")), st::FlashOutOfState);
    EXPECT_TRUE(rig.sinks.calls.empty());
}

TEST(DispatcherFlashImage, AFailedReceiveIsAlwaysNakedAndTheDataTimeoutComesBack)
{
    Rig rig;
    // Set well apart from the ordinary 1000 ms data time-out, so the time spent waiting shows
    // which of the two was in force.
    rig.link.FlashDataReadTimeout = 7000;
    rig.Dispatch(FlashMode(agreed::FlashImageMode));
    rig.Dispatch(FlashMode(agreed::FlashImageStoreMode));
    std::string frame = Command("FLSSTO", "", std::string(100, 'x'));
    // Sixty of the hundred data bytes arrive, so the receiver has to wait for the other forty and
    // give up.
    frame.resize(frame.size() - 40);  // the rest never comes
    const uint64_t before = rig.link.NowMs();
    EXPECT_EQ(rig.Dispatch(frame), st::TransferFailed);
    // The command did not ask for a response, yet a NAK goes out; a failed trigger or decode
    // result writes nothing.
    EXPECT_EQ(rig.link.Written(), "\x15");
    // Every read waited by the flash time-out.
    const uint64_t waited = rig.link.NowMs() - before;
    EXPECT_GT(waited, 0u);
    // Any whole number of 7000 ms waits passes, such as 7000 or 14000, so the test does not fix
    // how many reads are tried.
    EXPECT_EQ(waited % 7000, 0u);
    // The flash time-out is only borrowed for the receive; if it stayed after a failure, later
    // commands would wait seven times as long.
    EXPECT_EQ(rig.link.DataReadTimeout, 1000u);
    EXPECT_EQ(rig.dispatcher.FlashImageState(), 0);
}

}  // namespace
