// The demonstration screens: a message cut into its fields, and scanned
// demonstration symbols from the device simulator on a pseudo-terminal that
// fill their screens through the parser of unsolicited input, one screen at a
// time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

#include "app/DemoScreens.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/StaticText.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

TEST(DemoFields, SeparatorsControlBytesAndTheFieldCount)
{
    struct Case {
        const char* message;
        const char* separators;
        int count;
        std::vector<CString> fields;
    } cases[] = {
        {"a\tb\tc", "\t", 3, {"a", "b", "c"}},
        {"a\tb", "\t", 4, {"a", "b", "", ""}},            // fields the message lacks stay empty
        {"a\tb\tc\td", "\t", 2, {"a", "b"}},              // the rest is ignored
        {"x\x1dy\x1ez", "\x1d\x1e", 3, {"x", "y", "z"}},  // either separator of the shipping label
        {"l1\r\nl2\x80\xff!", "\t", 1, {"l1  l2  !"}},    // bytes outside 0x20..0x7F become blanks
        {"\t\t", "\t", 3, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(SplitDemoFields(c.message, c.separators, c.count), c.fields);
    }
}

class DemoScreensOnPty : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed("corded-9600"));
        m_sim->Start();
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        App().CreateDevice();
        ASSERT_EQ(App().m_serComm.Open("COM1:9600,N,8,1", TRUE, FALSE, FALSE, FALSE), 0);
    }
    void TearDown() override
    {
        App().CloseDemoScreens(nullptr);
        m_app.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }
    // Scans text (with the device's CR) and parses what comes until screen
    // shows, and its box id shows expected when one is given.
    bool Scan(const std::string& text, CDialog*& screen, int id = 0, const char* expected = nullptr)
    {
        m_sim->SendScan(text);
        return PumpUntil([&] {
            App().ProcessSerialInput();
            auto* demo = dynamic_cast<CDemoScreenDlg*>(screen);
            return demo && demo->isVisible() && (!expected || Box(demo, id) == expected);
        });
    }
    static CString Box(CDialog* screen, int id)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(screen->GetDlgItem(id))) return FromQString(edit->text());
        return "(no box)";
    }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
};

TEST_F(DemoScreensOnPty, AMedicalRecordFillsItsScreen)
{
    ASSERT_TRUE(Scan("]!!)med(John\tDoe\tQ\t1 Main St\tSpringfield\tIL\t62701\t555-1234\t555-9876\t"
                     "123-45-6789\tM\t42\t01/02/1983\tUSA\tDr. Who\tAcme Health",
                     App().m_pMedicalDemo));
    CDialog* screen = App().m_pMedicalDemo;
    EXPECT_EQ(screen->windowTitle(), "2D Applications for the Medical Industry");
    EXPECT_EQ(Box(screen, 1033), "John");
    EXPECT_EQ(Box(screen, 1034), "Doe");
    EXPECT_EQ(Box(screen, 1026), "Q");
    EXPECT_EQ(Box(screen, 1011), "1 Main St");
    EXPECT_EQ(Box(screen, 1027), "62701");
    EXPECT_EQ(Box(screen, 1030), "123-45-6789");
    EXPECT_EQ(Box(screen, 1022), "USA");
    EXPECT_EQ(Box(screen, 1025), "Acme Health ");  // the device's CR, a blank
    // The picture strip shows the built-in picture: the vendor names no file here.
    auto* strip = qobject_cast<QLabel*>(screen->GetDlgItem(CDemoScreenDlg::IDC_PICTURE));
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->pixmap().isNull());
    // Nothing of the message reached the scan text.
    EXPECT_TRUE(App().m_pTransportDemo == nullptr);
}

// The terminal screens' function-key legend is written with tabs: its parts
// stand apart at their stops, and the last ends inside the legend's line.
TEST_F(DemoScreensOnPty, TheTerminalLegendsPartsStandApartInsideTheWindow)
{
    struct Screen {
        const char* message;
        CDialog*& screen;
    } screens[] = {{"]!!)mfg(PN-1", App().m_pManufacturingDemo}, {"]!!)bil(ACME", App().m_pShipmentDemo}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.message);
        ASSERT_TRUE(Scan(s.message, s.screen));
        QLabel* legend = nullptr;
        for (auto* label : s.screen->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("F3 = Exit"))) legend = label;
        ASSERT_NE(legend, nullptr);
        const QString text = legend->text();
        const QFontMetrics metrics(legend->font());
        const QStringList pieces = text.split(QLatin1Char('\t'));
        const std::vector<int> offsets = CStaticText::PieceOffsets(text, metrics);
        int end = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces[i].isEmpty()) continue;
            if (i > 0) {
                EXPECT_GE(offsets[size_t(i)], end + metrics.averageCharWidth()) << pieces[i].toStdString();
            }
            end = offsets[size_t(i)] + metrics.horizontalAdvance(pieces[i]);
        }
        EXPECT_LE(end, legend->contentsRect().width());
        EXPECT_LE(legend->geometry().right(), s.screen->width());
        // And drawn so: nothing between "F3 = Exit" and the stop of "F6 = ...".
        const QImage drawn = legend->grab().toImage();
        const QRgb background = drawn.pixel(drawn.width() - 1, drawn.height() - 1);
        const int left = legend->contentsRect().left();
        for (int x = left + metrics.horizontalAdvance(pieces[0]) + 1; x < left + offsets[1] - 1; ++x)
            for (int y = 0; y < drawn.height(); ++y)
                ASSERT_EQ(drawn.pixel(x, y), background) << x << "," << y;
    }
}

TEST_F(DemoScreensOnPty, OneScreenAtATimeAndAClosedOneComesBackFresh)
{
    ASSERT_TRUE(Scan("]!!)mfg(PN-100\tWidget\t12", App().m_pManufacturingDemo));
    CDialog* manufacturing = App().m_pManufacturingDemo;
    EXPECT_EQ(Box(manufacturing, 1035), "PN-100");
    EXPECT_EQ(Box(manufacturing, 1037), "12 ");
    EXPECT_EQ(Box(manufacturing, 1044), "");

    // The same kind again: the same window, every field replaced.
    ASSERT_TRUE(Scan("]!!)mfg(PN-200", App().m_pManufacturingDemo, 1035, "PN-200 "));
    EXPECT_EQ(App().m_pManufacturingDemo, manufacturing);
    EXPECT_EQ(Box(manufacturing, 1035), "PN-200 ");
    EXPECT_EQ(Box(manufacturing, 1002), "");

    // Another kind closes it.
    ASSERT_TRUE(Scan("[)>\x1e"
                     "01\x1d"
                     "96"
                     "30301\x1d"
                     "840\x1d"
                     "001\x1d"
                     "1Z999\x1dUPSN\x1d"
                     "5\x1d"
                     "6\x1d"
                     "7\x1d"
                     "8\x1d"
                     "9\x1d"
                     "10\x1d"
                     "1 Peachtree St\x1d"
                     "Atlanta\x1dGA",
                     App().m_pTransportDemo));
    EXPECT_EQ(App().m_pManufacturingDemo, nullptr);
    CDialog* transport = App().m_pTransportDemo;
    EXPECT_EQ(Box(transport, 1016), "30301");
    EXPECT_EQ(Box(transport, 1018), "1Z999");
    EXPECT_EQ(Box(transport, 1011), "1 Peachtree St");
    EXPECT_EQ(Box(transport, 1013), "GA ");

    // Closed by the user, it is made anew for the next message.
    transport->reject();
    EXPECT_FALSE(transport->isVisible());
    ASSERT_TRUE(Scan("[)>\x1e"
                     "01\x1d"
                     "96"
                     "10001",
                     App().m_pTransportDemo));
    EXPECT_EQ(Box(App().m_pTransportDemo, 1016), "10001 ");
}

TEST_F(DemoScreensOnPty, WithDemoScreensOffTheMessageIsScanText)
{
    App().m_bDemoModeEnable = FALSE;
    m_sim->SendScan("]!!)bil(ACME\t17");
    PumpUntil(
        [&] {
            App().ProcessSerialInput();
            return false;
        },
        500);
    EXPECT_EQ(App().m_pShipmentDemo, nullptr);
}

}  // namespace

// A screen has no parent: it opens over the main window, not the screen's middle.
TEST_F(DemoScreensOnPty, AScreenOpensCentredOnTheMainWindow)
{
    QWidget main;
    // Off the screen's middle, but with room for the screen on every side.
    main.setGeometry(QRect(150, 40, 500, 400));
    main.show();
    AfxSetMainWnd(&main);
    const bool shown = Scan("]!!)med(John\tDoe", App().m_pMedicalDemo);
    AfxSetMainWnd(nullptr);
    ASSERT_TRUE(shown);
    CDialog* screen = App().m_pMedicalDemo;
    const QRect area = screen->screen()->availableGeometry();
    // Where the screen fits, its middle is the main window's; else it keeps to the screen.
    if (screen->frameGeometry().width() < area.width() - 40 && screen->frameGeometry().height() < area.height() - 60) {
        EXPECT_EQ(screen->frameGeometry().center(), main.frameGeometry().center());
    }
    EXPECT_TRUE(area.contains(screen->frameGeometry().topLeft()));
}
