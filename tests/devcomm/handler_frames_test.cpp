// The command handler's frames, reply rules, time limits, queries, privileged
// commands and wake-up, on the virtual-clock link.
#include <gtest/gtest.h>

#include <algorithm>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/MenuFrames.h"
#include "devcomm/TagDispatcher.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/HandlerTestDevice.h"
#include "tests/devcomm/support/TestLink.h"

namespace {

const std::string ACK = "\x06";
const std::string NAK = "\x15";
const std::string ENQ = "\x05";
const std::string Menu = "\x16M\r";
const std::string Wake = "\x16"
                         "C\r";

struct Handler : ::testing::Test {
    TestLink link;
    HDEVICE_COMMAND_HANDLER handler{&link, &link};
    HSTRING reply{100, true};

    // The device answers the next frame with these bytes, afterMs later.
    void Answer(const std::string& bytes, unsigned afterMs = 0)
    {
        link.Peer = [bytes, afterMs, done = false](TestLink& l, const std::string&) mutable {
            if (!done) l.Feed(bytes, afterMs);
            done = true;
        };
    }

    void ExpectUnlocked()
    {
        EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_GT(link.DeepestLock, 0);
    }
};

TEST_F(Handler, NoPortTouchesNothing)
{
    link.PortAssigned = false;
    reply.Copy("kept");
    HSTRING value("kept", true, false);
    int kind = -1, type = -1;
    EXPECT_FALSE(handler.SendMenuCommand("MNUBEP1!", &reply));
    EXPECT_FALSE(handler.PostMenuCommand("MNUBEP1!"));
    EXPECT_FALSE(handler.SendNCommand("DEVICETYPE", "", &reply));
    EXPECT_FALSE(handler.PostNCommand("DEVICETYPE", ""));
    EXPECT_FALSE(handler.SendYCommand("TABRIN?.", &reply, -1));
    EXPECT_FALSE(handler.SendRaw("abc"));
    EXPECT_FALSE(handler.QueryMenuSetting("REV_QZ", &value, true, true));
    EXPECT_FALSE(handler.QueryYSetting("REV_QZ", &value, true, true));
    EXPECT_FALSE(handler.QueryDeviceType(&kind, &type));
    EXPECT_FALSE(handler.WakeupOnce());
    EXPECT_FALSE(handler.WakeupDevice());
    EXPECT_FALSE(handler.SendPrivilegedMenuCommand("CUSDEF.", &reply, true));
    EXPECT_EQ(link.Written(), "");
    EXPECT_EQ(Bytes(reply), "kept");
    EXPECT_EQ(Bytes(value), "kept");
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST(MenuFrames, TheAnswerIsFoundAmidOtherInput)
{
    constexpr size_t none = std::string_view::npos;
    struct Case {
        const char* command;
        std::string bytes;
        size_t at, end;
    };
    const Case cases[] = {
        {"mnubep1!", "mnubep1" + ACK + "!", 0, 9},
        {"mnubep1!", "H1\r\nMNUBEP1" + ACK + "!", 4, 13},  // the echo in the other case
        {"mnubep1!", "MNUBEP1" + ACK + "!H2\r\n", 0, 9},
        {"mnubep1!", "MNUBEP1" + ACK + "!H2", 0, 9},
        {"mnubep1!", "H1\r\nMNUBEP1" + ACK, 4, none},
        {"mnubep1!", "MNUBEP1.x" + ACK + "!", 0, 11},  // a terminator after no status byte ends nothing
        {"mnubep1!", "H" + ACK + "!\r\nmnubep1" + ACK + "!", 5, 14},
        {"mnubep1!", "H1\r\n", none, none},
        {"mnubep1!", "MNUBE", none, none},
        {"DDCPRV$!", "DDCPRV0!H3\r\n", 0, 8},    // '$' asks without a status byte
        {"MNU", "MNU" + ACK + "!", none, none},  // no name to echo
    };
    for (const Case& c : cases) {
        const menu_frame::AnswerSpan span = menu_frame::AnswerAmid(c.bytes, c.command, ".!&");
        EXPECT_EQ(span.at, c.at) << c.command << " in " << c.bytes;
        EXPECT_EQ(span.end, c.end) << c.command << " in " << c.bytes;
    }
}

struct RuleCase {
    const char* command;
    std::string reply;
    bool menu;  // complete under the menu rule
    bool y;     // complete under the Y rule
};

TEST_F(Handler, ReplyCompleteRules)
{
    const RuleCase cases[] = {
        {"MNUBEP1!", "MNUBEP1" + ACK + "!", true, true},
        {"232BAD?.", "232BAD5" + ACK + ".", true, true},
        {"232BAD9.", "232BAD9" + NAK + ".", true, true},
        {"XXXXXX?.", "XXXXXX?" + ENQ + ".", true, true},
        {"232BAD?.", "232BAD5.", false, false},
        {"DDCPRV$!", "DDCPRV0!", true, true},  // '$' asks without a status byte
        {"DDCPRV$.", "DDCPRV0.", true, true},
        {"$!", "0!", true, true},
        {"$", "0.", false, false},  // one character: no second-to-last
        {"IMGSNP.", "IMGSNP" + ACK + "&", true, false},
        {"IMGSNP.", "IMGSNP" + ACK + "@", true, false},
        {"IMGSNP.", ACK + ".", true, true},
        {"IMGSNP.", ".", false, false},
        {"IMGSNP.", "IMGSNP" + ACK + ";", false, false},
        {"IMGSNP.", "scan data\r\nIMGSNP" + ACK + ".", true, true},
    };
    for (const auto& c : cases) {
        for (bool y : {false, true}) {
            SCOPED_TRACE(std::string(c.command) + (y ? " Y " : " menu ") + c.reply);
            TestLink fresh;
            HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
            fresh.Peer = [&](TestLink& l, const std::string&) { l.Feed(c.reply); };
            HSTRING r(100, true);
            bool done = y ? h.SendYCommand(c.command, &r, -1) : h.SendMenuCommand(c.command, &r);
            EXPECT_EQ(done, y ? c.y : c.menu);
            EXPECT_EQ(Bytes(r), c.reply);  // kept whole, complete or not
            EXPECT_EQ(fresh.GetProcessReceivedDataLockSemaphore(), 0);
            if (!done) {
                EXPECT_GT(fresh.NowMs(), 5000u);
            }
        }
    }
}

TEST_F(Handler, MenuFrameAndWaitingNotices)
{
    Answer("MNUBEP1" + ACK + "!");
    EXPECT_TRUE(handler.SendMenuCommand("MNUBEP1!", &reply));
    EXPECT_EQ(link.Written(), Menu + "MNUBEP1!");
    ASSERT_EQ(link.Events.size(), 2u);
    EXPECT_EQ(link.Events[0], "Waiting");
    EXPECT_EQ(link.Events[1], "Done waiting");
    ExpectUnlocked();
}

// The limit is whole seconds of the link's clock: 5000 ms ends after more
// than 5 and at most 6 seconds.
TEST_F(Handler, TimeLimitIsMoreThanItsWholeSeconds)
{
    struct Case {
        int limitMs;
        unsigned arrivesMs;
        bool complete;
    } cases[] = {
        {5000, 5990, true}, {5000, 6010, false}, {1000, 1990, true}, {1000, 2010, false},
        {999, 990, true},   {999, 1010, false},  {0, 1010, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limitMs) + " ms, reply at " + std::to_string(c.arrivesMs));
        auto answer = [&](TestLink& l, const std::string&) { l.Feed("ABCDEF" + ACK + ".", c.arrivesMs); };
        TestLink menu;
        HDEVICE_COMMAND_HANDLER h(&menu, &menu);
        h.ReplyTimeLimitMs = c.limitMs;
        menu.Peer = answer;
        HSTRING r(100, true);
        EXPECT_EQ(h.SendMenuCommand("ABCDEF.", &r), c.complete);
        TestLink y;
        HDEVICE_COMMAND_HANDLER hy(&y, &y);
        y.Peer = answer;
        EXPECT_EQ(hy.SendYCommand("ABCDEF.", &r, c.limitMs), c.complete);
        if (!c.complete) {
            unsigned seconds = static_cast<unsigned>(c.limitMs / 1000);
            for (const TestLink* l : {&menu, &y}) {
                EXPECT_GT(l->NowMs(), seconds * 1000u);
                EXPECT_LE(l->NowMs(), (seconds + 1) * 1000u + 10u);
            }
        }
    }
}

// A poll returns with what has arrived, so the exchange ends with the reply's
// last piece, not at the end of the poll that brought it.
TEST_F(Handler, AnExchangeEndsOnceItsReplyIsIn)
{
    link.Peer = [](TestLink& l, const std::string&) {
        l.Feed("ABCDEF", 3);
        l.Feed("1" + ACK + ".", 25);
    };
    EXPECT_TRUE(handler.SendMenuCommand("ABCDEF.", &reply));
    EXPECT_EQ(Bytes(reply), "ABCDEF1" + ACK + ".");
    EXPECT_EQ(link.NowMs(), 25u);
    ExpectUnlocked();
}

TEST_F(Handler, YTimeLimitArgumentAndItsDefault)
{
    handler.ReplyTimeLimitMs = 3000;
    EXPECT_FALSE(handler.SendYCommand("TABRIN?.", &reply, -1));
    EXPECT_GT(link.NowMs(), 3000u);
    EXPECT_LE(link.NowMs(), 4010u);
    TestLink other;
    HDEVICE_COMMAND_HANDLER h(&other, &other);
    EXPECT_FALSE(h.SendYCommand("TABRIN?.", &reply, 1500));
    EXPECT_GT(other.NowMs(), 1000u);
    EXPECT_LE(other.NowMs(), 2010u);
}

TEST_F(Handler, EveryPollAsksMayContinueAndARefusalEndsTheWait)
{
    link.StopAfterPolls = 3;
    EXPECT_FALSE(handler.SendMenuCommand("232BAD?.", &reply));
    ASSERT_EQ(link.Polls.size(), 4u);
    for (const auto& p : link.Polls) {
        EXPECT_EQ(p.done, 0u);
        EXPECT_EQ(p.total, 0u);
        EXPECT_TRUE(p.pollOnly);
    }
    EXPECT_EQ(link.Reads, 4u);
    EXPECT_LT(link.NowMs(), 100u);
    EXPECT_EQ(link.Events.back(), "Done waiting");
    ExpectUnlocked();
}

TEST_F(Handler, AReplyThatKeepsComingIsCappedAndEndsTheExchange)
{
    handler.MaximumReplyLength = 64;
    Answer(std::string(500, 'x') + "ABCDEF" + ACK + ".");
    EXPECT_FALSE(handler.SendMenuCommand("ABCDEF.", &reply));
    EXPECT_EQ(reply.Length, 64u);
    EXPECT_LT(link.NowMs(), 1000u);
    ExpectUnlocked();
}

TEST_F(Handler, NonMenuFrameCompletesOnCr)
{
    Answer("APP,12\r");
    EXPECT_TRUE(handler.SendNCommand("DEVICETYPE", "", &reply));
    EXPECT_EQ(link.Written(), "\x16N,DEVICETYPE\r");
    EXPECT_EQ(Bytes(reply), "APP,12\r");
    EXPECT_LT(link.NowMs(), 100u);

    TestLink other;
    HDEVICE_COMMAND_HANDLER h(&other, &other);
    other.Feed("APP,12");
    EXPECT_FALSE(h.SendNCommand("DEVICETYPE", "", &reply));
    EXPECT_GT(other.NowMs(), 5000u);
}

TEST_F(Handler, PostsAndRawWriteWithoutReading)
{
    EXPECT_TRUE(handler.PostMenuCommand("IMGSNP1U1P;IMGSHP."));
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_EQ(link.DeepestLock, 0);  // a post leaves the lock alone
    EXPECT_TRUE(handler.PostNCommand("REBOOT", "7"));
    EXPECT_TRUE(handler.SendRaw("\\x16T\\x0D a\\\\b\\41"));
    ASSERT_EQ(link.Writes().size(), 3u);
    EXPECT_EQ(link.Writes()[0], Menu + "IMGSNP1U1P;IMGSHP.");
    EXPECT_EQ(link.Writes()[1], "\x16N7,REBOOT\r");
    EXPECT_EQ(link.Writes()[2], "\x16T\r a\\bA");
    EXPECT_EQ(link.Reads, 0u);
    EXPECT_TRUE(link.Events.empty());
    ExpectUnlocked();

    // A broken escape sends nothing rather than half a command.
    link.ClearWritten();
    EXPECT_FALSE(handler.SendRaw("abc\\xZ1"));
    EXPECT_EQ(link.Written(), "");
}

TEST_F(Handler, WritesThatFailReportFailure)
{
    link.FailWrites = true;
    EXPECT_FALSE(handler.PostMenuCommand("MNUBEP1!"));
    EXPECT_FALSE(handler.SendMenuCommand("MNUBEP1!", &reply));
    EXPECT_EQ(link.Reads, 0u);
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

// The address prefix needs a command, one not starting with ':', an address
// and the flag; the Y frame never carries it.
TEST_F(Handler, AddressPrefixConditions)
{
    HandlerTestDevice device;
    device.Settings = {{"MATCMD", "1"}, {"REV_QZ", "40101150"}};
    device.Replies["LSTSCN."] = "LSTSCNA1" + RS + "b2" + ACK + ".";
    device.Attach(link);
    ASSERT_TRUE(handler.IdentifyDevice());
    HSTRING address("B2", true, false);
    EXPECT_TRUE(handler.SetScannerAddress(&address, false));  // case ignored

    struct Case {
        const char* command;
        std::string written;
    } cases[] = {
        {"MNUBEP1!", Menu + ":B2:MNUBEP1!"},
        {":A1:MNUBEP1!", Menu + ":A1:MNUBEP1!"},
        {"", Menu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        link.ClearWritten();
        EXPECT_TRUE(handler.PostMenuCommand(c.command));
        EXPECT_EQ(link.Written(), c.written);
    }
    link.ClearWritten();
    handler.PostNCommand("DEVICETYPE", "");
    EXPECT_EQ(link.Written(), "\x16N,:B2:DEVICETYPE\r");
    link.ClearWritten();
    handler.SendYCommand("TABRIN?.", &reply, -1);
    EXPECT_EQ(link.Written(), "\x16Y\rTABRIN?.");

    // An address the device did not list, or none: no prefix.
    HSTRING other("C3", true, false);
    EXPECT_FALSE(handler.SetScannerAddress(&other, false));
    link.ClearWritten();
    handler.PostMenuCommand("MNUBEP1!");
    EXPECT_EQ(link.Written(), Menu + "MNUBEP1!");
    HSTRING none("", true, false);
    EXPECT_FALSE(handler.SetScannerAddress(&none, false));
}

TEST_F(Handler, QueryMenuSettingCommandsAndValues)
{
    struct Case {
        const char* tag;
        bool keep, addQuery;
        std::string sent;  // empty: nothing goes out
        std::string reply;
        bool ok;
        std::string value;
    } cases[] = {
        {"REV_QZ", true, true, "REV_QZ?.", "REV_QZ40101150" + ACK + ".", true, "40101150" + ACK},
        {"REV_QZ", false, true, "REV_QZ?.", "REV_QZ40101150" + ACK + ".", true, "40101150"},
        {"REV_QZ", false, false, "REV_QZ", "REV_QZ40101150" + ACK + ".", true, "40101150"},
        {"IMGMXX.", false, true, "IMGMXX?.", "IMGMXX640" + ACK + ".", true, "640"},
        {"IMGMXX.", false, false, "IMGMXX.", "IMGMXX640" + ACK + ".", true, "640"},
        {"trg_on!", false, true, "trg_on?!", "trg_on22" + ACK + "!", true, "22"},
        {"ABCDEF@", true, true, "ABCDEF?@", "ABCDEF1" + ACK + "@", true, "1" + ACK},
        {"ABCDEF&", false, true, "ABCDEF?&", "ABCDEF1" + ACK + "&", true, "1"},
        {"ABCDE", true, true, "", "", false, ""},
        {"ABCDEFGH", true, true, "", "", false, ""},
        {"ABCDEF;", true, true, "", "", false, ""},
        {"REV_QZ", true, true, "REV_QZ?.", ACK + ".", true, ACK},  // shorter than a tag: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        fresh.Peer = [&](TestLink& l, const std::string&) { l.Feed(c.reply); };
        HSTRING value(20, true);
        EXPECT_EQ(h.QueryMenuSetting(c.tag, &value, c.keep, c.addQuery), c.ok);
        EXPECT_EQ(fresh.Written(), c.sent.empty() ? "" : Menu + c.sent);
        EXPECT_EQ(Bytes(value), c.value);
        EXPECT_EQ(fresh.GetProcessReceivedDataLockSemaphore(), 0);
    }
}

TEST_F(Handler, QueryYSettingTakesOnlyItsTerminators)
{
    Answer("P_NAMEIT4600" + ACK + ".");
    HSTRING value(20, true);
    EXPECT_TRUE(handler.QueryYSetting("P_NAME", &value, false, true));
    EXPECT_EQ(link.Written(), "\x16Y\rP_NAME?.");
    EXPECT_EQ(Bytes(value), "IT4600");
    link.ClearWritten();
    EXPECT_FALSE(handler.QueryYSetting("ABCDEF@", &value, false, true));
    EXPECT_FALSE(handler.QueryYSetting("ABCDEF&", &value, false, true));
    EXPECT_EQ(link.Written(), "");
}

TEST_F(Handler, AFailedQueryLeavesTheRawReply)
{
    Answer("REV_QZ4010");
    HSTRING value(20, true);
    EXPECT_FALSE(handler.QueryMenuSetting("REV_QZ", &value, false, true));
    EXPECT_EQ(Bytes(value), "REV_QZ4010");
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Handler, QueryDeviceType)
{
    struct Case {
        std::string reply;
        bool ok;
        int kind, type;
    } cases[] = {
        {"APP,12\r", true, 0, 12},   {"BOOT,3\r", true, 1, 3},   {"APP,0\r", false, 0, 0},
        {"APP,12x\r", false, 0, 12}, {"APP,\r", false, 0, -1},   {"MAIN,12\r", false, -1, -1},
        {"APP, 7\r", true, 0, 7},    {"APP,-2\r", false, 0, -2}, {"\r", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        fresh.Peer = [&](TestLink& l, const std::string&) { l.Feed(c.reply); };
        int kind = -1, type = -1;
        EXPECT_EQ(h.QueryDeviceType(&kind, &type), c.ok);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(fresh.Written(), "\x16N,DEVICETYPE\r");
    }
}

struct Privileged : Handler {
    HandlerTestDevice device;
    void SetUp() override
    {
        device.Settings = {{"MATCMD", "1"}, {"CUSDEF", ""}};
        device.Attach(link);
        ASSERT_TRUE(handler.SupportsMatrixCommands(true));
        device.Frames.clear();
        link.ClearWritten();
        link.Events.clear();
        link.DeepestLock = 0;
    }
};

TEST_F(Privileged, OpensSendsAndRestores)
{
    device.Replies["DDCPRV$!"] = "DDCPRV0!";
    EXPECT_TRUE(handler.SendPrivilegedMenuCommand("CUSDEF.", &reply, true));
    EXPECT_EQ(device.Commands(), (std::vector<std::string>{"M:DDCPRV$!", "M:DDCPRV1!", "M:CUSDEF.@", "M:DDCPRV0!"}));
    EXPECT_EQ(Bytes(reply), "CUSDEF." + ACK + "@");
    ExpectUnlocked();

    device.Frames.clear();
    EXPECT_TRUE(handler.SendPrivilegedMenuCommand("CUSDEF@", &reply, true));
    EXPECT_EQ(device.Commands()[2], "M:CUSDEF@");  // no second '@'
}

TEST_F(Privileged, AFailedStepStillRestoresOrSendsNothing)
{
    device.Replies["DDCPRV$!"] = "DDCPRV0!";
    device.Silent = {"M:DDCPRV1!"};
    EXPECT_FALSE(handler.SendPrivilegedMenuCommand("CUSDEF.", &reply, true));
    EXPECT_EQ(device.Commands(), (std::vector<std::string>{"M:DDCPRV$!", "M:DDCPRV1!", "M:DDCPRV0!"}));

    device.Frames.clear();
    device.Silent = {"M:DDCPRV$!"};
    EXPECT_FALSE(handler.SendPrivilegedMenuCommand("CUSDEF.", &reply, true));
    EXPECT_EQ(device.Commands(), (std::vector<std::string>{"M:DDCPRV$!"}));
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Privileged, NeedsEnableAndMatrixCommands)
{
    EXPECT_FALSE(handler.SendPrivilegedMenuCommand("CUSDEF.", &reply, false));
    EXPECT_EQ(link.Written(), "");
    EXPECT_EQ(link.Events, (std::vector<std::string>{"Waiting", "Done waiting"}));

    TestLink plain;
    HDEVICE_COMMAND_HANDLER h(&plain, &plain);
    EXPECT_FALSE(h.SendPrivilegedMenuCommand("CUSDEF.", &reply, true));
    EXPECT_EQ(plain.Written(), "");
    EXPECT_EQ(plain.GetProcessReceivedDataLockSemaphore(), 0);
}

// The handler's dispatcher reads the rest of a tagged command from the
// handler's own link, under the same lock.
TEST_F(Handler, ItsDispatcherUsesItsLink)
{
    ASSERT_NE(handler.Dispatcher(), nullptr);
    link.Feed(Framed("ZZZZZZ").substr(2));
    char text[80] = "";
    handler.Dispatcher()->DispatchString(text, "\x16\xFE");
    EXPECT_EQ(link.PendingInput(), 0u);
    EXPECT_GT(link.DeepestLock, 0);
    EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST_F(Handler, WakeupReplyNeedsFourBytes)
{
    struct Case {
        std::string answer;
        bool awake;
    } cases[] = {
        {ACK + NAK + "\xCE\x02", true},
        {ACK + NAK + "\xCE", false},
        {NAK + ACK + "\xCE\x02", false},
        {ACK + ACK + "\xCE\x02", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.size());
        TestLink fresh;
        HDEVICE_COMMAND_HANDLER h(&fresh, &fresh);
        fresh.ActivityCode = 3;  // boot code loading: no identification after it
        fresh.Feed("stale");
        fresh.Peer = [&](TestLink& l, const std::string&) {
            l.Feed(c.answer);
            l.Feed("late", 1500);
        };
        EXPECT_EQ(h.WakeupOnce(), c.awake);
        EXPECT_EQ(fresh.Written(), Wake);  // the stale input was flushed first
        EXPECT_EQ(fresh.GetProcessReceivedDataLockSemaphore(), 0);
        // 300 ms per byte at most.
        EXPECT_LE(fresh.NowMs(), 1200u);
    }
}

TEST_F(Handler, WakeupDeviceTriesFiveTimesAndStopsOnRefusal)
{
    link.ActivityCode = 3;
    EXPECT_FALSE(handler.WakeupDevice());
    EXPECT_EQ(link.Writes().size(), 5u);
    EXPECT_EQ(link.Polls.size(), 5u);
    ExpectUnlocked();

    TestLink refusing;
    HDEVICE_COMMAND_HANDLER h(&refusing, &refusing);
    refusing.StopAfterPolls = 2;
    EXPECT_FALSE(h.WakeupDevice());
    EXPECT_EQ(refusing.Writes().size(), 2u);

    TestLink answering;
    HDEVICE_COMMAND_HANDLER h2(&answering, &answering);
    answering.ActivityCode = 3;
    int writes = 0;
    answering.Peer = [&](TestLink& l, const std::string&) {
        if (++writes == 3) l.Feed(ACK + NAK + "\xCE\x02");
    };
    EXPECT_TRUE(h2.WakeupDevice());
    EXPECT_EQ(answering.Writes().size(), 3u);
}

TEST_F(Handler, AWakeUpOutsideAnIdentificationIdentifies)
{
    HandlerTestDevice device;
    device.Attach(link);
    EXPECT_TRUE(handler.WakeupOnce());
    ASSERT_GT(device.Frames.size(), 2u);
    EXPECT_EQ(device.Frames[0], "C");
    EXPECT_EQ(device.Frames[1], "C");  // the identification's own wake-up
    EXPECT_EQ(device.Frames[2], "M:MNUBEP0!");
    EXPECT_EQ(std::count(link.Events.begin(), link.Events.end(), "Detected"), 1);
    ExpectUnlocked();

    device.Frames.clear();
    link.ActivityCode = 3;
    EXPECT_TRUE(handler.WakeupOnce());
    EXPECT_EQ(device.Frames, (std::vector<std::string>{"C"}));
}

TEST_F(Handler, WakeOnEveryCommandWakesBeforeEveryFrame)
{
    HandlerTestDevice device;
    device.Settings = {{"MATCMD", "1"}, {"IMGSHP", "1"}};
    device.Attach(link);
    handler.WakeupOnEveryCommand = true;
    EXPECT_TRUE(handler.SendMenuCommand("232BAD?.", &reply));
    // The wake-up identified the device, every frame of it woken too, and
    // then the command went out.
    ASSERT_GE(device.Frames.size(), 4u);
    EXPECT_EQ(device.Frames.back(), "M:232BAD?.");
    EXPECT_EQ(device.Frames[device.Frames.size() - 2], "M:MNUBEP1!");
    for (size_t i = 0; i + 1 < device.Frames.size(); ++i)
        if (device.Frames[i] != "C") {
            SCOPED_TRACE(device.Frames[i]);
            ASSERT_GT(i, 0u);
            EXPECT_EQ(device.Frames[i - 1], "C");
        }
    EXPECT_EQ(std::count(link.Events.begin(), link.Events.end(), "Detected"), 1);
    ExpectUnlocked();
}

}  // namespace
