// The application and boot-code downloads on the virtual-clock link: the
// device dialogue in its order, every refusal with its exact text, the block
// transfer behind its lead-in, the storage wait with its acknowledgements,
// activity reports and time limits, and what is put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/FirmwareDownload.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/FirmwareImages.h"
#include "tests/devcomm/HModemPeers.h"
#include "tests/devcomm/HandlerTestDevice.h"
#include "tests/devcomm/support/TestLink.h"

namespace {

using Frames = std::vector<std::string>;

const std::string ACK = "\x06";
const std::string NAK = "\x15";

// A matrix imager for the downloads: HandlerTestDevice answers the command
// frames, and a lead-in switches it to receiving the image by block transfer.
// What it does once the transfer has ended comes from afterTransfer.
struct FirmwareDevice {
    HandlerTestDevice commands;
    hmwire::ScriptedReceiver receiver;
    bool receiving = false;
    bool startsReceiving = true;  // answers a lead-in with 'C'
    // Fed once the end of the transfer is acknowledged: (bytes, ms later).
    std::vector<std::pair<std::string, unsigned>> afterTransfer{{ACK, 1500}};
    int activityAtLeadIn = -1;
    int lockAtLeadIn = -1;

    explicit FirmwareDevice(TestLink& link)
    {
        commands.DeviceType = "APP,12";
        commands.Settings = {{"MSZAPP", "1572864"}, {"MSZBOT", "65536"}, {"APPMSK", "11"}};
        commands.Replies = {{"232WRD$!", "232WRD0!"}, {"ASYSTA$!", "ASYSTA0!"}};
        link.Peer = [this](TestLink& l, const std::string& w) { Hear(l, w); };
    }

    void Hear(TestLink& link, const std::string& w)
    {
        if (!receiving && w.size() > 3 && w.rfind("\x16N,NEW", 0) == 0 && w.back() == '\r') {
            commands.Frames.push_back("lead:" + w.substr(3, w.size() - 4));
            activityAtLeadIn = link.ActivityCode;
            lockAtLeadIn = link.GetProcessReceivedDataLockSemaphore();
            if (startsReceiving) {
                receiving = true;
                link.Feed(hmwire::START, 5);
            }
            return;
        }
        if (receiving) {
            receiver.Hear(link, w);
            if (w == hmwire::EOT && receiver.eotAnswers.empty()) {
                receiving = false;
                for (const auto& [bytes, afterMs] : afterTransfer)
                    link.Feed(bytes, afterMs);
            }
            return;
        }
        commands.Heard(link, w);
    }

    // The dialogue without the identification that the wake-up before the
    // transfer runs (from "C" up to the lead-in).
    Frames Dialogue() const
    {
        Frames out;
        bool identifying = false;
        for (const std::string& f : commands.Frames) {
            if (f == "C")
                identifying = true;
            else if (f.rfind("lead:", 0) == 0)
                identifying = false;
            if (!identifying) out.push_back(f);
        }
        return out;
    }
    bool Heard(const std::string& frame) const
    {
        return std::count(commands.Frames.begin(), commands.Frames.end(), frame) > 0;
    }
};

// An activity report as the device sends it during storing.
std::string ActivityReport(int processed)
{
    return Framed("ACTSTA2P1ACTIVITY" + std::to_string(processed) + "PROCESSED10TOTAL\"Storing\"RFSCAN" + GS);
}

// One download of a table case on a link and device of its own:
// deviceType null leaves the type query unanswered, and the device's setting
// tag holds value, or is unknown to it when value is null.
struct CaseDownload {
    TestLink link;
    HDEVICE_COMMAND_HANDLER handler{&link, &link};
    FirmwareDevice device{link};
    char text[120] = "";
    int status = -1;

    CaseDownload(const char* deviceType, const char* tag, const char* value)
    {
        if (deviceType)
            device.commands.DeviceType = deviceType;
        else
            device.commands.Silent.insert("N:,DEVICETYPE");
        device.commands.Settings.erase(tag);
        if (value) device.commands.Settings[tag] = value;
    }
    // A refused download leaves the input lock and the activity as they were.
    void ExpectNothingHeld() const
    {
        EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_EQ(link.ActivityCode, activity::None);
    }
};

struct Download : ::testing::Test {
    TestLink link;
    HDEVICE_COMMAND_HANDLER handler{&link, &link};
    FirmwareDevice device{link};
    char message[200] = "untouched";
    int status = -1;

    std::string Message() const { return message; }

    bool Application(const std::string& image, bool waitForStorage = true, bool toFlash = true,
                     bool ignoreApplicationType = false, bool ignoreDeviceType = false, bool delayedReset = false,
                     int method = 0)
    {
        return handler.DownloadApplication(fwimage::Data(image), fwimage::Size(image), message, method, waitForStorage,
                                           toFlash, ignoreApplicationType, ignoreDeviceType, delayedReset, &status);
    }
    bool BootCode(const std::string& image, bool waitForCompletion = false, bool ignoreDeviceType = false)
    {
        return handler.DownloadBootCode(fwimage::Data(image), fwimage::Size(image), message, 0, waitForCompletion,
                                        ignoreDeviceType);
    }

    // Everything a download takes it puts back, whatever its result.
    void ExpectEverythingPutBack()
    {
        EXPECT_EQ(link.GetProcessReceivedDataLockSemaphore(), 0);
        EXPECT_EQ(link.ActivityCode, activity::None);
        EXPECT_FALSE(handler.IsAddressPrefixOn());
        EXPECT_EQ(std::count(link.Events.begin(), link.Events.end(), "Close"), 1);
    }
};

const std::string CordedImage = fwimage::Build({.keywords = {"CORDED"}});

TEST_F(Download, ApplicationDialogueInOrder)
{
    device.commands.Settings["MSZAPP"] = "300000";
    EXPECT_TRUE(Application(CordedImage));
    EXPECT_EQ(Message(), "Successfully flashed ");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(device.Dialogue(), (Frames{"M:MSZAPP?.", "N:,DEVICETYPE", "M:APPMSK?.", "M:232WRD$!", "M:232WRD2!",
                                         "M:ASYSTA$!", "M:ASYSTA1!", "lead:NEWAPP", "M:ASYSTA0!", "M:232WRD0!"}));
    // The image went whole, uncompressed with method 0, into padded blocks.
    EXPECT_EQ(device.receiver.Payload().substr(0, CordedImage.size()), CordedImage);
    EXPECT_EQ(device.activityAtLeadIn, activity::ApplicationCode);
    EXPECT_GT(device.lockAtLeadIn, 0);
    const Frames steps = [&] {
        Frames out;
        for (const auto& e : link.Events)
            if (e.rfind("Step:", 0) == 0 || e == "8Bit" || e == "Revert8Bit" || e.rfind("Prepare", 0) == 0 ||
                e == "Close")
                out.push_back(e);
        return out;
    }();
    EXPECT_EQ(steps, (Frames{"Prepare:", "Step:0", "Step:1", "8Bit", "Step:2", "Revert8Bit", "Close"}));
    EXPECT_TRUE(handler.ApplicationDownloadStarted);
    ExpectEverythingPutBack();
}

// A scan the device sends while the load asks and puts back its settings comes
// ahead of a reply: it is taken as data of its own, never sent back to the
// device as part of a saved value.
TEST_F(Download, DataAheadOfAReplyIsNoPartOfItsSavedValue)
{
    // The last reply never completes: a scan alone.
    device.commands.Replies = {{"232WRD$!", "SCAN-1\r\n232WRD0!"},
                               {"ASYSTA$!", "SCAN-2\r\nASYSTA0!"},
                               {"ASYSTA0!", "SCAN-3\r\nASYSTA0" + ACK + "!"},
                               {"232WRD0!", "SCAN-4\r\n"}};
    EXPECT_TRUE(Application(CordedImage));
    EXPECT_EQ(device.Dialogue(), (Frames{"M:MSZAPP?.", "N:,DEVICETYPE", "M:APPMSK?.", "M:232WRD$!", "M:232WRD2!",
                                         "M:ASYSTA$!", "M:ASYSTA1!", "lead:NEWAPP", "M:ASYSTA0!", "M:232WRD0!"}));
    EXPECT_EQ(handler.UnrecognisedInput(), 4 * std::string("SCAN-n\r\n").size());
}

// A scan that falls on the device-type question or the mask query is data,
// handed on, never taken for the device's answer: the question is asked again
// and the load goes on with the device's own answer, or, when the device never
// gives one, ends for want of it, never with a wrong image.
TEST(DownloadAmidScans, AScanOnTheDeviceTypeQuestionIsDataNotAnAnswer)
{
    struct Case {
        const char* name;
        std::string onType;  // sent ahead of each answer to the device-type question (or in its place)
        bool typeAnswered;   // the device answers the question
        std::string onMask;  // sent ahead of the mask's answer
        const char* text;
        size_t handedOn;  // bytes of scans handed on
    };
    const std::string scan = "SCAN-5\r\n";
    const Case cases[] = {
        {"ahead of the answer", scan, true, "", "Successfully flashed ", scan.size()},
        {"ahead of the mask", "", true, scan, "Successfully flashed ", scan.size()},
        {"in place of every answer", "SCAN-5\r", false, "", "No response to device type query", 3 * 7},
        {"without its CR, no answer", scan, false, "", "No response to device type query", scan.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseDownload run(c.typeAnswered ? "APP,12" : nullptr, "APPMSK", "11");
        const auto answer = run.link.Peer;
        bool typeAsked = false;
        run.link.Peer = [&, answer](TestLink& l, const std::string& w) {
            const bool type = w.find("DEVICETYPE") != std::string::npos;
            const bool mask = w.find("APPMSK") != std::string::npos;
            // A scan once ahead of the first answer; in place of every one from a silent device.
            if (type && !c.onType.empty() && (!typeAsked || !c.typeAnswered)) l.Feed(c.onType);
            if (mask && !c.onMask.empty()) l.Feed(c.onMask);
            typeAsked = typeAsked || type;
            answer(l, w);
        };
        // Answers come a moment after what the device sent first.
        run.device.commands.AnswerAfterMs = 20;
        const std::string image = fwimage::Build({.keywords = {"CORDED"}});
        const bool loaded = run.handler.DownloadApplication(fwimage::Data(image), fwimage::Size(image), run.text, 0,
                                                            false, true, false, false, false, &run.status);
        EXPECT_EQ(loaded, std::string(c.text) == "Successfully flashed ");
        EXPECT_STREQ(run.text, c.text);
        EXPECT_EQ(run.handler.UnrecognisedInput(), c.handedOn);
        run.ExpectNothingHeld();
    }
}

TEST_F(Download, ApplicationRefusedBeforeTheDeviceChanges)
{
    struct Case {
        const char* name;
        fwimage::Layout layout;
        const char* deviceType;  // null: no answer
        const char* mask;        // null: the device knows no APPMSK
        const char* text;
        size_t keep = std::string::npos;  // bytes of the image handed over
    };
    const Case cases[] = {
        {"empty", {}, "APP,12", "11", "Application size must be greater than zero", 0},
        {"no marker", {.noMarker = true}, "APP,12", "11", "Binary code is not compatible with product"},
        {"boot marker only", {.boot = true, .word = 12}, "APP,12", "11", "Binary code is not compatible with product"},
        {"silent device", {}, nullptr, "11", "No response to device type query"},
        // An answer that is no device type is none: the image is not the fault.
        {"unknown prefix", {}, "APX,12", "11", "No response to device type query"},
        {"no number", {}, "APP,", "11", "Device type doesn't match binary code"},
        {"trailing text", {}, "APP,12x", "11", "Device type doesn't match binary code"},
        {"overflowing number", {}, "APP,99999999999", "11", "Device type doesn't match binary code"},
        {"N of 0", {.word = 0, .body = 64}, "APP,12", "11", "Device type doesn't match binary code"},
        {"N past the end", {.word = 5000, .body = 100}, "APP,12", "11", "Device type doesn't match binary code"},
        {"N wrapping 32 bits",
         {.word = 0xFFFFFFF0u, .body = 100},
         "APP,12",
         "11",
         "Device type doesn't match binary code"},
        {"marker at the very end", {}, "APP,12", "11", "Device type doesn't match binary code", 40 + 24},
        {"mask of another kind",
         {.keywords = {"RFBASE"}},
         "APP,12",
         "11",
         "Application type doesn't match binary code"},
        {"mask not hexadecimal",
         {.keywords = {"CORDED"}},
         "APP,12",
         "1G",
         "Application type doesn't match binary code"},
        {"mask overflowing",
         {.keywords = {"CORDED"}},
         "APP,12",
         "111111111",
         "Application type doesn't match binary code"},
        {"mask empty", {.keywords = {"CORDED"}}, "APP,12", "", "Application type doesn't match binary code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseDownload run(c.deviceType, "APPMSK", c.mask);
        const std::string image = fwimage::Build(c.layout).substr(0, c.keep);
        EXPECT_FALSE(run.handler.DownloadApplication(fwimage::Data(image), fwimage::Size(image), run.text, 0, true,
                                                     true, false, false, false, &run.status));
        EXPECT_STREQ(run.text, c.text);
        EXPECT_EQ(run.status, 0);
        for (const std::string& f : run.device.commands.Frames) {
            EXPECT_EQ(f.rfind("M:232WRD", 0), std::string::npos) << f;
            EXPECT_EQ(f.rfind("lead:", 0), std::string::npos) << f;
        }
        run.ExpectNothingHeld();
    }
}

TEST_F(Download, IgnoreFlagsLetAFailedCheckPass)
{
    // A device mask of 0x11 refuses an RFBASE image (mask 0x22) unless told to ignore it.
    const std::string rfbase = fwimage::Build({.keywords = {"RFBASE"}});
    EXPECT_TRUE(Application(rfbase, true, true, /*ignoreApplicationType*/ true)) << Message();
    EXPECT_TRUE(device.Heard("lead:NEWAPP"));

    TestLink l;
    HDEVICE_COMMAND_HANDLER h{&l, &l};
    FirmwareDevice d{l};
    d.commands.DeviceType = "APP,";
    const std::string zeroN = fwimage::Build({.word = 0, .body = 500});
    char text[120] = "";
    EXPECT_TRUE(h.DownloadApplication(fwimage::Data(zeroN), fwimage::Size(zeroN), text, 0, true, true, false,
                                      /*ignoreDeviceType*/ true, false, nullptr))
        << text;
}

TEST_F(Download, AlternativeMarkerIsReadLikeTheBlock)
{
    // N sits 24 bytes after "MOCF", and must fit the image there too.
    EXPECT_TRUE(Application(fwimage::Build({.alternativeMarker = true}))) << Message();
    EXPECT_FALSE(Application(fwimage::Build({.alternativeMarker = true, .word = 50000, .body = 100})));
    EXPECT_EQ(Message(), "Device type doesn't match binary code");
}

TEST_F(Download, StorageNakFailsWhateverTheIgnoreFlags)
{
    struct Case {
        bool ignoreApplicationType, ignoreDeviceType;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        TestLink l;
        HDEVICE_COMMAND_HANDLER h{&l, &l};
        FirmwareDevice d{l};
        d.afterTransfer = {{NAK, 2000}, {"trailing", 2010}};
        char text[120] = "";
        int st = -1;
        EXPECT_FALSE(h.DownloadApplication(fwimage::Data(CordedImage), fwimage::Size(CordedImage), text, 0, true, true,
                                           c.ignoreApplicationType, c.ignoreDeviceType, false, &st));
        EXPECT_STREQ(text, "Application storage failed");
        EXPECT_EQ(st, 0);
        // What the device sent after its NAK is drained, and the settings are put back.
        EXPECT_EQ(l.PendingInput(), 0u);
        const Frames dialogue = d.Dialogue();
        EXPECT_EQ(Frames(dialogue.end() - 2, dialogue.end()), (Frames{"M:ASYSTA0!", "M:232WRD0!"}));
    }
}

TEST_F(Download, StorageWaitEndsAtItsLimit)
{
    handler.StorageWaitSeconds = 60;
    device.afterTransfer.clear();
    EXPECT_FALSE(Application(CordedImage));
    EXPECT_EQ(Message(), "HModem Download - Timeout waiting for device to complete storage");
    EXPECT_EQ(status, 0);
    // Settings go back after a failed wait too.
    const Frames dialogue = device.Dialogue();
    EXPECT_EQ(dialogue.back(), "M:232WRD0!");
    ExpectEverythingPutBack();
}

TEST_F(Download, ActivityReportsReArmTheStorageWait)
{
    // Each report gives the device 5 s more from that moment, counted afresh.
    struct Case {
        std::vector<std::pair<std::string, unsigned>> after;
        bool stored;
    };
    const Case cases[] = {
        {{{ActivityReport(1), 58000}, {ACK, 62000}}, true},   // past 60 s, within 5 s of the report
        {{{ActivityReport(1), 58000}, {ACK, 64500}}, false},  // more than 5 s after it
        {{{ActivityReport(1), 10000}, {ActivityReport(2), 14000}, {ActivityReport(3), 18000}, {ACK, 22000}}, true},
        {{{ActivityReport(1), 10000}, {ACK, 20000}}, false},  // the report cut the wait to 5 s
    };
    for (const Case& c : cases) {
        TestLink l;
        HDEVICE_COMMAND_HANDLER h{&l, &l};
        FirmwareDevice d{l};
        d.afterTransfer = c.after;
        char text[120] = "";
        EXPECT_EQ(h.DownloadApplication(fwimage::Data(CordedImage), fwimage::Size(CordedImage), text, 0, true, true,
                                        false, false, false, nullptr),
                  c.stored)
            << text;
        if (!c.stored) {
            EXPECT_STREQ(text, "HModem Download - Timeout waiting for device to complete storage");
        }
    }
}

TEST_F(Download, EachDownloadShowsTheDevicesActivityText)
{
    // The same text in the next download is shown again: its wait starts afresh.
    for (int run = 0; run < 2; ++run) {
        device.afterTransfer = {{ActivityReport(1), 1000}, {ActivityReport(2), 2000}, {ACK, 3000}};
        EXPECT_TRUE(Application(CordedImage)) << Message();
    }
    EXPECT_EQ(std::count(link.Events.begin(), link.Events.end(), "Update:Storing"), 2);
    EXPECT_NE(std::find(link.Events.begin(), link.Events.end(), "Progress:2/10"), link.Events.end());
}

TEST_F(Download, UserStopEndsTheStorageWait)
{
    // ESC pressed 10 s into the wait; the device would have answered at 30 s.
    device.afterTransfer = {{ACK, 30000}};
    link.Peer = [this, inner = link.Peer](TestLink& l, const std::string& w) {
        inner(l, w);
        if (w == hmwire::EOT && device.receiver.eotAnswers.empty()) l.RunawayLimitMs = l.NowMs() + 10000;
    };
    EXPECT_FALSE(Application(CordedImage));
    EXPECT_EQ(Message(), "HModem Download - User terminated download");
    EXPECT_EQ(status, 0);
}

TEST_F(Download, BootCodeDeviceTakesAnApplicationAndKeepsItsSettings)
{
    device.commands.DeviceType = "BOOT,12";
    const std::string image = fwimage::Build({.keywords = {"CORDED", "BOOTACK"}});
    // With BOOTACK the device acknowledges twice; one is not enough.
    device.afterTransfer = {{ACK, 1000}};
    handler.StorageWaitSeconds = 20;
    EXPECT_FALSE(Application(image));
    EXPECT_EQ(Message(), "HModem Download - Timeout waiting for device to complete storage");

    TestLink l;
    HDEVICE_COMMAND_HANDLER h{&l, &l};
    FirmwareDevice d{l};
    d.commands.DeviceType = "BOOT,12";
    d.afterTransfer = {{ACK, 1000}, {ACK, 3000}};
    char text[120] = "";
    int st = -1;
    EXPECT_TRUE(
        h.DownloadApplication(fwimage::Data(image), fwimage::Size(image), text, 0, true, true, false, false, true, &st))
        << text;
    EXPECT_EQ(st, 1);
    // Nothing is put back: the device restarts, and the link stays in 8-bit mode.
    EXPECT_EQ(d.Dialogue().back(), "lead:NEWAPP");
    EXPECT_EQ(std::count(l.Events.begin(), l.Events.end(), "Revert8Bit"), 0);
}

TEST_F(Download, DelayedResetAddsItsStatusBit)
{
    struct Case {
        bool waitForStorage;
        std::string reply;  // to DLYRST.
        bool asked;
        int status;
    };
    const Case cases[] = {
        {true, "DLYRST" + ACK + ".", true, 1 | firmware::DelayedResetAcknowledged},
        {true, "DLYRST" + NAK + ".", true, 1},
        {false, "DLYRST" + ACK + ".", false, 1},
    };
    for (const Case& c : cases) {
        TestLink l;
        HDEVICE_COMMAND_HANDLER h{&l, &l};
        FirmwareDevice d{l};
        d.commands.Replies["DLYRST."] = c.reply;
        if (!c.waitForStorage) d.afterTransfer.clear();
        char text[120] = "";
        int st = -1;
        EXPECT_TRUE(h.DownloadApplication(fwimage::Data(CordedImage), fwimage::Size(CordedImage), text, 0,
                                          c.waitForStorage, true, false, false, true, &st));
        EXPECT_EQ(d.Heard("M:DLYRST."), c.asked);
        EXPECT_EQ(st, c.status);
        if (c.asked) {
            EXPECT_EQ(d.Dialogue().back(), "M:DLYRST.");
        }
    }
}

TEST_F(Download, TransferFailureGivesItsTextAndStillRestores)
{
    device.startsReceiving = false;
    EXPECT_FALSE(Application(CordedImage));
    EXPECT_EQ(Message(), "HModem Download - Reader not ready to receive data");
    EXPECT_EQ(status, 0);
    const Frames dialogue = device.Dialogue();
    EXPECT_EQ(Frames(dialogue.end() - 2, dialogue.end()), (Frames{"M:ASYSTA0!", "M:232WRD0!"}));
    ExpectEverythingPutBack();
}

TEST(DownloadTexts, EveryTransferResult)
{
    namespace hm = wire::hmodem;
    EXPECT_EQ(firmware::TransferResultText(hm::ResultSuccess), nullptr);
    const std::pair<int, const char*> texts[] = {
        {hm::ResultNotConfirmed, "HModem Download - Reader not responding after download completion"},
        {hm::ResultNaked, "HModem Download - Reader NAKed download operation; terminating..."},
        {hm::ResultTimeout, "HModem Download - Timeout while waiting for reader response"},
        {hm::ResultNoStart, "HModem Download - Reader not ready to receive data"},
        {hm::ResultEscaped, "HModem Download - Reader terminated download"},
        {hm::ResultStopped, "HModem Download - User terminated download"},
        {hm::ResultNoData, "HModem Download Error"},
        {hm::ResultBadMethod, "HModem Download Error"},
        {-1, "HModem Download Error"},
    };
    for (const auto& [result, text] : texts)
        EXPECT_STREQ(firmware::TransferResultText(result), text) << result;
}

TEST_F(Download, NoPortNoDialogue)
{
    link.PortAssigned = false;
    EXPECT_FALSE(Application(CordedImage));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(BootCode(fwimage::Build({.boot = true, .word = 12})));
    EXPECT_EQ(link.Written(), "");
    EXPECT_EQ(Message(), "untouched");
}

TEST_F(Download, MessageIsCutToTheCallersBuffer)
{
    char small[12];
    std::memset(small, 'X', sizeof small);
    EXPECT_FALSE(
        handler.DownloadApplication(fwimage::Data(CordedImage), 0, small, 0, true, true, false, false, false, nullptr));
    EXPECT_STREQ(small, "Application");
}

const std::string BootImage = fwimage::Build({.boot = true, .word = 12, .body = 6000});

TEST_F(Download, BootCodeDialogueInOrder)
{
    device.afterTransfer = {{ACK, 1000}};  // the completion the host waits for
    EXPECT_TRUE(BootCode(BootImage, /*waitForCompletion*/ true)) << Message();
    EXPECT_EQ(Message(), "Successfully flashed ");
    // The wake-up before the transfer identifies nothing while boot code travels.
    EXPECT_EQ(device.commands.Frames,
              (Frames{"M:MSZBOT?.", "N:,DEVICETYPE", "N:,SETBOOTCODEDOWNLOADMODE", "C", "lead:NEWBOOT"}));
    EXPECT_EQ(device.activityAtLeadIn, activity::BootCode);
    EXPECT_GT(device.lockAtLeadIn, 0);
    EXPECT_EQ(device.receiver.Payload().substr(0, BootImage.size()), BootImage);
    ExpectEverythingPutBack();
}

TEST_F(Download, BootCodeWithoutItsCompletion)
{
    device.afterTransfer.clear();
    EXPECT_FALSE(BootCode(BootImage, /*waitForCompletion*/ true));
    EXPECT_EQ(Message(), "HModem Download - Reader not responding after download completion");
    ExpectEverythingPutBack();
}

TEST_F(Download, BootCodeRefusals)
{
    struct Case {
        const char* name;
        fwimage::Layout layout;
        const char* deviceType;
        const char* limit;  // MSZBOT; null: not known
        const char* text;
        size_t keep = std::string::npos;
    };
    const Case cases[] = {
        {"empty", {.boot = true, .word = 12}, "APP,12", "65536", "Boot code size must be greater than zero", 0},
        {"too large",
         {.boot = true, .word = 12, .body = 20000},
         "APP,12",
         nullptr,
         "Boot code is too large; must not be greater than 16384 bytes"},
        {"device limit",
         {.boot = true, .word = 12, .body = 1000},
         "APP,12",
         "1000",
         "Boot code is too large; must not be greater than 1000 bytes"},
        {"application image",
         {.keywords = {"CORDED"}},
         "APP,12",
         "65536",
         "Binary code is not compatible with product"},
        {"another device type", {.boot = true, .word = 7}, "APP,12", "65536", "Device type doesn't match binary code"},
        {"device in boot code",
         {.boot = true, .word = 12},
         "BOOT,12",
         "65536",
         "Device type doesn't match binary code"},
        {"type 0", {.boot = true, .word = 0}, "APP,0", "65536", "Device type doesn't match binary code"},
        {"overflowing type",
         {.boot = true, .word = 0xFFFFFFFFu},
         "APP,99999999999",
         "65536",
         "Device type doesn't match binary code"},
        {"silent device", {.boot = true, .word = 12}, nullptr, "65536", "No response to device type query"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaseDownload run(c.deviceType, "MSZBOT", c.limit);
        const std::string image = fwimage::Build(c.layout).substr(0, c.keep);
        EXPECT_FALSE(
            run.handler.DownloadBootCode(fwimage::Data(image), fwimage::Size(image), run.text, 0, false, false));
        EXPECT_STREQ(run.text, c.text);
        EXPECT_FALSE(run.device.Heard("N:,SETBOOTCODEDOWNLOADMODE"));
        run.ExpectNothingHeld();
    }
}

TEST_F(Download, BootCodeForAnotherTypeWhenTold)
{
    // Seven at the type word matches a device of type 7, and nothing else unless told.
    device.commands.DeviceType = "APP,7";
    EXPECT_TRUE(BootCode(fwimage::Build({.boot = true, .word = 7}))) << Message();
    EXPECT_TRUE(BootCode(BootImage, false, /*ignoreDeviceType*/ true)) << Message();
    EXPECT_FALSE(BootCode(BootImage));
    EXPECT_EQ(Message(), "Device type doesn't match binary code");
}

}  // namespace
