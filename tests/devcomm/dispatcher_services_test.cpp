// The host's own tagged commands: what each puts on the wire, its activity,
// and the refusals that send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devcomm/TagTransfer.h"
#include "strings/Compression.h"
#include "strings/Crc16.h"
#include "tests/devcomm/DispatcherSinks.h"
#include "tests/devcomm/HModemPeers.h"

using namespace dispatchtest;
namespace agreed = wire::agreed;
namespace st = wire::status;

namespace {

// One link and dispatcher per case, so Written() holds only that case's bytes. The link must stay
// declared before the dispatcher, which takes its address while being constructed and is destroyed
// first. Only the first two constructor arguments are given, both the same link; the other sinks
// are null.
struct ServiceRig {
    TestLink link;
    HTAG_COMMAND_DISPATCHER dispatcher{&link,   &link,   nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr};
    char text[128] = {};
};

// Builds the bytes expected for one mode switch: the code travels as the password item of a
// command with the given tag. The tests join two of these to check the pair and its order.
std::string ModeCommand(const std::string& name, std::string_view code) { return Command(name, Password(code)); }

// Records ActivityCode at every PrepareDownloadStatus.
struct ActivityLink : TestLink {
    using TestLink::PrepareDownloadStatus;
    std::vector<int> opened;
    // Reads ActivityCode before the base method runs, so the record shows what the dispatcher had
    // set by the time it asked for the display. The using-declaration keeps any other overloads of
    // this name from being hidden by the override.
    void PrepareDownloadStatus(HWSTRING* title) override
    {
        opened.push_back(ActivityCode);
        TestLink::PrepareDownloadStatus(title);
    }
};

TEST(DispatcherServices, SendImageSendsTheWholeWindow)
{
    ActivityLink link;
    HTAG_COMMAND_DISPATCHER dispatcher(&link, &link, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    // One byte for each pixel, 640 * 480 = 307200 in all, to agree with the width and height
    // passed below.
    HSTRING pixels = Text(std::string(640 * 480, '\x80'));
    char text[128];
    ASSERT_TRUE(dispatcher.SendImage("IMGSHP", &pixels, 640, 480, text, 2, 5)) << text;
    const std::string written = link.Written();
    // Seven bytes precede the tag in the frame. The six letters are followed by the protocol, so
    // argument 2 appears as "2P".
    EXPECT_EQ(written.substr(7, 8), "IMGSHP2P");
    HTAG_IMAGE_SHIP back("IMGSHP", nullptr, nullptr, nullptr);
    HSTRING data = Text(written);
    // Parsing the written frame with the receiving command class checks the fields by value,
    // without spelling out the whole frame.
    ASSERT_TRUE(wire::status::IsAccepted(back.ParseCommand(&data, true)));
    EXPECT_EQ(back.L, 0);
    EXPECT_EQ(back.T, 0);
    // The edges are inclusive: a width of 640 starting at 0 ends at 639, and a height of 480 ends
    // at 479.
    EXPECT_EQ(back.R, 639);
    EXPECT_EQ(back.B, 479);
    EXPECT_EQ(back.F, 5);
    EXPECT_EQ(back.Pixels.Length, 640u * 480u);
    // Exactly one display was opened, under the image activity. After the call both the activity
    // and the input lock are back at 0.
    EXPECT_EQ(link.opened, std::vector<int>{activity::ImageSending});
    EXPECT_EQ(link.ActivityCode, 0);
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST(DispatcherServices, ModeSwitchesSendTwoCommands)
{
    struct Case {
        bool boot, retrieve;
        std::string name;
        std::string_view first, second;
    };
    // The boot flag picks the tag and the first code, and the retrieve flag picks the second code,
    // so the four rows cover each combination.
    const Case cases[] = {
        {true, true, "BOTMOD", agreed::BootCodeMode, agreed::BootCodeRetrieveMode},
        {true, false, "BOTMOD", agreed::BootCodeMode, agreed::BootCodeStoreMode},
        {false, true, "FLSMOD", agreed::FlashImageMode, agreed::FlashImageRetrieveMode},
        {false, false, "FLSMOD", agreed::FlashImageMode, agreed::FlashImageStoreMode},
    };
    for (const Case& c : cases) {
        ServiceRig rig;
        const bool ok = c.boot ? rig.dispatcher.SetBootCodeMode(rig.text, c.retrieve)
                               : rig.dispatcher.SetFlashImageMode(rig.text, c.retrieve);
        EXPECT_TRUE(ok);
        EXPECT_EQ(rig.link.Written(), ModeCommand(c.name, c.first) + ModeCommand(c.name, c.second));
        // No progress display for a mode switch.
        EXPECT_TRUE(std::find(rig.link.Events.begin(), rig.link.Events.end(), "Prepare:") == rig.link.Events.end());
    }

    // The second is not sent when the first could not be.
    ServiceRig rig;
    rig.link.FailWrites = true;
    EXPECT_FALSE(rig.dispatcher.SetBootCodeMode(rig.text, false));
    // The failed attempt is itself recorded, so 1 means the dispatcher stopped there; 2 would mean
    // it had gone on to the store mode.
    EXPECT_EQ(rig.link.Writes().size(), 1u);
}

TEST(DispatcherServices, AFlashImageGoesAfterTheModeSwitchWithTheCrcOfItsBytes)
{
    ServiceRig rig;
    hmwire::ScriptedReceiver receiver;
    receiver.Attach(rig.link);
    const std::string image = hmwire::Sample(5000);
    HSTRING bytes = Text(image);
    // The device is ready for the block transfer after the two mode commands.
    rig.link.Feed(hmwire::START, 5);
    ASSERT_TRUE(rig.dispatcher.WriteFlashImage(&bytes, rig.text, 4, 0x8000, true, false, 0, "FLSSTO",
                                               agreed::FlashImageGuard, false, false, false, false, false))
        << rig.text;
    const std::string modes =
        ModeCommand("FLSMOD", agreed::FlashImageMode) + ModeCommand("FLSMOD", agreed::FlashImageStoreMode);
    // Only the front is compared, because the block transfer's own bytes follow the two mode
    // commands on the same link.
    EXPECT_EQ(rig.link.Written().substr(0, modes.size()), modes);

    // The block transfer carries items, GS and the image.
    HTAG_CODE_IMAGE sent("FLSSTO", nullptr, nullptr, nullptr);
    // The payload begins directly with the items, unlike the framed command in the image test,
    // hence false for the second argument here.
    HSTRING body = Text(receiver.Payload());
    ASSERT_TRUE(wire::status::IsAccepted(sent.ParseCommand(&body, false)));
    EXPECT_EQ(Bytes(sent.FILE), "FlashImage");
    EXPECT_EQ(sent.STARTADDRESS, 0x8000);
    EXPECT_EQ(sent.REBOOT, 1);
    // The CRC covers the 5000 image bytes alone, not the items in front or the padding behind.
    EXPECT_EQ(sent.CRC, static_cast<int>(hmwire::Crc(image)));
    // The last block is padded, so the received data can be longer than the image and is cut to
    // its size before comparing.
    EXPECT_EQ(Bytes(sent.Data).substr(0, image.size()), image);
}

TEST(DispatcherServices, FlashImageRefusals)
{
    HSTRING image = Text("abc");
    {
        // A wrong guard: nothing sent, the text untouched.
        ServiceRig rig;
        // The rig's text starts empty, so a marker is needed to tell a buffer left alone from one
        // that was cleared.
        std::strcpy(rig.text, "untouched");
        EXPECT_FALSE(rig.dispatcher.ReadFlashImage(rig.text, 4, ~0u, ~0u, false, true, 0, "FLSRET",
                                                   agreed::FlashImageGuard + 1));
        EXPECT_FALSE(rig.dispatcher.WriteFlashImage(&image, rig.text, 4, 0, false, false, 0, "FLSSTO", 0, false, false,
                                                    false, false, false));
        EXPECT_EQ(rig.link.Written(), "");
        EXPECT_STREQ(rig.text, "untouched");
    }
    {
        // An illegal protocol: the device has been switched already.
        ServiceRig rig;
        // The guard is right and only protocol 7 is illegal. That check comes after the mode
        // switch, so a refusal here leaves two commands on the wire, unlike a wrong guard.
        EXPECT_FALSE(rig.dispatcher.WriteFlashImage(&image, rig.text, 7, 0, false, false, 0, "FLSSTO",
                                                    agreed::FlashImageGuard, false, false, false, false, false));
        EXPECT_STREQ(rig.text, "WriteFlashImage failed - Illegal file parameters");
        EXPECT_EQ(rig.link.Written(),
                  ModeCommand("FLSMOD", agreed::FlashImageMode) + ModeCommand("FLSMOD", agreed::FlashImageStoreMode));
    }
    {
        ServiceRig rig;
        // The seventh argument is 9 here, where the accepted request in the next test passes 0.
        // Only the text is checked, not what was sent.
        EXPECT_FALSE(
            rig.dispatcher.ReadFlashImage(rig.text, 4, ~0u, ~0u, false, true, 9, "FLSRET", agreed::FlashImageGuard));
        EXPECT_STREQ(rig.text, "ReadFlashImage failed - Illegal file parameters");
    }
}

TEST(DispatcherServices, AFlashImageRequestAsksInTheRetrieveMode)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.dispatcher.ReadFlashImage(rig.text, 2, ~0u, ~0u, false, true, 0, "FLSRET", agreed::FlashImageGuard))
        << rig.text;
    const std::string modes =
        ModeCommand("FLSMOD", agreed::FlashImageMode) + ModeCommand("FLSMOD", agreed::FlashImageRetrieveMode);
    const std::string written = rig.link.Written();
    EXPECT_EQ(written.substr(0, modes.size()), modes);
    // Cutting off the mode commands makes offset 7 count from the start of the request's own
    // frame.
    const std::string request = written.substr(modes.size());
    EXPECT_EQ(request.substr(7, 8), "FLSRET2P");
    // Address and size were passed as ~0u and go out as signed decimals: 0xFFFFFFFF becomes -1.
    EXPECT_NE(request.find("-1STARTADDRESS-1SIZE1BOOTMODEFLASHIMAGE"), std::string::npos);
}

TEST(DispatcherServices, AScriptIsStoredByBlockTransferWithDeflate)
{
    ServiceRig rig;
    hmwire::ScriptedReceiver receiver;
    receiver.Attach(rig.link);
    rig.link.Feed(hmwire::START, 5);
    const std::string program = hmwire::Sample(3000, 11);
    HSTRING image = Text(program);
    ASSERT_TRUE(rig.dispatcher.SendMainScript("DEMO", 3, &image, rig.text, 5, 1)) << rig.text;
    EXPECT_NE(receiver.writes[0].find("KSLSMS5P"), std::string::npos);

    HSTRING restored = Text(receiver.Payload());
    const std::string items = Quoted("DEMO", "FILE") + "3WG1DEF" + GS;
    // Items and program are compressed together, so the whole payload is inflated at once. The
    // last argument is their joint length before compression.
    ASSERT_TRUE(DecompressString(&restored, 6, false, static_cast<int>(items.size() + program.size())));
    EXPECT_EQ(Bytes(restored).substr(0, items.size() + program.size()), items + program);
}

TEST(DispatcherServices, AnAcknowledgementWithAnIllegalProtocolGoesAsProtocol2)
{
    ActivityLink link;
    HTAG_COMMAND_DISPATCHER dispatcher(&link, &link, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    char text[128];
    // Protocol 9 does not refuse the call, as an illegal one does for a flash image. The frame
    // still goes out, with true as 1RSPREQ and 12 as the sequence number.
    EXPECT_TRUE(dispatcher.AcknowledgeDecodeResult(text, 9, true, 0, 12));
    EXPECT_EQ(link.Written(), Command("DECACK", "1RSPREQ0WCHAR0INDREQ12SEQNUM"));
    EXPECT_EQ(link.opened, std::vector<int>{activity::DecodeAcknowledgeSend});
}

}  // namespace
