// Comm Port Settings offscreen, over a real pseudo-terminal: the open port's
// settings shown, Open Port re-opens at the chosen ones, Cancel changes nothing.
#include "device/ui/CommPortDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <functional>

#include "device/port/SerComm.h"
#include "tools/devsim/PseudoTerminal.h"

namespace {

// QApplication keeps references to argc and argv for its whole life, so these have static storage
// rather than living in SetUpTestSuite.
int argc = 1;
char name[] = "comm_port_dlg_test";
char* argv[] = {name, nullptr};

// What the three lists showed as the dialog opened, copied out because the dialog is gone once Run
// returns.
struct Shown {
    QString baud, parity, dataBits;
    int baudEntries = 0;
};

class CommPortDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process; this one is made on first need and stays
        // until the process ends.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // A control's object name is its id in decimal; an id with no combo box gives null.
    QComboBox* List(QWidget* dlg, int id) { return dlg->findChild<QComboBox*>(QString::number(id)); }
    // Runs the dialog; act sees it open, records what it shows and ends it.
    int Run(const std::function<void(CCommPortDlg*)>& act)
    {
        CCommPortDlg dlg(&port, nullptr);
        // A zero timer fires only when an event loop runs, here the one inside DoModal, so the
        // lambda meets the open dialog. Its captured references hold because Run is still waiting;
        // act has to end the dialog, or DoModal does not return.
        QTimer::singleShot(0, [&] {
            QComboBox* baud = List(&dlg, IDC_BAUD_RATE_LIST);
            QComboBox* parity = List(&dlg, IDC_PARITY_LIST);
            QComboBox* bits = List(&dlg, IDC_DATA_BITS_LIST);
            if (baud && parity && bits)
                shown = {baud->currentText(), parity->currentText(), bits->currentText(), baud->count()};
            act(&dlg);
        });
        return dlg.DoModal();
    }
    void Choose(CCommPortDlg* dlg, const char* baud, const char* parity, const char* bits)
    {
        List(dlg, IDC_BAUD_RATE_LIST)->setCurrentText(baud);
        List(dlg, IDC_PARITY_LIST)->setCurrentText(parity);
        List(dlg, IDC_DATA_BITS_LIST)->setCurrentText(bits);
    }
    CString Current()
    {
        CString s;
        return port.GetSettings(s) ? s : CString("closed");
    }

    // Declared before port and so destroyed after it: the port goes while its terminal still
    // exists.
    devsim::PseudoTerminal pty;
    CSerComm port;
    Shown shown;
};

TEST_F(CommPortDlgTest, ShowsTheOpenPortsSettingsAndReopensAtTheChosenOnes)
{
    port.SetPortNumber(2);  // the "Com Port" setting
    port.SetPortDevice(2, pty.HostPath().c_str());
    ASSERT_EQ(port.Open("COM2:57600,E,7,1"), 0);
    EXPECT_EQ(Run([&](CCommPortDlg* dlg) {
                  Choose(dlg, "19200", "Odd", "8");
                  dlg->OnOK();
              }),
              IDOK);
    EXPECT_EQ(shown.baud, "57600");
    EXPECT_EQ(shown.parity, "Even");
    EXPECT_EQ(shown.dataBits, "7");
    EXPECT_EQ(shown.baudEntries, 13);
    EXPECT_EQ(Current(), "COM2:19200,O,8,1");
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(port.GetParity(), 'O');
    const auto host = pty.HostTermios();  // the terminal itself was set
    ASSERT_TRUE(host);
    // B19200 is a termios speed code, not the number 19200, so it is compared with what
    // cfgetospeed returns.
    EXPECT_EQ(cfgetospeed(&*host), B19200);
}

TEST_F(CommPortDlgTest, RateAboveTheMaximumClosesTheDialogAndLeavesThePort)
{
    port.SetPortNumber(2);
    port.SetPortDevice(2, pty.HostPath().c_str());
    // The upper limit is 115200, so the 921600 picked below is refused; the dialog still ends with
    // IDOK.
    port.SetRateLimits(-1, 115200);
    ASSERT_EQ(port.Open("COM2:9600,N,8,1"), 0);
    EXPECT_EQ(Run([&](CCommPortDlg* dlg) {
                  Choose(dlg, "921600", "None", "8");
                  dlg->OnOK();
              }),
              IDOK);
    // The port refuses the rate before touching the line.
    EXPECT_EQ(port.GetBaudRate(), 9600);
    const auto host = pty.HostTermios();
    ASSERT_TRUE(host);
    EXPECT_EQ(cfgetospeed(&*host), B9600);
}

TEST_F(CommPortDlgTest, PortTwelveAndCancel)
{
    port.SetPortNumber(12);
    port.SetPortDevice(12, pty.HostPath().c_str());
    ASSERT_EQ(port.Open("\\\\.\\COM12:115200,N,8,1"), 0);
    EXPECT_EQ(Run([&](CCommPortDlg* dlg) {
                  // Each choice differs from the open settings, so one that got through in spite
                  // of Cancel would show in Current.
                  Choose(dlg, "300", "Mark", "7");
                  dlg->OnCancel();
              }),
              IDCANCEL);
    EXPECT_EQ(shown.baud, "115200");
    EXPECT_EQ(shown.parity, "None");
    EXPECT_EQ(shown.dataBits, "8");
    EXPECT_EQ(Current(), "\\\\.\\COM12:115200,N,8,1");
}

TEST_F(CommPortDlgTest, ClosedPortShowsDefaultsAndOpenPortOpensThem)
{
    port.SetPortNumber(2);  // the "Com Port" setting
    port.SetPortDevice(2, pty.HostPath().c_str());
    // Opened at 9600 and closed again, so the 38400 shown below is a default and not the last rate
    // used.
    ASSERT_EQ(port.Open("COM2:9600,N,8,1"), 0);
    port.Close();
    EXPECT_EQ(Run([&](CCommPortDlg* dlg) { dlg->OnOK(); }), IDOK);
    EXPECT_EQ(shown.baud, "38400");
    EXPECT_EQ(shown.parity, "None");
    EXPECT_EQ(shown.dataBits, "8");
    EXPECT_EQ(Current(), "COM2:38400,N,8,1");
}

}  // namespace
