// The device object's progress windows and texts by activity, the received-data
// lock's hold on the serial monitor and the device-detected notice, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "device/ui/StepProgressDlg.h"
#include "framework/qt/MainWindow.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WaitCursor.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "tests/device/DeviceTestSeam.h"
#include "tests/device/ui/DeviceWindowsTestMain.h"
#include "wstrings/HWString.h"

namespace {

// The device's step window as the Qt windows made it.
CStepProgressDlg* Dlg(const CDevice& d) { return dynamic_cast<CStepProgressDlg*>(DeviceTestSeam::StepWindow(d)); }

// Dlg returns null when the device has no window or one of another type, so call this only after a
// window is known to be there. Steps count from 0 and must be below the number of labels.
CString Label(const CDevice& d, int step) { return FromQString(Dlg(d)->m_StepLabels.at(step)->text()); }

// A bold label is how these tests see which step is current: both SetStep and DownloadStep show
// there.
bool IsBold(const CDevice& d, int step) { return Dlg(d)->m_StepLabels.at(step)->font().bold(); }

// The window that a firmware loader gives the object for a download: the
// loader's own, which the object only drives.
struct FirmwareWindow {
    // A plain member, not a heap object, so the device must never delete it. Four steps give the
    // indexes 0 to 3, and the firmware activities end on step 3.
    CStepProgressDlg window{4, nullptr};
    explicit FirmwareWindow(CDevice& d)
    {
        // StepWindow returns a reference, so this plants the pointer directly and bypasses
        // PrepareDownloadStatus. That is what makes the window one the device did not open itself.
        DeviceTestSeam::StepWindow(d) = &window;
        for (int i = 0; i < 4; ++i)
            window.m_StepLabels[i]->setText(QString("step %1").arg(i));
    }
};

// Takes the place of the application's main window and counts the notices that reach it. It must
// be registered with AfxSetMainWnd before a notice can arrive.
class MainWindow : public QWidget {
public:
    int detected = 0;
    bool event(QEvent* e) override
    {
        // The window message number serves directly as the Qt event type. This test has to come
        // before the cast below, since other events are not CWindowMessage objects.
        if (e->type() == static_cast<QEvent::Type>(WM_DEVICE_DETECTED)) {
            auto* m = static_cast<CWindowMessage*>(e);
            EXPECT_EQ(m->WParam(), 0u);
            EXPECT_EQ(m->LParam(), 0);
            ++detected;
            // True marks the notice as handled; other events take the normal QWidget path.
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace

TEST(DeviceTransferStatus, TwoStepWindowsByActivity)
{
    struct Case {
        int activity;
        const char* caption;
        const char* step0;
        const char* step1;
    };
    const Case cases[] = {
        {7, "Writing Script", "Preparing To Write", "Writing Data"},
        {8, "Reading Script", "Preparing To Read", "Reading Data"},
        {9, "Loading Script", "Preparing To Load", "Loading Data"},
        {14, "Storing Flash Image", "Sending Flash Image", "Writing To Flash"},
        {15, "Reading Flash Image", "Receiving Flash Image", "Storing Flash Image"},
    };
    for (const Case& c : cases) {
        CDevice d;
        d.ActivityCode = c.activity;
        // Both counters start at 9, so the zeros checked below prove that PrepareDownloadStatus
        // reset them and not merely that a new device starts at zero.
        DeviceTestSeam::ProgressPosition(d) = DeviceTestSeam::ProgressTotal(d) = 9;
        d.PrepareDownloadStatus();
        // An ASSERT, because the lines below dereference the window through Dlg.
        ASSERT_NE(DeviceTestSeam::StepWindow(d), nullptr) << c.activity;
        EXPECT_EQ(DeviceTestSeam::ProgressPosition(d), 0u);
        EXPECT_EQ(DeviceTestSeam::ProgressTotal(d), 0u);
        EXPECT_EQ(Dlg(d)->GetWindowText(), CString(c.caption));
        ASSERT_EQ(Dlg(d)->m_StepLabels.size(), 2u);
        EXPECT_EQ(Label(d, 0), CString(c.step0));
        EXPECT_EQ(Label(d, 1), CString(c.step1));
        EXPECT_TRUE(Dlg(d)->isVisible());
        EXPECT_TRUE(IsBold(d, 0));
        EXPECT_FALSE(IsBold(d, 1));
        d.CloseDownloadStatus();
        EXPECT_EQ(DeviceTestSeam::StepWindow(d), nullptr);
    }
    // Other activities open nothing and close nothing.
    for (int activity : {0, 1, 3, 5, 12, 16, 35}) {
        CDevice d;
        d.ActivityCode = activity;
        d.PrepareDownloadStatus();
        EXPECT_EQ(DeviceTestSeam::StepWindow(d), nullptr) << activity;
    }
    CDevice firmware;
    FirmwareWindow loaders(firmware);
    firmware.ActivityCode = 1;
    // Activity 1 opens no window of its own, so closing has nothing to close and the pointer stays
    // as the loader set it.
    firmware.CloseDownloadStatus();
    EXPECT_EQ(DeviceTestSeam::StepWindow(firmware), &loaders.window);  // the loader's own window stays its loader's

    // A script transfer during the flash opens and closes its own window; the
    // loader's is neither replaced in place nor freed.
    firmware.ActivityCode = 7;
    firmware.PrepareDownloadStatus();
    ASSERT_NE(DeviceTestSeam::StepWindow(firmware), nullptr);
    EXPECT_NE(DeviceTestSeam::StepWindow(firmware), &loaders.window);
    firmware.CloseDownloadStatus();
    // Closing leaves null; the loader's window is not put back in the pointer.
    EXPECT_EQ(DeviceTestSeam::StepWindow(firmware), nullptr);
    // Uses the loader's window directly after the close, which works only if the device did not
    // free it.
    loaders.window.SetStep(2);
    EXPECT_TRUE(loaders.window.m_StepLabels[2]->font().bold());
}

TEST(DeviceTransferStatus, TotalsNameTheirLabelAndTheBarFollows)
{
    CDevice d;
    d.ActivityCode = 7;
    d.PrepareDownloadStatus();
    // The first argument is added to the position and the second is the total: 100 here and 100
    // again below bring the bar to 200 of 1000.
    EXPECT_TRUE(d.MayContinue(100, 1000, false));
    EXPECT_EQ(Label(d, 1), CString("Writing Script File to Device (1000 bytes)"));
    EXPECT_EQ(Dlg(d)->m_pProgress->maximum(), 1000);
    EXPECT_EQ(Dlg(d)->m_pProgress->value(), 100);
    // A marker text: if the next call with the same total wrote the label again, the marker would
    // be lost.
    Dlg(d)->m_StepLabels[1]->setText("changed");
    EXPECT_TRUE(d.MayContinue(100, 1000, false));
    EXPECT_EQ(Dlg(d)->m_pProgress->value(), 200);
    EXPECT_EQ(Label(d, 1), CString("changed"));  // the text is written once per total

    // A poll changes nothing on the screen and answers Cancel and ESC.
    EXPECT_TRUE(d.MayContinue(0, 0, true));
    EXPECT_EQ(Dlg(d)->m_pProgress->value(), 200);
    // Cancel is only remembered here; the transfer learns of it from the false that its next
    // MayContinue returns.
    Dlg(d)->OnCancel();
    EXPECT_FALSE(d.MayContinue(0, 0, true));
    EXPECT_TRUE(Dlg(d)->isVisible());  // Cancel leaves the window
    d.CloseDownloadStatus();

    struct Case {
        int activity;
        int step;
        const char* text;
    };
    // The step whose label takes the total depends on the activity: step 2 for the firmware codes
    // 1 and 3, step 0 for 12 to 15, while the script write above uses step 1.
    const Case labels[] = {
        {1, 2, "Writing Firmware File to Device (4096 bytes)"},
        {3, 2, "Writing Firmware File to Device (4096 bytes)"},
        {12, 0, "Writing Flash File to Device (4096 bytes)"},
        {13, 0, "Reading Flash File From Device (4096 bytes)"},
        {14, 0, "Writing Flash Image To Device (4096 bytes)"},
        {15, 0, "Receiving Flash Image From Device (4096 bytes)"},
    };
    for (const Case& c : labels) {
        CDevice f;
        FirmwareWindow given(f);
        f.ActivityCode = c.activity;
        // Zero bytes with a new total are enough to set the label and the bar's range; no data
        // need have moved.
        EXPECT_TRUE(f.MayContinue(0, 4096, false));
        EXPECT_EQ(Label(f, c.step), CString(c.text)) << c.activity;
        EXPECT_EQ(Dlg(f)->m_pProgress->maximum(), 4096);
    }
}

TEST(DeviceTransferStatus, ReachingTheTotalWarnsNotToPowerCycle)
{
    for (int activity : {1, 13}) {
        CDevice d;
        FirmwareWindow given(d);
        d.ActivityCode = activity;
        // Qt reports a child as visible only while its parent is shown, so the isVisible checks
        // need the window on screen.
        Dlg(d)->show();
        // The step made current at the end differs: 3 for activity 1, but 1 for activity 13,
        // although the window has four steps.
        const int last = activity == 1 ? 3 : 1;
        EXPECT_TRUE(d.MayContinue(600, 1000, false));
        EXPECT_TRUE(Dlg(d)->m_pProgress->isVisible());
        // 600 + 400 reaches 1000 exactly, which moves to the last step and swaps the bar for the
        // warning.
        EXPECT_TRUE(d.MayContinue(400, 1000, false));
        EXPECT_TRUE(IsBold(d, last));
        EXPECT_EQ(FromQString(Dlg(d)->m_pStatus->text()), CString("DO NOT POWER CYCLE DEVICE!"));
        EXPECT_TRUE(Dlg(d)->m_pStatus->isVisible());
        EXPECT_FALSE(Dlg(d)->m_pProgress->isVisible());
        EXPECT_TRUE(d.MayContinue(10, 1000, false));  // and it stays so
        EXPECT_FALSE(Dlg(d)->m_pProgress->isVisible());
        EXPECT_EQ(FromQString(Dlg(d)->m_pStatus->text()), CString("DO NOT POWER CYCLE DEVICE!"));
    }
    // The same by level.
    CDevice d;
    FirmwareWindow given(d);
    d.ActivityCode = 3;
    Dlg(d)->show();
    // Unlike MayContinue, the level is absolute: 10 and then 5 leave the bar at 5, not 15.
    d.SetProgressLevel(10, 50);
    EXPECT_EQ(Dlg(d)->m_pProgress->maximum(), 50);
    EXPECT_EQ(Dlg(d)->m_pProgress->value(), 10);
    d.SetProgressLevel(5);  // -1: the range stays
    EXPECT_EQ(Dlg(d)->m_pProgress->maximum(), 50);
    EXPECT_EQ(Dlg(d)->m_pProgress->value(), 5);
    // The range kept from the first call is still 50, so level 50 counts as reaching the total
    // even though -1 is passed.
    d.SetProgressLevel(50, -1);
    EXPECT_TRUE(IsBold(d, 3));
    EXPECT_FALSE(Dlg(d)->m_pProgress->isVisible());
}

TEST(DeviceTransferStatus, FlashReportsNameTheLastStep)
{
    CDevice d;
    FirmwareWindow given(d);
    d.ActivityCode = 36;
    // A nonzero start makes the reset by UpdateDownloadStatus visible.
    DeviceTestSeam::ProgressPosition(d) = 7;
    HWSTRING target(u"flash bank 2", true, false);
    d.UpdateDownloadStatus(&target);
    EXPECT_EQ(DeviceTestSeam::ProgressPosition(d), 0u);
    EXPECT_EQ(Label(d, 3), CString("Writing firmware to flash bank 2"));
    EXPECT_TRUE(IsBold(d, 3));
    d.ActivityCode = 35;
    // Activity 35 has a fixed text and ignores the target, whereas 36 puts the target's name in
    // the label.
    d.UpdateDownloadStatus(&target);
    EXPECT_EQ(Label(d, 3), CString("Waiting For Device To Flash Firmware File"));
    d.DownloadStep(1);
    EXPECT_TRUE(IsBold(d, 1));
    EXPECT_FALSE(IsBold(d, 3));

    // Without a window the same calls only count.
    CDevice bare;
    bare.ActivityCode = 1;
    bare.UpdateDownloadStatus(&target);
    EXPECT_TRUE(bare.MayContinue(10, 10, false));
    bare.SetProgressLevel(3, 9);
    bare.DownloadStep(2);
    // SetProgressLevel replaced the 10 that MayContinue had counted, so 3 remains.
    EXPECT_EQ(DeviceTestSeam::ProgressPosition(bare), 3u);
}

TEST(DeviceTransferStatus, EscapeStopsEveryActivity)
{
    CDevice d;
    // No window is open here, so the refusals below can come only from the escape flag.
    d.ActivityCode = 26;
    EXPECT_TRUE(d.MayContinue(0, 0, true));
    g_bEscapeAbort = 1;
    EXPECT_FALSE(d.MayContinue(0, 0, true));
    // The flag stops a call that reports bytes as well as a poll.
    EXPECT_FALSE(d.MayContinue(5, 10, false));
    // The flag is global; left set, it would stop transfers in later tests of the same process.
    g_bEscapeAbort = 0;
}

TEST(DeviceTransferStatus, WaitNoticesTurnTheWaitCursorOnAndOff)
{
    CDevice d;
    d.WaitingForResponse();
    d.WaitingForResponse();
    // Waits nest: each one adds to the count, and each needs its own finish before the cursor is
    // released.
    EXPECT_EQ(GetWaitCursorCount(), 2);
    d.FinishedWaitingForResponse();
    d.FinishedWaitingForResponse();
    EXPECT_EQ(GetWaitCursorCount(), 0);
}

TEST(DeviceTransferStatus, TheLockHoldsTheMonitorUntilTheLastExchangeEnds)
{
    CSerComm port;
    CDevice d;
    d.SetSerComm(&port);
    // A closed port's monitor is paused already: raising the lock does not mark it held.
    d.IncrementProcessReceivedDataLockSemaphore();
    EXPECT_TRUE(port.IsMonitorPaused());
    EXPECT_FALSE(port.IsMonitorHeld());
    d.DecrementProcessReceivedDataLockSemaphore();
    EXPECT_FALSE(port.IsMonitorPaused());  // resumed; idle, with no port to wait on

    // The monitor is running now, so this first raise really pauses it and marks it held. The
    // second only deepens the lock to 2.
    d.IncrementProcessReceivedDataLockSemaphore();
    d.IncrementProcessReceivedDataLockSemaphore();
    EXPECT_TRUE(port.IsMonitorPaused());
    EXPECT_TRUE(port.IsMonitorHeld());
    // The count falls from 2 to 1, so an outer exchange is still under way and the monitor must
    // stay held.
    d.DecrementProcessReceivedDataLockSemaphore();
    EXPECT_TRUE(port.IsMonitorPaused());
    EXPECT_TRUE(port.IsMonitorHeld());
    d.DecrementProcessReceivedDataLockSemaphore();
    EXPECT_FALSE(port.IsMonitorPaused());
    EXPECT_FALSE(port.IsMonitorHeld());
    d.DecrementProcessReceivedDataLockSemaphore();  // at 0 it stays 0
    EXPECT_EQ(d.GetProcessReceivedDataLockSemaphore(), 0);
    EXPECT_FALSE(port.IsMonitorPaused());
}

TEST(DeviceTransferStatus, EachDetectionPostsOneNoticeToTheMainWindow)
{
    CDevice d;
    d.DeviceDetected();  // no main window yet: nothing to post to
    MainWindow window;
    AfxSetMainWnd(&window);
    d.DeviceDetected();
    d.DeviceDetected();
    // Notices are posted, not sent, so the window sees them only once the event queue runs. Both
    // arrive; they are not merged into one.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.detected, 2);
    // The window is a local object, so the global pointer is cleared before it goes out of scope.
    AfxSetMainWnd(nullptr);
}
