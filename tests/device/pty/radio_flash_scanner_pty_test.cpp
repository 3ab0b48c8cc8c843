// The cordless scanner's flash against the simulated scanner on a pty: its
// radio country code read first and written back behind the unlock once the
// scanner is found again, the user asked to hold the trigger before every
// search, and the exact text of every way it can fail.
#include "device/kinds/RFScannerDevice.h"
#include "tests/device/pty/RadioOnPty.h"

using namespace device_pty;

namespace {

class RadioScannerFlash : public RadioFlashOnPty {
protected:
    RadioScannerFlash() : RadioFlashOnPty(scanner, {"cordless-scanner", "31205390", 14, "35390015.hex"}) {}
    // Every box so far asked for the trigger.
    size_t TriggerRequests()
    {
        size_t n = 0;
        for (const MessageBoxCall& call : boxes.Calls()) {
            EXPECT_EQ(call.text, CString(CRFScannerDevice::kHoldTriggerText));
            EXPECT_EQ(call.type, MB_OK);
            ++n;
        }
        return n;
    }

    CRFScannerDevice scanner;
};

}  // namespace

TEST_F(RadioScannerFlash, CountryCodeKeptAcrossTheLoad)
{
    Start();
    CString message;
    ASSERT_TRUE(Flash(message));
    EXPECT_EQ(message.Find("Successfully flashed "), 0);
    EXPECT_EQ(radio->Restarts(), 1);
    EXPECT_EQ(radio->Value("RADCOD"), "3");
    EXPECT_EQ(Commands().front(), "RADCOD?.");
    EXPECT_EQ(Last(2), (Strings{kUnlock, "RADCOD3."}));
    // Asked before each search, and no more than three searches.
    const size_t asked = TriggerRequests();
    EXPECT_GE(asked, 1u);
    EXPECT_LE(asked, 3u);
    // The scanner neither re-opens the port at 38400 nor sends "SETMNU.".
    for (const std::string& c : Commands())
        EXPECT_NE(c, "SETMNU.");
    EXPECT_EQ(Settings().Find("COM3:9600,N,8,1"), 0) << static_cast<const char*>(Settings());
}

TEST_F(RadioScannerFlash, UnreadableCountryCode)
{
    Start();
    SetIntercept([](devsim::DeviceSimulator& s, const devsim::Frame& f) {
        if (f.text != "RADCOD?.") return false;
        s.Send("RADCOD\x15.");
        return true;
    });
    CString message;
    EXPECT_FALSE(Flash(message));
    EXPECT_EQ(message, CString("Did not read a valid radio country code, attempt to reflash.\r"
                               "If problem persists, contact program vendor."));
    EXPECT_EQ(loader->Sends(), 0u);
    EXPECT_EQ(TriggerRequests(), 0u);
}

TEST_F(RadioScannerFlash, ScannerNotFoundAfterThreeSearches)
{
    Start(120000);
    CString message;
    EXPECT_FALSE(Flash(message));
    EXPECT_EQ(message, CString("Unable to connect after flash completed. \n"
                               "Device may have incorrect radio country code"));
    EXPECT_TRUE(loader->Completed());
    EXPECT_EQ(TriggerRequests(), 3u);
}

TEST_F(RadioScannerFlash, WriteBackFailures)
{
    const CString text = "Did not write a valid radio country code back to the scanner, please contact program vendor.";
    const Intercept cases[] = {
        [](devsim::DeviceSimulator& s, const devsim::Frame& f) {
            if (!IsWriteOf(f, "RADCOD")) return false;
            Refuse(s, f);
            return true;
        },
        [](auto&, const devsim::Frame& f) { return IsWriteOf(f, "RADCOD"); },
    };
    for (const Intercept& take : cases) {
        Start();
        SetIntercept(take);
        CString message;
        EXPECT_FALSE(Flash(message));
        EXPECT_EQ(message, text);
        EXPECT_EQ(radio->Value("RADCOD"), "");
        StopRadio();
        scanner.SetSerComm(nullptr);
    }
}

// ESC during the search after the records: the port goes back to the line the
// scanner restarts on (not the loader's fast link) and the country code is
// written back there; a scanner that does not answer there leaves a message
// that names the commands that restore it.
TEST_F(RadioScannerFlash, EscapeDuringTheSearchStillPutsTheCountryCodeBack)
{
    for (const int silenceMs : {0, 120000}) {
        SCOPED_TRACE(silenceMs);
        Start(silenceMs);
        const size_t asked = TriggerRequests();
        SetMessagePump([this] {
            if (loader->Completed()) g_bEscapeAbort = 1;
        });
        CString message;
        const BOOL flashed = Flash(message);
        SetMessagePump({});
        EXPECT_EQ(Settings(), CString("COM3:9600,N,8,1"));
        if (silenceMs == 0) {
            EXPECT_TRUE(flashed);
            EXPECT_EQ(message.Find("Successfully flashed "), 0);
            EXPECT_EQ(radio->Value("RADCOD"), "3");
            EXPECT_EQ(Last(2), (Strings{kUnlock, "RADCOD3."}));
        } else {
            EXPECT_FALSE(flashed);
            EXPECT_EQ(message, CString("The search for the device was stopped before its radio country code was "
                                       "written back. Once it is connected again, send it these menu commands to "
                                       "restore it: \"UNLKRF.\", \"RADCOD3.\"."));
            EXPECT_EQ(radio->Value("RADCOD"), "");
        }
        EXPECT_EQ(TriggerRequests(), asked + 1);
        StopRadio();
        scanner.SetSerComm(nullptr);
        g_bEscapeAbort = 0;
    }
}

// The scanner unplugged while its records go out: the load's own failure is
// the message, and no search asks for the trigger.
TEST_F(RadioScannerFlash, AHangUpDuringTheRecordsReportsTheLoadsFailure)
{
    Start();
    bool hungUp = false;
    SetMessagePump([&] {
        if (!hungUp && loader->Sends() >= 2) {
            hungUp = true;
            sim->HangUp();
        }
    });
    CString message;
    EXPECT_FALSE(Flash(message));
    SetMessagePump({});
    ASSERT_TRUE(hungUp);
    EXPECT_EQ(message, CString(("Failed to flash " + FirmwareFile() +
                                " into device\r\n"
                                "Error communicating with device")
                                   .c_str()));
    EXPECT_EQ(TriggerRequests(), 0u);
}
