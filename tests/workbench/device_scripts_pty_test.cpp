// The developer window driving the script engine of a simulated matrix imager
// on a pseudo-terminal: error reporting, the directory, the program lists with
// Load From Device and Remove, storing by tagged command with compression
// method 6, and the direct frames Load And Run, Host Command and Host Data.
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/qt/MainWindow.h"
#include "tests/device/OffscreenPty.h"
#include "tests/support/SimulatorOnLink.h"
#include "tests/workbench/WorkbenchFixture.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimScripts.h"
#include "tools/devsim/SimTaggedTransfer.h"
#include "workbench/ProgramListDlg.h"
#include "workbench/StoreProgramDlg.h"

using namespace workbench_test;
using offscreen_pty::WhenModal;
using namespace std::chrono_literals;

namespace {

using D = CScriptDeveloperDlg;
using Store = devsim::SimScripts::Store;
// The number appears three times: here for the port object and the device path mapping, and
// spelled out as "COM3" in the string that opens the port. Change them together.
constexpr int kPort = 3;
// The device's replies in these tests end in this byte and a period.
const std::string kAck = "\x06";

// Sends what the host's command and data carried, around two marks.
constexpr const char* kHostEcho =
    "String s * 40\r\nProgram\r\ns = CheckForCommand\r\nSend(\"cmd:\")\r\nSend(s)\r\nSend(\"data:\")\r\n"
    "WriteCharactersFromCursorToEnd\r\nEnd\r\n";

// Fixture that joins a simulated device to the real serial and command code through a
// pseudo-terminal. A test calls Simulate first; until then sim, transfer and scripts are null.
// Open(1, &device) gives the window of the main store and Open(0, &device) that of the Tabrine
// store.
class DeviceScriptsOnPty : public WorkbenchFixture {
protected:
    void SetUp() override
    {
        WorkbenchFixture::SetUp();
        AfxSetMainWnd(&mainWindow);
        port.SetPortNumber(kPort);
        device.SetSerComm(&port);
    }
    void TearDown() override
    {
        // The device's handlers go before the simulator's thread could call them.
        if (sim) sim->Stop();
        // The port closes only after the simulator has stopped, and both happen before the base
        // class is torn down.
        port.Close();
        // mainWindow is a member and dies with the fixture, so the global pointer to it is cleared
        // first.
        AfxSetMainWnd(nullptr);
        // Every lock taken on received data during the test must have been given back, whichever
        // path the test took, so the count ends at zero.
        EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
        WorkbenchFixture::TearDown();
    }

    // A matrix imager at 115200, with or without its script engine, and the port open on it.
    void Simulate(bool engine = true)
    {
        sim = test_support::SimulatorOnLink(devsim::Profile::LoadNamed("matrix-115200"), "workbench-pty");
        transfer = std::make_unique<devsim::SimTaggedTransfer>(*sim);
        // Without the engine, scripts stays null, so a test that passes false must not call Names
        // or touch scripts.
        if (engine) scripts = std::make_unique<devsim::SimScripts>(*sim, *transfer);
        // The simulator starts only once the transfer and script handlers are in place, because
        // its own thread calls them from then on.
        sim->Start();
        // Maps the port number to the host side of the pseudo-terminal; this has to come before
        // Open, which knows the port only as COM3.
        port.SetPortDevice(kPort, sim->HostPath().c_str());
        ASSERT_EQ(port.Open("COM3:115200,N,8,1"), 0);
        // Two seconds bounds the wait for a reply, which matters most in the test where the device
        // is silent.
        device.GetCommandHandler()->ReplyTimeLimitMs = 2000;
    }
    // The active flag is what the directory later shows as "(active)" behind the size.
    static devsim::StoredScript Script(const std::string& name, const std::string& image, bool active = false)
    {
        return {name, image, 0, active};
    }
    // The names come in the order the store reports them, which is sorted and not the order of
    // Put: putting "two" and then "One" gives "One", "two".
    std::vector<std::string> Names(Store store)
    {
        std::vector<std::string> names;
        for (const auto& s : scripts->Scripts(store))
            names.push_back(s.name);
        return names;
    }
    // Reads the entries from top to bottom, so a comparison checks their order as well as their
    // content.
    static std::vector<std::string> Entries(QComboBox* box)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < box->count(); ++i)
            entries.push_back(box->itemText(i).toStdString());
        return entries;
    }

    QWidget mainWindow;
    QObject context;
    // The engine is built on the transfer and the simulator, and the transfer on the simulator.
    // Members are destroyed in reverse order, so this order keeps what each one refers to alive
    // until it is gone.
    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::unique_ptr<devsim::SimTaggedTransfer> transfer;
    std::unique_ptr<devsim::SimScripts> scripts;
    CSerComm port;
    // Declared after the port because it keeps a pointer to it, and so is destroyed first.
    CDevice device;
};

TEST_F(DeviceScriptsOnPty, ErrorReportingIsAskedAtStartAndSwitchedBothWays)
{
    Simulate();
    HSTRING reply(32, true);
    // Switches reporting on before the window opens, so the window can only show "Errors Off" if
    // it asked the device for the state.
    ASSERT_TRUE(device.GetCommandHandler()->SendMenuCommand("KSLMEE1.", &reply));
    auto main = Open(1, &device);
    EXPECT_TRUE(main->m_bErrorsOn);
    // The caption names what the next click will do, not the present state: reporting is on, so
    // the button offers to turn it off.
    EXPECT_EQ(main->m_btnErrors->text().toStdString(), "Errors Off");
    // The Tabrine engine keeps its own switch.
    auto tabrine = Open(0, &device);
    EXPECT_EQ(tabrine->m_btnErrors->text().toStdString(), "Errors On");

    Click(*main, D::IDC_ERRORS);
    EXPECT_EQ(main->m_btnErrors->text().toStdString(), "Errors On");
    // The simulator's own state is checked too, so a caption that changes without the command
    // reaching the device fails the test.
    EXPECT_FALSE(scripts->ErrorReporting(Store::Main));
    Click(*main, D::IDC_ERRORS);
    EXPECT_EQ(main->m_btnErrors->text().toStdString(), "Errors Off");
    EXPECT_TRUE(scripts->ErrorReporting(Store::Main));
    const std::string received = sim->Received();
    const size_t off = received.find("\x16M\rKSLMEE0.");
    ASSERT_NE(off, std::string::npos);
    // The search starts at the switch-off command. The same text was already sent directly at the
    // start of the test, and a search from the beginning would find that one even if the second
    // click sent nothing.
    EXPECT_NE(received.find("\x16M\rKSLMEE1.", off), std::string::npos);
    // The question the Tabrine window asked when it opened.
    EXPECT_NE(received.find("\x16M\rKSLEEE?."), std::string::npos);
}

TEST_F(DeviceScriptsOnPty, SaveToDeviceStoresTheCompiledImageByBlockTransferWithDeflate)
{
    Simulate();
    const std::string source = "Program\r\nSend(\"stored\")\r\nEnd\r\n";
    // Both windows store under the same name, each into its own store, so each store holds exactly
    // one script when it is checked.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        auto dlg = Open(mode, &device);
        SetSource(*dlg, source);
        // Both start with the opposite of the expected value, so the checks below also fail if the
        // dialog never appears.
        bool storeOptions = false, symbolType = true;
        // The handler is set up before the click, because the click does not return until the
        // modal dialog has closed.
        WhenModal<CStoreProgramDlg>(context, [&](CStoreProgramDlg* store) {
            storeOptions = store->GetDlgItem(CStoreProgramDlg::IDC_ACTIVE)->isVisible();
            symbolType = store->GetDlgItem(CStoreProgramDlg::IDC_SYMBOL_TYPE)->isVisible();
            store->SetDlgItemText(CStoreProgramDlg::IDC_NAME, "TEST");
            qobject_cast<QAbstractButton*>(store->GetDlgItem(CStoreProgramDlg::IDC_ACTIVE))->setChecked(true);
            store->OnOK();
        });
        Click(*dlg, D::IDC_SAVE_TO_DEVICE);
        EXPECT_TRUE(storeOptions);
        EXPECT_FALSE(symbolType);
        EXPECT_EQ(Result(*dlg), "Successfully transmitted HTag data");
        EXPECT_FALSE(Listing(*dlg).empty());

        const auto stored = scripts->Scripts(mode == 1 ? Store::Main : Store::Tabrine);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].name, "TEST");
        EXPECT_TRUE(stored[0].active);
        // What the device inflated is the compiled image, byte for byte.
        EXPECT_EQ(stored[0].image, CompileDirectly(source).image);
        // The transfer object serves both rounds, so the last command received is the one from
        // this round.
        const devsim::TaggedCommand command = transfer->Received().back();
        EXPECT_EQ(command.name, mode == 1 ? "KSLSMS" : "KSLSES");
        EXPECT_EQ(command.protocol, 5);
        EXPECT_EQ(command.transfer.method, 6u);
    }
}

TEST_F(DeviceScriptsOnPty, SaveToDeviceCancelledOrNotCompilingSendsNothing)
{
    Simulate();
    auto dlg = Open(1, &device);
    SetSource(*dlg, "Program\r\nSend(\"x\")\r\nEnd\r\n");
    WhenModal<CStoreProgramDlg>(context, [](CStoreProgramDlg* store) { store->OnCancel(); });
    Click(*dlg, D::IDC_SAVE_TO_DEVICE);
    // Cancelling leaves the result blank, so it is not reported as an error.
    EXPECT_EQ(Result(*dlg), "");

    SetSource(*dlg, "Program\r\nBeeep(1)\r\nEnd\r\n");
    WhenModal<CStoreProgramDlg>(context, [](CStoreProgramDlg* store) {
        store->SetDlgItemText(CStoreProgramDlg::IDC_NAME, "BAD");
        store->OnOK();
    });
    Click(*dlg, D::IDC_SAVE_TO_DEVICE);
    EXPECT_EQ(Result(*dlg), "Compiler error>\r\nLine 2:  Unrecognized command encountered\r\n");
    // Checked once at the end for both cases: neither the cancelled save nor the failed compile
    // may have sent a tagged command or filled the store.
    EXPECT_TRUE(transfer->Received().empty());
    EXPECT_TRUE(scripts->Scripts(Store::Main).empty());
}

TEST_F(DeviceScriptsOnPty, DirectoryShowsTheDevicesReplyAsItCame)
{
    Simulate();
    scripts->Put(Store::Main, Script("A", std::string(10, 'a')));
    scripts->Put(Store::Main, Script("B", "bbb", true));
    // Put in the other store to show that the two directories do not mix: T must be missing from
    // the main listing, and A and B from the Tabrine one.
    scripts->Put(Store::Tabrine, Script("T", "t"));
    auto dlg = Open(1, &device);
    Click(*dlg, D::IDC_DIRECTORY);
    // The reply is shown raw, with the echoed command in front and the ACK and period behind. The
    // sizes are the image lengths given above, 10 and 3.
    EXPECT_EQ(Result(*dlg), "KSLMSD\r\nA  10 bytes\r\nB  3 bytes (active)" + kAck + ".");
    auto tabrine = Open(0, &device);
    Click(*tabrine, D::IDC_DIRECTORY);
    EXPECT_EQ(Result(*tabrine), "KSLESD\r\nT  1 bytes" + kAck + ".");
}

TEST_F(DeviceScriptsOnPty, RemoveOffersTheSortedListAndDeletesTheChoice)
{
    Simulate();
    // Put in an unsorted order, so that the sorted list below cannot come from insertion order.
    for (const char* name : {"c", "A", "b"})
        scripts->Put(Store::Main, Script(name, "x"));
    auto dlg = Open(1, &device);
    std::vector<std::string> offered;
    std::string selected;
    WhenModal<CRemoveProgramDlg>(context, [&](CRemoveProgramDlg* remove) {
        auto* box = qobject_cast<QComboBox*>(remove->GetDlgItem(CRemoveProgramDlg::IDC_NAME));
        offered = Entries(box);
        selected = box->currentText().toStdString();
        // Index 1 of the sorted list A, b, c is "b". Choosing something other than the preselected
        // first entry shows that the choice is what gets deleted.
        box->setCurrentIndex(1);
        remove->OnOK();
    });
    Click(*dlg, D::IDC_REMOVE);
    EXPECT_EQ(offered, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(selected, "A");
    EXPECT_EQ(Names(Store::Main), (std::vector<std::string>{"A", "c"}));
    // A successful delete shows no message; only a failure writes to the result.
    EXPECT_EQ(Result(*dlg), "");

    // Cancel deletes nothing.
    WhenModal<CRemoveProgramDlg>(context, [](CRemoveProgramDlg* remove) { remove->OnCancel(); });
    Click(*dlg, D::IDC_REMOVE);
    EXPECT_EQ(Names(Store::Main), (std::vector<std::string>{"A", "c"}));
}

TEST_F(DeviceScriptsOnPty, RemoveOfAProgramTheDeviceNoLongerHasFails)
{
    Simulate();
    scripts->Put(Store::Tabrine, Script("gone", "x"));
    auto dlg = Open(0, &device);
    WhenModal<CRemoveProgramDlg>(context, [&](CRemoveProgramDlg* remove) {
        // Taken away between the list and the delete.
        HSTRING reply(32, true);
        // By the time the dialog is open the list has been read, so it still offers a name that
        // this command removes. The name follows the command directly and the period ends it.
        device.GetCommandHandler()->SendMenuCommand("KSLDESgone.", &reply);
        remove->OnOK();
    });
    Click(*dlg, D::IDC_REMOVE);
    EXPECT_EQ(Result(*dlg), "Delete failed!");
}

TEST_F(DeviceScriptsOnPty, LoadFromDeviceShowsTheLoadListAndActsOnNothing)
{
    Simulate();
    scripts->Put(Store::Tabrine, Script("two", "2"));
    scripts->Put(Store::Tabrine, Script("One", "1"));
    auto dlg = Open(0, &device);
    std::vector<std::string> offered;
    bool editable = false;
    WhenModal<CLoadProgramDlg>(context, [&](CLoadProgramDlg* load) {
        auto* box = qobject_cast<QComboBox*>(load->GetDlgItem(CLoadProgramDlg::IDC_NAME));
        offered = Entries(box);
        editable = box->isEditable();
        load->OnOK();
    });
    Click(*dlg, D::IDC_LOAD_FROM_DEVICE);
    EXPECT_EQ(offered, (std::vector<std::string>{"One", "two"}));
    EXPECT_TRUE(editable);
    // The list request did reach the device, so the offered names come from its answer.
    EXPECT_NE(sim->Received().find("\x16M\rKSLRES."), std::string::npos);
    // OK was pressed with a name selected, and the store still holds both programs.
    EXPECT_EQ(Names(Store::Tabrine), (std::vector<std::string>{"One", "two"}));
}

TEST_F(DeviceScriptsOnPty, AListThatIsNotOneOrDoesNotComeShowsWhyAndNoDialog)
{
    // A device without a script engine refuses the command.
    Simulate(false);
    auto dlg = Open(1, &device);
    bool dialog = false;
    WhenModal<CRemoveProgramDlg>(context, [&](CRemoveProgramDlg* remove) {
        dialog = true;
        // If the dialog did open, cancelling it keeps the click from waiting forever, and the flag
        // then fails the test.
        remove->OnCancel();
    });
    Click(*dlg, D::IDC_REMOVE);
    EXPECT_EQ(Result(*dlg), "File list response error!");
    // From here the device does not answer at all. That must give a different message from the
    // refusal above, where an answer came but was not a list.
    sim->SetFaults(devsim::FaultSettings{.silent = true});
    Click(*dlg, D::IDC_LOAD_FROM_DEVICE);
    EXPECT_EQ(Result(*dlg), "File list retrieval failure!");
    // Lets a handler that is still queued run before the flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog);
}

TEST_F(DeviceScriptsOnPty, LoadAndRunHostCommandAndHostDataAnswerWithTheScriptsSends)
{
    Simulate();
    auto dlg = Open(1, &device);
    SetSource(*dlg, kHostEcho);
    Click(*dlg, D::IDC_LOAD_AND_RUN);
    // Started without a host command or data, the script sends only its two marks.
    EXPECT_EQ(Result(*dlg), "cmd:data:");
    const std::string image = CompileDirectly(kHostEcho).image;
    EXPECT_EQ(scripts->LastDownload(), image);
    const std::string received = sim->Received();
    const size_t frame = received.find("\x16W\rSCRIPTDOWN.");
    ASSERT_NE(frame, std::string::npos);
    // The length field is two zero bytes and then the image size, low byte first. It starts 14
    // bytes into the frame, after the three lead bytes, the ten letters of SCRIPTDOWN and the
    // period.
    const std::string length{'\0', '\0', static_cast<char>(image.size() & 0xFF), static_cast<char>(image.size() >> 8)};
    EXPECT_EQ(received.substr(frame + 14, 4), length);

    // The doubled backslash puts a plain backslash, x, 4 and 1 into the field, not the letter A.
    dlg->m_editHostCommand.SetWindowText("GO\\x41");
    Click(*dlg, D::IDC_HOST_COMMAND_BUTTON);
    EXPECT_EQ(Result(*dlg), "cmd:GO\\x41data:");  // sent as typed
    dlg->m_editHostData.SetWindowText("xyz");
    Click(*dlg, D::IDC_HOST_DATA_BUTTON);
    // The earlier command does not linger: this run sees the data alone, and the command part is
    // empty again.
    EXPECT_EQ(Result(*dlg), "cmd:data:xyz");

    // Once the program is stopped there is nothing to hand the data to.
    Click(*dlg, D::IDC_TERMINATE);
    Click(*dlg, D::IDC_HOST_DATA_BUTTON);
    // The whole answer is a single NAK byte, shown as it came.
    EXPECT_EQ(Result(*dlg), "\x15");
    EXPECT_NE(sim->Received().find("\x16M\rKSLTMS."), std::string::npos);
}

TEST_F(DeviceScriptsOnPty, LoadAndRunSendsNothingForACompileErrorOrAnImageTooLongForItsLength)
{
    Simulate();
    auto dlg = Open(1, &device);
    SetSource(*dlg, "Program\r\nBeeep(1)\r\nEnd\r\n");
    Click(*dlg, D::IDC_LOAD_AND_RUN);
    EXPECT_EQ(Result(*dlg), "Compiler error>\r\nLine 2:  Unrecognized command encountered\r\n");

    std::string big = "Program\r\n";
    // The text alone is 1500 times 40, or 60000 bytes; what the compiler adds for each line takes
    // the image past 65535. The assertion below confirms that, so a more compact encoding would
    // show up there first.
    for (int i = 0; i < 1500; ++i)
        big += "Send(\"0123456789012345678901234567890123456789\")\r\n";
    big += "End\r\n";
    const size_t size = CompileDirectly(big).image.size();
    ASSERT_GT(size, 65535u);
    SetSource(*dlg, big);
    Click(*dlg, D::IDC_LOAD_AND_RUN);
    EXPECT_EQ(Result(*dlg),
              "Compiled script too large to load and run: " + std::to_string(size) + " bytes, at most 65535");
    // Covers both attempts: neither the compile error nor the oversized image let a download frame
    // out.
    EXPECT_EQ(sim->Received().find("SCRIPTDOWN"), std::string::npos);
    EXPECT_EQ(scripts->Runs(), 0);
}

}  // namespace
