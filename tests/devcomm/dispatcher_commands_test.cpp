// The dispatch table: requests and their answers, the fixed-layout decode
// result, triggers, unknown names, and a sink that talks to the device from
// inside its callback.
#include <gtest/gtest.h>

#include "devcomm/HModem.h"
#include "tests/devcomm/DispatcherSinks.h"

using namespace dispatchtest;
namespace st = wire::status;

namespace {

// The command the host wrote, parsed back by its class.
template <class C>
int ParseWritten(const std::string& written, C* command)
{
    // The caller picks the class that reads the answer, so a test must assert the returned status
    // before it trusts any field of the command.
    HSTRING data = Text(written);
    return command->ParseCommand(&data, true);
}

// The round trip shows that an untouched object goes back whole: the APPRET request is parsed,
// handed to the sink, and written out again as APPCOD with the same fields and data.
TEST(DispatcherRequests, ARequestIsAnsweredWithTheObjectAsTheSinkLeftIt)
{
    Rig rig;
    const std::string code = "application bytes\x1D\x00 with a GS";
    // Each value stands before its name, so this tail reads as CMP 1, STARTADDRESS 4096 and REBOOT
    // 1, the numbers checked below.
    const std::string frame = Command("APPRET", Quoted("app.bin", "FILE") + "1CMP4096STARTADDRESS1REBOOT", code);
    EXPECT_EQ(rig.Dispatch(frame), st::Success) << rig.text;

    HTAG_CODE_IMAGE reply("APPCOD", nullptr, nullptr, nullptr);
    ASSERT_EQ(ParseWritten(rig.link.Written(), &reply), st::Success);
    // A written frame opens with seven bytes, namely SYN, FE, a four-byte count and a CR, so the
    // six-letter name starts at offset 7.
    EXPECT_EQ(rig.link.Written().substr(7, 6), "APPCOD");
    EXPECT_EQ(Bytes(reply.FILE), "app.bin");
    EXPECT_EQ(reply.CMP, 1);
    EXPECT_EQ(reply.STARTADDRESS, 4096);
    EXPECT_EQ(reply.REBOOT, 1);
    EXPECT_EQ(Bytes(reply.Data), code);
    // The activity of a code request was shown and put back.
    EXPECT_EQ(rig.link.ActivityCode, 0);
    // Front and back pin the order: the activity is announced before anything else happens on the
    // link, and closing it is the last event.
    EXPECT_EQ(rig.link.Events.front(), "Prepare:");
    EXPECT_EQ(rig.link.Events.back(), "Close");
}

TEST(DispatcherRequests, WithoutASinkARequestIsAcknowledgedButNotAnswered)
{
    Rig rig;  // no script sink
    // PRSPREQ set to 1 is what asks for the single ACK byte expected next; with no sink, no script
    // follows it.
    EXPECT_EQ(rig.Dispatch(Command("KSLRMS", Quoted("MAIN", "FILE") + "1PRSPREQ")), st::Success);
    EXPECT_EQ(rig.link.Written(), "\x06");

    rig.link.ClearWritten();
    std::string cut = Command("KSLRMS", "1PRSPREQ", "script");
    // Cut after the frame is built, so the header still describes the whole command while the last
    // three bytes of "script" never arrive.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(rig.Dispatch(cut), st::RequestFailed);
}

TEST(DispatcherRequests, SystemAndMenuRequests)
{
    {
        Rig rig;
        EXPECT_EQ(rig.Dispatch(Command("GETSYS", "")), st::Success);
        // Eight characters from offset 7 cover the six-letter name and the first parameter, 2P.
        EXPECT_EQ(rig.link.Written().substr(7, 8), "SYSINF2P");
        ASSERT_EQ(rig.sinks.calls.size(), 1u);
        EXPECT_EQ(rig.sinks.calls[0].operation, "SystemInfoRequested");
    }
    {
        // A sink that refuses gets no answer out.
        Rig rig;
        // The sink's own status, 9, does not come back from the dispatch; the caller sees
        // RequestFailed instead.
        rig.sinks.setStatus = 9;
        EXPECT_EQ(rig.Dispatch(Command("GETSYS", "")), st::RequestFailed);
        EXPECT_EQ(rig.link.Written(), "");
    }
    {
        // A menu command is answered only when it asks for it.
        Rig rig;
        // Overrides nothing, so the base class's handling leaves the command as it came and the
        // answer can repeat its text.
        struct Menu final : HREADER_MESSAGE_SINK {
        } menu;
        // Built by hand so that the menu sink is the only sink present; the link is passed twice,
        // and the unused sink places are null.
        HTAG_COMMAND_DISPATCHER dispatcher(&rig.link, &rig.link, nullptr, nullptr, &menu, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
        char text[100];
        // DispatchString is given the first two bytes, SYN and FE, as already read, so only what
        // follows them is fed to the link. Feeding them as well would put them where the count
        // belongs.
        rig.link.Feed(Command("MNUCMD", "", "232200.").substr(2));
        EXPECT_EQ(dispatcher.DispatchString(text, "\x16\xFE"), st::Success);
        EXPECT_EQ(rig.link.Written(), "");
        rig.link.Feed(Command("MNUCMD", "1CMDRSPREQ", "232200.").substr(2));
        EXPECT_EQ(dispatcher.DispatchString(text, "\x16\xFE"), st::Success);
        const std::string answer = rig.link.Written();
        EXPECT_EQ(answer.substr(7, 8), "MNURSP2P");
        // "232200." is seven characters long, so this compares the very end of the answer with the
        // menu text that was sent.
        EXPECT_EQ(answer.substr(answer.size() - 7), "232200.");
    }
}

TEST(DispatcherImages, NamesAreMatchedWithoutCaseAndCarryTheirFlags)
{
    const std::string window = "0L0T1R0B0F";
    struct Case {
        std::string name;
        int status;
    };
    // The last letter of the name adds a flag to the plain result of 1: IMGSHV gives 512 + 1 = 513
    // and IMGSHX gives 1024 + 1 = 1025.
    const Case cases[] = {{"IMGSHP", 1}, {"imgshp", 1}, {"IMGSHV", 513}, {"IMGSHX", 1025}};
    for (const Case& c : cases) {
        Rig rig;
        EXPECT_EQ(rig.Dispatch(Command(c.name, window, std::string("\x10\x20", 2))), c.status)
            << c.name << ": " << rig.text;
        // Fatal on purpose: the lines below index the first call, which must exist.
        ASSERT_EQ(rig.sinks.calls.size(), 1u) << c.name;
        EXPECT_EQ(rig.sinks.calls[0].status, c.status);
        // Whatever variant or case was sent, the sink sees the one name IMGSHP; the variant shows
        // only in the status.
        EXPECT_EQ(rig.sinks.calls[0].name, "IMGSHP");
        EXPECT_TRUE(std::find(rig.link.Events.begin(), rig.link.Events.end(), "Prepare:") != rig.link.Events.end());
    }
}

TEST(DispatcherDecodeResult, TheFixedLayoutIsCheckedAgainstWhatArrived)
{
    {
        Rig rig;
        // The length 13 is given because the text holds zero bytes: six for the name, four zeros
        // and "Q]Q". That puts GS at offset 7 counted from the end of the name.
        EXPECT_EQ(rig.Dispatch(Framed(std::string("MSGGET\0\0\0\0Q]Q", 13) + GS + "0123456789")), st::Success);
        ASSERT_EQ(rig.sinks.calls.size(), 1u);
        EXPECT_EQ(rig.sinks.calls[0].name, "MSGGET/Q/]Q");
        EXPECT_EQ(rig.sinks.calls[0].payload, "0123456789");
    }
    struct Case {
        std::string what, frame;
    };
    std::string cut = Framed(std::string("MSGGET\0\0\0\0Q]Q", 13) + GS + "0123456789");
    // Six of the ten data bytes remain, "012345", while the header was made for all ten.
    cut.resize(cut.size() - 4);
    const Case bad[] = {
        {"no GS at offset 7", Framed(std::string("MSGGET\0\0\0\0Q]QX", 14) + "data")},
        {"shorter than the layout", Framed("MSGGETabc")},
        {"data cut short", cut},
    };
    for (const Case& c : bad) {
        // A fresh rig for each case keeps calls and written bytes from one bad frame out of the
        // checks on the next.
        Rig rig;
        EXPECT_EQ(rig.Dispatch(c.frame), st::TransferFailed) << c.what;
        EXPECT_TRUE(rig.sinks.calls.empty()) << c.what;
        EXPECT_EQ(rig.link.Written(), "") << c.what;
    }
}

TEST(DispatcherDecodeResult, TheSinkAcknowledgesFromInsideItsCallback)
{
    Rig rig;
    // Both start at values that fail the checks below, so a callback that never runs cannot pass
    // unnoticed.
    int depthInside = 0;
    bool sent = false;
    rig.sinks.onDecodeResult = [&](int*, HTAG_DECODE_RESULT* result) {
        depthInside = rig.link.GetProcessReceivedDataLockSemaphore();
        if (result->HOSTACK) {
            char text[100];
            // Called while the outer dispatch is still running, so the link must accept a nested
            // send on top of the lock already held.
            sent = rig.dispatcher.AcknowledgeDecodeResult(text, result->P, false, 1, 0);
        }
    };
    EXPECT_EQ(rig.Dispatch(Command("DECRES", Quoted("d", "CID") + "1HOSTACK7SEQNUM", "data")), st::Success);
    EXPECT_TRUE(sent);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(rig.link.DeepestLock, 3);  // the dispatch, the service, its transmitter
    // Back to zero means that each nested level released what it took; a leftover count would show
    // here.
    EXPECT_EQ(rig.link.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_EQ(rig.link.ActivityCode, 0);

    HTAG_DECODE_RESULT ack("DECACK", nullptr, nullptr, nullptr);
    ASSERT_EQ(ParseWritten(rig.link.Written(), &ack), st::Success);
    EXPECT_EQ(rig.link.Written().substr(7, 8), "DECACK2P");
    EXPECT_EQ(ack.RSPREQ, 0);
    EXPECT_EQ(ack.INDREQ, 1);
    // The command carried 7SEQNUM, but the acknowledgement has 0: the number is not taken over
    // from the command.
    EXPECT_EQ(ack.SEQNUM, 0);
}

TEST(DispatcherTrigger, TheEventSinkHearsEveryTrigger)
{
    Rig rig;
    EXPECT_EQ(rig.Dispatch(Command("TRGEVT", "3T")), st::Success);
    // Received without its data: the default state, and the failure.
    std::string cut = Command("TRGEVT", "2T");
    // Losing the last three bytes makes the receive fail, so the 2 is not used and the sink hears
    // 1 instead.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(rig.Dispatch(cut), st::TransferFailed);
    EXPECT_EQ(rig.sinks.triggers, (std::vector<int>{3, 1}));
    EXPECT_EQ(rig.link.Written(), "");
    // Unlike image and code commands, a trigger shows no activity on the link, even when its
    // receive fails.
    EXPECT_TRUE(std::find(rig.link.Events.begin(), rig.link.Events.end(), "Prepare:") == rig.link.Events.end());
}

TEST(DispatcherUnrecognised, AnUnknownNameIsReportedWithItsRawBytes)
{
    Rig rig;
    const std::string frame = Command("ABCDEF", "5X", "payload");
    EXPECT_EQ(rig.Dispatch(frame), st::Unrecognised);
    EXPECT_STREQ(rig.text, "Unrecognized <SYN>FE command");
    ASSERT_EQ(rig.sinks.calls.size(), 1u);
    EXPECT_EQ(rig.sinks.calls[0].name, "ABCDEF");
    // The raw bytes include the seven-byte header, not just the name and what follows it.
    EXPECT_EQ(rig.sinks.unrecognisedRaw, frame);
    EXPECT_EQ(rig.link.Written(), "");

    // Without an announcement it is read as protocol 2, and the raw bytes
    // are still the command as it came, also when the caller held all of it.
    Rig whole;
    const std::string bare = Command("ABCDEF", "5X", "p", -1);
    // The whole command is handed over as the caller's bytes and nothing is fed to the link, so
    // the raw copy can come only from this buffer.
    whole.dispatcher.Dispatch(whole.text, {reinterpret_cast<const unsigned char*>(bare.data()), bare.size()});
    EXPECT_EQ(whole.sinks.unrecognisedRaw, bare);
}

TEST(DispatcherUnrecognised, CalibrationRecordsReachTheDataSink)
{
    Rig rig;
    // The 4 counts the record's bytes: 1E, 20, z and z. The record itself begins with 1E, the same
    // byte that fills the tail, so its end has to come from the count and not from a search for
    // 1E.
    const std::string table = "CALDATA 4 \x1E\x20zz" + std::string(7, '\x1E');
    EXPECT_EQ(rig.Dispatch(Command("VRFCAL", "", table, -1)), st::Success) << rig.text;
    ASSERT_EQ(rig.sinks.calls.size(), 1u);
    EXPECT_EQ(rig.sinks.calls[0].operation, "Calibration");
    EXPECT_EQ(rig.sinks.calls[0].payload, "\x1E\x20zz");
    EXPECT_EQ(rig.link.ActivityCode, 0);
}

}  // namespace
