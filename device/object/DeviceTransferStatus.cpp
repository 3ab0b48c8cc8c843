// The device object's progress and waiting channel: step progress windows and
// texts chosen by the library's activity code, the wait cursor, the serial
// monitor held back while the received-data lock is raised, and the notice of a
// newly identified device.
#include <algorithm>
#include <climits>

#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/gui/MainWindow.h"
#include "framework/gui/WaitCursor.h"
#include "framework/gui/WindowMessage.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"
#include "strings/HString.h"
#include "wstrings/HWString.h"

namespace {

// Drawn by ShowDoNotPowerCycle once the byte count of a firmware, file or flash transfer reaches
// its total, not at its start.
constexpr const char* kDoNotPowerCycle = "DO NOT POWER CYCLE DEVICE!";

// The activities that open their own two-step window here.
struct ScriptWindow {
    int activity;
    const char* caption;
    const char* steps[2];
};
// PrepareDownloadStatus opens a window only for an activity with a row here, and
// CloseDownloadStatus looks the activity up again before it closes one, so a row serves both ends
// of a transfer.
constexpr ScriptWindow kWindows[] = {
    {activity::ScriptStore, "Writing Script", {"Preparing To Write", "Writing Data"}},
    {activity::ScriptRetrieve, "Reading Script", {"Preparing To Read", "Reading Data"}},
    {activity::ScriptLoad, "Loading Script", {"Preparing To Load", "Loading Data"}},
    {activity::FlashImageWrite, "Storing Flash Image", {"Sending Flash Image", "Writing To Flash"}},
    {activity::FlashImage, "Reading Flash Image", {"Receiving Flash Image", "Storing Flash Image"}},
};

const ScriptWindow* WindowFor(int code)
{
    for (const ScriptWindow& w : kWindows)
        if (w.activity == code) return &w;
    return nullptr;
}

// The label and text that announce a transfer's total.
struct TotalLabel {
    int activity;
    int step;
    const char* format;
};
constexpr TotalLabel kTotalLabels[] = {
    {activity::ApplicationCode, 2, "Writing Firmware File to Device (%d bytes)"},
    {activity::BootCode, 2, "Writing Firmware File to Device (%d bytes)"},
    {activity::ScriptStore, 1, "Writing Script File to Device (%d bytes)"},
    {activity::ScriptLoad, 1, "Loading Script File to Device (%d bytes)"},
    {activity::FileStore, 0, "Writing Flash File to Device (%d bytes)"},
    {activity::FileRetrieve, 0, "Reading Flash File From Device (%d bytes)"},
    {activity::FlashImageWrite, 0, "Writing Flash Image To Device (%d bytes)"},
    {activity::FlashImage, 0, "Receiving Flash Image From Device (%d bytes)"},
};

bool IsFirmware(int code) { return code == activity::ApplicationCode || code == activity::BootCode; }

// Tests a numeric range, so membership follows the numbering of the activity constants: a new code
// numbered between FileStore and FlashImage joins the group, with its bar and its closing warning.
bool IsFileOrFlash(int code) { return code >= activity::FileStore && code <= activity::FlashImage; }

// The activities whose bar follows the byte count.
bool HasBar(int code)
{
    return IsFirmware(code) || code == activity::ScriptStore || code == activity::ScriptLoad || IsFileOrFlash(code);
}

bool IsFlashReport(int code) { return code == activity::ActivityReport || code == activity::ActivityReportActive; }

// A byte count as a bar takes it.
int BarValue(unsigned count) { return static_cast<int>(std::min<unsigned>(count, INT_MAX)); }

}  // namespace

bool CDevice::Windowed() const { return m_pStepWindow && HasBar(ActivityCode); }

void CDevice::ShowDoNotPowerCycle()
{
    if (!m_pStepWindow) return;
    // The warning goes with the step that follows the sending: the fourth line of a firmware
    // window, the second line of the others.
    m_pStepWindow->SetStep(IsFirmware(ActivityCode) ? 3 : 1);
    m_pStepWindow->ShowWarning(kDoNotPowerCycle);
}

void CDevice::PrepareDownloadStatus(HWSTRING*)
{
    // Cleared ahead of the lookup, so that activities without a window of their own also start
    // from zero; MayContinue adds to the position and would otherwise go on from the last
    // transfer's count.
    m_nProgressPosition = m_nProgressTotal = 0;
    const ScriptWindow* window = WindowFor(ActivityCode);
    if (!window) return;
    m_pOwnStepWindow = CreateStepWindow(2);
    // m_pOwnStepWindow owns the window and m_pStepWindow only points at it. The other methods draw
    // through the plain pointer, which may also name a window owned elsewhere.
    m_pStepWindow = m_pOwnStepWindow.get();
    m_pStepWindow->SetCaption(window->caption);
    m_pStepWindow->SetStepText(0, window->steps[0]);
    m_pStepWindow->SetStepText(1, window->steps[1]);
    m_pStepWindow->Show(true);
    m_pStepWindow->SetStep(0);
    m_pStepWindow->HoldMouse(true);
}

void CDevice::CloseDownloadStatus()
{
    // ActivityCode must still be the one PrepareDownloadStatus saw; under a code without a row in
    // kWindows the window stays open.
    if (!WindowFor(ActivityCode) || !m_pOwnStepWindow) return;
    m_pOwnStepWindow->HoldMouse(false);
    // Cleared before the reset, so the shared pointer does not outlast its window; a pointer to
    // some other window is left alone.
    if (m_pStepWindow == m_pOwnStepWindow.get()) m_pStepWindow = nullptr;
    m_pOwnStepWindow.reset();
}

void CDevice::UpdateDownloadStatus(HWSTRING* text)
{
    // The flashing phase counts afresh from zero, and SetProgressLevel then moves the bar, as it
    // accepts the two report activities as well.
    m_nProgressPosition = m_nProgressTotal = 0;
    if (!IsFlashReport(ActivityCode) || !m_pStepWindow) return;
    if (ActivityCode == activity::ActivityReport) {
        m_pStepWindow->SetStepText(3, "Waiting For Device To Flash Firmware File");
    } else {
        HSTRING narrow;
        if (text) text->CopyToHSTRING(&narrow);
        // The text is built from the buffer and its stated length, so it does not depend on a
        // terminating zero.
        m_pStepWindow->SetStepText(
            3, CString("Writing firmware to ") +
                   CString(reinterpret_cast<const char*>(narrow.Buffer), static_cast<int>(narrow.Length)));
    }
    m_pStepWindow->SetStep(3);
    m_pStepWindow->ShowBar(true);
}

// Adds done, the bytes moved since the last call, to the running position; a total of 0 leaves the
// known total as it is. With a total of 1000, calls with 400, 400 and 200 put the bar at 400, 800
// and 1000, and the last one brings up the warning. False tells the caller to stop.
bool CDevice::MayContinue(unsigned int done, unsigned int total, bool pollOnly)
{
    if (!pollOnly) {
        // Range and label are set only when the total changes, so repeated calls with the same
        // total do not redraw them.
        if (total != 0 && total != m_nProgressTotal) {
            m_nProgressTotal = total;
            for (const TotalLabel& label : kTotalLabels) {
                if (label.activity != ActivityCode || !m_pStepWindow) continue;
                m_pStepWindow->SetRange(0, BarValue(total));
                CString text;
                text.Format(label.format, static_cast<int>(total));
                m_pStepWindow->SetStepText(label.step, text);
            }
        }
        if (done != 0) {
            m_nProgressPosition += done;
            if (Windowed()) {
                m_pStepWindow->SetPosition(BarValue(m_nProgressPosition));
                if ((IsFirmware(ActivityCode) || IsFileOrFlash(ActivityCode)) &&
                    m_nProgressPosition >= m_nProgressTotal)
                    ShowDoNotPowerCycle();
            }
        }
    }
    // Runs before the two abort tests, so that a click or key already waiting in the queue can
    // count in this same call. With pollOnly this is all the method does besides those tests.
    PumpPendingMessages();
    if (Windowed() && m_pStepWindow->IsCancelled()) return false;
    return !g_bEscapeAbort;
}

void CDevice::DownloadStep(int step)
{
    if (m_pStepWindow) m_pStepWindow->SetStep(step);
}

// The calls count up and down, so each one needs its FinishedWaitingForResponse; nested waits keep
// the cursor until the last has ended.
void CDevice::WaitingForResponse() { DoWaitCursor(1); }

void CDevice::FinishedWaitingForResponse() { DoWaitCursor(-1); }

// Takes an absolute level where MayContinue takes an increment, and both write the same position
// and total. A maximum of -1 keeps the present range.
void CDevice::SetProgressLevel(int level, int maximum)
{
    const bool drives = HasBar(ActivityCode) || IsFlashReport(ActivityCode);
    if (maximum != -1 && static_cast<unsigned>(maximum) != m_nProgressTotal && drives) {
        m_nProgressTotal = static_cast<unsigned>(maximum);
        if (m_pStepWindow) m_pStepWindow->SetRange(0, BarValue(m_nProgressTotal));
    }
    if (static_cast<unsigned>(level) != m_nProgressPosition) {
        m_nProgressPosition = static_cast<unsigned>(level);
        // The position is recorded for every activity, but only those with a bar or a flash report
        // move the window.
        if (drives) {
            if (m_pStepWindow) m_pStepWindow->SetPosition(BarValue(m_nProgressPosition));
            if ((IsFirmware(ActivityCode) || IsFileOrFlash(ActivityCode)) && m_nProgressPosition >= m_nProgressTotal)
                ShowDoNotPowerCycle();
        }
    }
}

void CDevice::ReceivedDataLockSemaphoreWasChanged()
{
    if (!m_pSerComm) return;
    const int counter = GetProcessReceivedDataLockSemaphore();
    // Acts only when the monitor's state has to change: a counter going from 0 to 1 pauses it, 1
    // to 2 and back to 1 does nothing, and the return to 0 resumes it.
    if (counter > 0 && !m_pSerComm->IsMonitorPaused()) {
        m_pSerComm->SetMonitorHeld(TRUE);
        m_pSerComm->PauseMonitor();
    } else if (counter == 0 && m_pSerComm->IsMonitorPaused()) {
        m_pSerComm->SetMonitorHeld(FALSE);
        m_pSerComm->ResumeMonitor();
    }
}

// Posted, not sent: the call returns at once and the main window handles the notice later from its
// message queue.
void CDevice::DeviceDetected() { PostMessage(MainWindowObject(), WM_DEVICE_DETECTED, 0, 0); }
