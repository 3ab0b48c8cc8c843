// The parser of unsolicited input as the program runs it: the serial port's
// monitor posts WM_SERCOMM_DATA, the receiver calls ProcessSerialInput, and
// what the simulated device sends on a pseudo-terminal reaches the scan data
// window or the tagged-command dispatcher.
#include "services/MessagePump.h"
#include "tests/app/shell/InputOnPty.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

TEST_F(InputOnPty, ScanWithCrLfIsSpelledOutOrKeptRaw)
{
    Start("\r\n");
    m_sim->SendScan("ABC");
    ASSERT_TRUE(UntilText("ABC[ CR][ LF]\r\n")) << TextBytes();

    m_app->WriteProfileInt("Settings", "Expand Control Chars", 0);
    m_sim->SendScan("DEF");
    EXPECT_TRUE(UntilText("ABC[ CR][ LF]\r\nDEF\r\n")) << TextBytes();
}

TEST_F(InputOnPty, FiveHundredBytesArriveWholeOverSeveralNotifications)
{
    Start();
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>('a' + i % 26);
    m_sim->SendBytes(text);
    ASSERT_TRUE(UntilText(text)) << TextBytes().size();
    // No call takes more than 201 bytes.
    EXPECT_GE(m_receiver->notifications, 3);
    EXPECT_FALSE(m_app->m_bParsingInput);
}

TEST_F(InputOnPty, ThousandScansInARowNoneLost)
{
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

TEST_F(InputOnPty, TaggedDecodeResultGoesToTheDispatcherAndIsAcknowledged)
{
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

TEST_F(InputOnPty, BusyLibraryLeavesTheBytesForLater)
{
    Start();
    m_app->m_pDevice->ActivityCode = activity::ImageArriving;
    m_sim->SendScan("held");
    ASSERT_TRUE(Until([&] { return m_receiver->notifications > 0; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(TextBytes(), "");
    // The library's exchange ends; the device object re-arms the monitor.
    m_app->m_pDevice->ActivityCode = activity::None;
    m_app->m_serComm.ResumeMonitor();
    EXPECT_TRUE(UntilText("held[ CR]"));
}

TEST_F(InputOnPty, AFailingReceiverStillRearmsTheMonitor)
{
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
