// The radio base's flash against the simulated base on a pty: the identity
// read first, the firmware loaded, the base's restart at 38400,N,8,1 with its
// identity cleared, the search for it and the identity written back behind
// the unlock; and the exact text of every way it can fail.
#include "device/kinds/RFBaseDevice.h"
#include "tests/device/pty/RadioOnPty.h"

using namespace device_pty;

namespace {

class RadioBaseFlash : public RadioFlashOnPty {
protected:
    RadioBaseFlash() : RadioFlashOnPty(base, {"cordless-base", "31205400", 21, "35400022.hex"}) {}

    CRFBaseDevice base;
};

}  // namespace

TEST_F(RadioBaseFlash, IdentityKeptAcrossTheLoad)
{
    Start();
    const std::string path = FirmwareFile();
    CString message;
    ASSERT_TRUE(Flash(path, message));
    EXPECT_EQ(message, CString(("Successfully flashed " + path).c_str()));
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(radio->Restarts(), 1);
    // What the base answered before the load, written back word for word.
    EXPECT_EQ(radio->Value("BASEID"), "4F21A7");
    EXPECT_EQ(radio->Value("RADCOD"), "3");
    EXPECT_EQ(radio->Refusals(), 0);
    const Strings all = Commands();
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(Strings(all.begin(), all.begin() + 2), (Strings{"BASEID?.", "RADCOD?."}));
    EXPECT_EQ(Last(4), (Strings{kUnlock, "BASEID4F21A7.", kUnlock, "RADCOD3."}));
    // The port stays where the base was found again.
    EXPECT_EQ(Settings().Find("COM3:38400,N,8,1"), 0) << static_cast<const char*>(Settings());
    EXPECT_TRUE(boxes.Calls().empty());
}

// The identity cannot be read: nothing is loaded.
TEST_F(RadioBaseFlash, UnreadableIdentityTable)
{
    const CString baseText =
        "Did not read a valid Base ID, attempt to reflash.\rIf problem persists, contact program vendor.";
    const CString codeText = "Did not read a valid radio country code, attempt to reflash or contact program vendor.";
    struct Case {
        const char* name;
        Intercept take;
        CString text;
    } cases[] = {
        {"no answer to the Base ID", [](auto&, const devsim::Frame& f) { return f.text == "BASEID?."; }, baseText},
        {"Base ID refused",
         [](devsim::DeviceSimulator& s, const devsim::Frame& f) {
             if (f.text != "BASEID?.") return false;
             s.Send("BASEID\x15.");
             return true;
         },
         baseText},
        {"another setting's answer",
         [](devsim::DeviceSimulator& s, const devsim::Frame& f) {
             if (f.text != "BASEID?.") return false;
             s.Send("BEPLVL2\x06.");
             return true;
         },
         baseText},
        {"no answer to the country code", [](auto&, const devsim::Frame& f) { return f.text == "RADCOD?."; }, codeText},
        {"unknown country code",
         [](devsim::DeviceSimulator& s, const devsim::Frame& f) {
             if (f.text != "RADCOD?.") return false;
             s.Send("RADCOD\x05.");
             return true;
         },
         codeText},
    };
    Start();
    const std::string path = FirmwareFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetIntercept(c.take);
        CString message;
        EXPECT_FALSE(Flash(path, message));
        EXPECT_EQ(message, c.text);
        EXPECT_EQ(loader->Sends(), 0u);
        EXPECT_EQ(radio->Restarts(), 0);
    }
}

// The base restarts after a failed load too: the pause, the search and the
// write-back follow, and the load's failure is what stays.
TEST_F(RadioBaseFlash, FailedLoadStillFollowedByReconnectAndWriteBack)
{
    Start();
    const std::string path = Firmware("45400022.hex");  // for another product
    CString message;
    EXPECT_FALSE(Flash(path, message));
    EXPECT_EQ(message, CString(("Failed to flash " + path +
                                " into device\r\nThe selected file is incompatible with the connected device")
                                   .c_str()));
    EXPECT_EQ(loader->Sends(), 0u);
    EXPECT_EQ(radio->Restarts(), 0);
    // Found again at its own rate, and the identity sent back all the same.
    EXPECT_EQ(Settings().Find("COM3:9600,N,8,1"), 0) << static_cast<const char*>(Settings());
    EXPECT_EQ(Last(4), (Strings{kUnlock, "BASEID4F21A7.", kUnlock, "RADCOD3."}));
    EXPECT_EQ(radio->Refusals(), 0);
}

TEST_F(RadioBaseFlash, PortThatCannotBeReopened)
{
    Start();
    // The port's device goes away once the loader has taken over (whether the
    // load itself then gets through does not matter here).
    SetMessagePump([this] {
        if (loader->InLoaderMode()) port.SetPortDevice(kPort, "/nonexistent/orv-radio-tty");
    });
    CString message;
    EXPECT_FALSE(Flash(message));
    EXPECT_EQ(message, CString("Unable to reopen com port for reconnect process"));
}

// A base that stays silent after its load is searched for three times; the
// successful load does not make the flash a success.
TEST_F(RadioBaseFlash, BaseNotFoundAfterTheLoad)
{
    Start(120000);
    status.show();
    CString message;
    EXPECT_FALSE(Flash(message));
    EXPECT_EQ(message, CString("Unable to connect after flash completed. \n"
                               "Device may have incorrect base id or radio country code"));
    EXPECT_TRUE(loader->Completed());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Last(1), Strings{"RADCOD?."});  // nothing written back
}

// The write-back is checked: a refusal or no answer at all fails the flash
// with the text of the value concerned.
struct WriteBackCase {
    const char* name;
    RadioOnPty::Intercept take;
    const char* text;
    const char* baseId;  // what the base holds afterwards
    const char* code;
};

void PrintTo(const WriteBackCase& c, std::ostream* os) { *os << c.name; }

const char* const kBaseIdWriteText = "Did not write a valid Base ID back to the base.  Please contact program vendor.";
const char* const kCodeWriteText =
    "Did not write a valid radio country code back to the base.  Please contact program vendor.";

bool RefuseWriteOf(devsim::DeviceSimulator& s, const devsim::Frame& f, const char* tag)
{
    if (!RadioOnPty::IsWriteOf(f, tag)) return false;
    RadioOnPty::Refuse(s, f);
    return true;
}

class RadioBaseWriteBack : public RadioBaseFlash, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(RadioBaseWriteBack, FailsWithTheTextOfTheValue)
{
    const WriteBackCase& c = GetParam();
    Start();
    SetIntercept(c.take);
    CString message;
    EXPECT_FALSE(Flash(message));
    EXPECT_EQ(message, CString(c.text));
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(radio->Value("BASEID"), c.baseId);
    EXPECT_EQ(radio->Value("RADCOD"), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadioBaseWriteBack,
    ::testing::Values(WriteBackCase{"BaseIdRefused",
                                    [](auto& s, const devsim::Frame& f) { return RefuseWriteOf(s, f, "BASEID"); },
                                    kBaseIdWriteText, "", "3"},
                      WriteBackCase{"BaseIdUnanswered",
                                    [](auto&, const devsim::Frame& f) { return RadioOnPty::IsWriteOf(f, "BASEID"); },
                                    kBaseIdWriteText, "", "3"},
                      WriteBackCase{"CodeRefused",
                                    [](auto& s, const devsim::Frame& f) { return RefuseWriteOf(s, f, "RADCOD"); },
                                    kCodeWriteText, "4F21A7", ""},
                      // Both: the country code's text is the one left.
                      WriteBackCase{"BothUnanswered",
                                    [](auto&, const devsim::Frame& f) {
                                        return RadioOnPty::IsWriteOf(f, "BASEID") || RadioOnPty::IsWriteOf(f, "RADCOD");
                                    },
                                    kCodeWriteText, "", ""}),
    [](const ::testing::TestParamInfo<WriteBackCase>& caseInfo) { return std::string(caseInfo.param.name); });
