/*
 * Tests of unsolicited input run through one chain here: the simulator writes to the
 * pseudo-terminal, the application's serial port posts WM_SERCOMM_DATA, and the receiver answers
 * it by calling ProcessSerialInput. What comes out is read in two places, the text of the first
 * scan document and the fields recorded by the decode-result callback. A test calls Start()
 * itself, after SetUp has redirected the configuration directory. Start() builds the chain from
 * the simulator outwards and turns notifications on last; TearDown takes it apart in the opposite
 * direction.
 */
#pragma once
// The application against the device simulator on a pseudo-terminal, with
// the serial port's notifications going to the parser of unsolicited input
// as the main frame sends them through the device object's command handler,
// and the scan data window open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "app/CaptureApp.h"
#include "app/ScanDataDoc.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "framework/qt/DocTemplate.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "tests/device/OffscreenPty.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

// The application with a decode-result callback that records, whose input
// handler (the device object's own) can be made to fail.
class InputApp : public CCaptureApp {
public:
    std::string decoded;
    int decodeResults = 0;
    // Looked at on each call, so a test can switch the failure on and off while input is arriving.
    bool throwInHandler = false;

    HDEVICE_COMMAND_HANDLER* InputCommandHandler() override
    {
        // Thrown as std::runtime_error because that is the type Receiver::event catches and
        // counts.
        if (throwInHandler) throw std::runtime_error("receiver failed");
        return CCaptureApp::InputCommandHandler();
    }
    void DecodeResultReceived(int*, std::span<char>, HTAG_DECODE_RESULT* command) override
    {
        ++decodeResults;
        // Copied by length, so zero bytes in the data are kept. The text replaces the previous
        // result, while decodeResults goes on counting.
        decoded.assign(reinterpret_cast<const char*>(command->Data.Buffer), command->Data.Length);
    }
};

// The main frame's part: every WM_SERCOMM_DATA goes to the parser.
class Receiver : public QObject {
public:
    explicit Receiver(InputApp& app) : m_app(app) {}
    int notifications = 0;
    int failures = 0;

protected:
    bool event(QEvent* e) override
    {
        if (static_cast<UINT>(e->type()) != WM_SERCOMM_DATA) return QObject::event(e);
        // Counted before parsing, so a notification whose handler throws raises both counters.
        ++notifications;
        try {
            m_app.ProcessSerialInput();
        } catch (const std::runtime_error&) {
            // The exception ends here because Qt does not support exceptions thrown through its
            // event delivery.
            ++failures;
        }
        return true;
    }

private:
    InputApp& m_app;
};

class InputOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
    }
    void TearDown() override
    {
        // The port first: its monitor must post nothing more to the receiver.
        if (m_app) m_app->m_serComm.Close();
        m_receiver.reset();
        if (m_app) {
            // Deleted while the application still exists, and set to null so that closing the
            // documents finds no dangling pointer.
            delete m_app->m_pCommandCenter;
            m_app->m_pCommandCenter = nullptr;
            m_app->CloseAllDocuments();
        }
        m_app.reset();
        // The simulator's helpers were built on references to it, so they go before it: commands,
        // then transfer, then simulator.
        m_commands.reset();
        m_transfer.reset();
        m_sim.reset();
        // qgetenv gives an empty array for an unset variable, so empty is put back as unset.
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    void Start(const std::string& suffix = "\r")
    {
        devsim::Profile profile = devsim::Profile::LoadNamed("matrix-115200");
        profile.suffix = suffix;
        // The port is opened below at the rate the simulated line uses, so both ends agree.
        const long rate = profile.line.rate;
        m_sim = test_support::SimulatorOnLink(profile, "input");
        m_transfer = std::make_unique<devsim::SimTaggedTransfer>(*m_sim);
        m_commands = std::make_unique<devsim::SimTagCommands>(*m_sim, *m_transfer);
        m_sim->Start();

        m_app = std::make_unique<InputApp>();
        m_app->SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
        m_app->WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        m_app->CreateDevice();
        CString settings;
        m_app->m_serComm.FormatSettings(settings, rate, 'N', 8, 1);
        // A failed assertion leaves only Start(); a test that must not go on checks
        // HasFatalFailure().
        ASSERT_EQ(m_app->m_serComm.Open(settings, TRUE, FALSE, FALSE, FALSE), 0);
        ASSERT_NE(m_app->OpenScanDataWindow(), nullptr);
        // Made once the port and the scan window are open, so the first notification already has a
        // document for its text.
        m_receiver = std::make_unique<Receiver>(*m_app);
        m_app->m_serComm.StartNotification(m_receiver.get());
    }

    CString& Text()
    {
        auto* document = dynamic_cast<CScanDataDoc*>(m_app->m_pScanTemplate->GetFirstDocument());
        EXPECT_NE(document, nullptr);
        return document->m_strText;
    }
    std::string TextBytes() { return std::string(static_cast<const char*>(Text()), Text().GetLength()); }

    static bool Until(const std::function<bool()>& done) { return offscreen_pty::Until(done); }
    // Waits for the length and then compares once. With "ABC" expected, "ABX" ends the wait at
    // three bytes and fails at once instead of running into the time limit.
    bool UntilText(const std::string& expected)
    {
        return Until([&] { return TextBytes().size() >= expected.size(); }) && TextBytes() == expected;
    }

    QTemporaryDir m_root;
    QByteArray m_savedConfig;
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<devsim::SimTaggedTransfer> m_transfer;
    std::unique_ptr<devsim::SimTagCommands> m_commands;
    std::unique_ptr<InputApp> m_app;
    std::unique_ptr<Receiver> m_receiver;
};
