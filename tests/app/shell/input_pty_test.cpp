// The parser of unsolicited input as the program runs it: the serial port's
// monitor posts WM_SERCOMM_DATA, the receiver calls ProcessSerialInput, and
// what the simulated device sends on a pseudo-terminal reaches the scan data
// window or the tagged-command dispatcher.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "app/CaptureApp.h"
#include "app/MessagePump.h"
#include "app/ScanDataDoc.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "device/Device.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WindowMessage.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

namespace {

// The application with a command handler over its device object, as the
// device object will own one, and a decode-result callback that records.
class InputApp : public CCaptureApp {
public:
    std::unique_ptr<HDEVICE_COMMAND_HANDLER> handler;
    std::string decoded;
    int decodeResults = 0;
    bool throwInHandler = false;

    HDEVICE_COMMAND_HANDLER* InputCommandHandler() override {
        if (throwInHandler) throw std::runtime_error("receiver failed");
        return handler.get();
    }
    void DecodeResultReceived(int*, std::span<char>, HTAG_DECODE_RESULT* command) override {
        ++decodeResults;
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
    bool event(QEvent* e) override {
        if (static_cast<UINT>(e->type()) != WM_SERCOMM_DATA) return QObject::event(e);
        ++notifications;
        try {
            m_app.ProcessSerialInput();
        } catch (const std::runtime_error&) {
            ++failures;
        }
        return true;
    }

private:
    InputApp& m_app;
};

class InputOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
    }
    void TearDown() override {
        m_receiver.reset();
        if (m_app) {
            m_app->m_serComm.Close();
            m_app->CloseAllDocuments();
            m_app->handler.reset();
        }
        m_app.reset();
        m_commands.reset();
        m_transfer.reset();
        m_sim.reset();
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    void Start(const std::string& suffix = "\r") {
        devsim::Profile profile = devsim::Profile::LoadNamed("matrix-115200");
        profile.suffix = suffix;
        const long rate = profile.line.rate;
        devsim::SimulatorOptions options;
        options.linkPath =
            (std::filesystem::temp_directory_path() / ("orv-input-" + std::to_string(getpid()))).string();
        m_sim = std::make_unique<devsim::DeviceSimulator>(profile, options);
        m_transfer = std::make_unique<devsim::SimTaggedTransfer>(*m_sim);
        m_commands = std::make_unique<devsim::SimTagCommands>(*m_sim, *m_transfer);
        m_sim->Start();

        m_app = std::make_unique<InputApp>();
        m_app->SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
        m_app->WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        m_app->CreateDevice();
        CString settings;
        m_app->m_serComm.FormatSettings(settings, rate, 'N', 8, 1);
        ASSERT_EQ(m_app->m_serComm.Open(settings, TRUE, FALSE, FALSE, FALSE), 0);
        m_app->handler =
            std::make_unique<HDEVICE_COMMAND_HANDLER>(m_app->m_pDevice, m_app->m_pDevice, m_app->m_pDevice, m_app.get());
        ASSERT_NE(m_app->OpenScanDataWindow(), nullptr);
        m_receiver = std::make_unique<Receiver>(*m_app);
        m_app->m_serComm.StartNotification(m_receiver.get());
    }

    CString& Text() {
        auto* document = dynamic_cast<CScanDataDoc*>(m_app->m_pScanTemplate->GetFirstDocument());
        EXPECT_NE(document, nullptr);
        return document->m_strText;
    }
    std::string TextBytes() { return std::string(static_cast<const char*>(Text()), Text().GetLength()); }

    // Runs the event loop until done or 20 s have passed.
    bool Until(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 20000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            usleep(2000);
        }
        return true;
    }
    bool UntilText(const std::string& expected) {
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

TEST_F(InputOnPty, ScanWithCrLfIsSpelledOutOrKeptRaw) {
    Start("\r\n");
    m_sim->SendScan("ABC");
    ASSERT_TRUE(UntilText("ABC[ CR][ LF]\r\n")) << TextBytes();

    m_app->WriteProfileInt("Settings", "Expand Control Chars", 0);
    m_sim->SendScan("DEF");
    EXPECT_TRUE(UntilText("ABC[ CR][ LF]\r\nDEF\r\n")) << TextBytes();
}

TEST_F(InputOnPty, FiveHundredBytesArriveWholeOverSeveralNotifications) {
    Start();
    std::string text;
    for (int i = 0; i < 500; ++i) text += static_cast<char>('a' + i % 26);
    m_sim->SendBytes(text);
    ASSERT_TRUE(UntilText(text)) << TextBytes().size();
    // No call takes more than 201 bytes.
    EXPECT_GE(m_receiver->notifications, 3);
    EXPECT_FALSE(m_app->m_bParsingInput);
}

TEST_F(InputOnPty, ThousandScansInARowNoneLost) {
    Start();
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char scan[16];
        std::snprintf(scan, sizeof scan, "S%04d", i);
        m_sim->SendScan(scan);
        expected += std::string(scan) + "[ CR]";
    }
    ASSERT_TRUE(UntilText(expected)) << TextBytes().size() << " of " << expected.size();
    // Re-armed after the last message: one more scan still arrives.
    m_sim->SendScan("last");
    EXPECT_TRUE(UntilText(expected + "last[ CR]"));
}

TEST_F(InputOnPty, TaggedDecodeResultGoesToTheDispatcherAndIsAcknowledged) {
    Start();
    g_bEscapeAbort = 1;
    auto answer = std::async(std::launch::async, [this] {
        return m_commands->Start("DECRES", devsim::TextItem("Q", "CID"), "0123456789", 2, true,
                                 std::chrono::seconds(20));
    });
    ASSERT_TRUE(Until([&] { return m_app->decodeResults > 0; }));
    ASSERT_TRUE(Until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), wire::ACK);
    EXPECT_EQ(m_app->decoded, "0123456789");
    EXPECT_EQ(g_bEscapeAbort, 0);
    // The two start bytes are echoed; the frame's own bytes are the dispatcher's.
    EXPECT_EQ(TextBytes(), "[SYN][0xfe]");
    m_sim->SendScan("after");
    EXPECT_TRUE(UntilText("[SYN][0xfe]after[ CR]"));
}

TEST_F(InputOnPty, BusyLibraryLeavesTheBytesForLater) {
    Start();
    m_app->m_pDevice->ActivityCode = activity::ImageArriving;
    m_sim->SendScan("held");
    ASSERT_TRUE(Until([&] { return m_receiver->notifications > 0; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(TextBytes(), "");
    // The library's exchange ends; the device object re-arms the monitor.
    m_app->m_pDevice->ActivityCode = activity::None;
    m_app->m_serComm.ResumeMonitor();
    EXPECT_TRUE(UntilText("held[ CR]"));
}

TEST_F(InputOnPty, AFailingReceiverStillRearmsTheMonitor) {
    Start();
    m_app->throwInHandler = true;
    m_sim->SendBytes(std::string("\x16\xfe", 2));
    ASSERT_TRUE(Until([&] { return m_receiver->failures > 0; }));
    EXPECT_FALSE(m_app->m_bParsingInput);
    m_app->throwInHandler = false;
    m_sim->SendScan("next");
    EXPECT_TRUE(Until([&] { return TextBytes().find("next[ CR]") != std::string::npos; })) << TextBytes();
}

}  // namespace
