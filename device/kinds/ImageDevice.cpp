/*
 * Moves whole pictures over the serial port and shows their progress. Sending compacts the region,
 * claims a frame buffer with a menu command, then writes the header and the code bytes. Receiving
 * reads coded bytes into a global block under a deadline and expands run lengths before handing
 * the block to the caller. For transfers the base class drives, the overrides check ActivityCode
 * and leave other activities to CDevice: PrepareDownloadStatus makes the box, MayContinue and
 * SetProgressLevel move it, and CloseDownloadStatus removes it.
 */
#include "device/kinds/ImageDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/ImageCodecs.h"
#include "devcomm/PushedImageWire.h"
#include "devcomm/WireConstants.h"
#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "framework/gui/TimeCriticalScope.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"
#include "services/ProgressDlg.h"

ORV_IMPLEMENT_SERIAL_CLASS(CImageDevice, CDevice, 0)

namespace {

constexpr const char* kUploadTitle = "Uploading image from the device...";
constexpr const char* kDownloadTitle = "Downloading image to the device...";
constexpr unsigned kImgputReplyMs = 1000;
// The whole receive may take twice the time its largest form needs on the
// line, and this much more, however the bytes trickle in.
constexpr long long kReceiveSlackMs = 1000;
// Between two pumps of the window messages (ESC) while bytes arrive.
constexpr auto kPumpEvery = std::chrono::milliseconds(50);

long long ReceiveDeadlineMs(size_t maximumBytes, int baud)
{
    // A rate of zero or less counts as 9600 baud, which also keeps the division below from meeting
    // zero.
    const long long rate = baud > 0 ? baud : 9600;
    // Each byte is counted as ten bits on the line. 460800 bytes at 115200 baud give 80000 ms,
    // already doubled, and with the slack 81000 ms.
    return 2 * static_cast<long long>(maximumBytes) * 10 * 1000 / rate + kReceiveSlackMs;
}

// The last four characters of "0000" and the number: 12345 -> "2345", -1 -> "00-1".
CString HeaderField(int value)
{
    CString text;
    text.Format("0000%d", value);
    return text.Right(4);
}

// Rounds up, so a last partial step still counts: 5 pixels at step 2 give (5 + 2 - 1) / 2 = 3.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

CImageDevice::CImageDevice() = default;

CImageDevice::CImageDevice(HREADER_MESSAGE_SINK* messageSink, HSCRIPT_TRANSFER_SINK* scriptSink,
                           HSCRIPT_HANDLE_CREATE_SINK* createSink, HSCRIPT_HANDLE_DELETE_SINK* deleteSink,
                           HFILE_TRANSFER_SINK* fileSink, HCODE_TRANSFER_SINK* codeSink)
    : CDevice(messageSink, scriptSink, createSink, deleteSink, fileSink, codeSink)
{}

CImageDevice::~CImageDevice() { delete m_pImageStatusBox; }

BOOL CImageDevice::SendImage(CDib* image, CRect region, int step, int buffer)
{
    if (!image) return FALSE;
    if (image->IsKindOf(ORV_RUNTIME_CLASS(CTdx))) return SendTdxImage(static_cast<CTdx*>(image), region, step, buffer);
    CTdx gray(image);
    return SendTdxImage(&gray, region, step, buffer);
}

BOOL CImageDevice::SendTdxImage(CTdx* tdx, CRect region, int step, int buffer)
{
    // A step below 1 would loop for ever and an empty region has nothing to say.
    if (!tdx || !m_pSerComm || step < 1 || region.right <= region.left || region.bottom <= region.top) return FALSE;
    const int width = region.right - region.left, height = region.bottom - region.top;
    std::vector<BYTE> code;
    try {
        // Two bytes are set aside for each pixel of the region, whatever the step: 640 by 480
        // takes 614400. Compress is not told the size, so the room must cover its longest output.
        code.assign(size_t(2) * size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    const std::unique_ptr<IOperationReport> progress = CreateProgressWindow("Compacting Image Data", true);
    // Compacting comes before the menu command, so the device does not wait for it between its
    // acknowledgement and the image bytes.
    const UINT size = tdx->Compress(code.data(), region, step, progress.get());

    CString header = kSendHeader;
    // Seven fields of four characters follow the prefix. Region (0, 0, 640, 480) at step 2 gives
    // 0320 0240 0000 0000 0640 0480 0002, sent without the blanks.
    for (int field :
         {CeilDiv(width, step), CeilDiv(height, step), region.left, region.top, region.right, region.bottom, step})
        header += HeaderField(field);

    CString title;
    title.Format("Sending Image Data to Serial Port %d", m_pSerComm->GetPortNumber());
    progress->SetStatusText(title);
    progress->SetRange(0, int(size));
    progress->SetPosition(0);

    CString command, reply;
    // The status is the character before the reply's last one, and only an ACK there lets the
    // header and code go out.
    command.Format("imgput%dN.", buffer);
    // A device not ready answers with NAK or ENQ: that is a refusal too.
    if (!SendMenuCommand(command, reply, kImgputReplyMs) || reply[reply.GetLength() - 2] != char(wire::ACK))
        return FALSE;
    m_pSerComm->WriteString(header);
    for (UINT i = 0; i < size; ++i) {
        progress->SetPosition(int(i));
        m_pSerComm->WriteByte(code[i]);
    }
    return TRUE;
}

HGLOBAL CImageDevice::ReceiveImage(const char* sizeText, int mode, int* width, int* height, BOOL showProgress)
{
    long n = 0;
    // Reading stops at the first character that is no digit. "06400480" becomes 6400480 and splits
    // into 640 and 480; a short "640" gives width 0, so nothing is received.
    for (int i = 0; sizeText && i < 8 && sizeText[i] >= '0' && sizeText[i] <= '9'; ++i)
        n = n * 10 + (sizeText[i] - '0');
    const int w = int(n / 10000), h = int(n % 10000);
    if (width) *width = w;
    if (height) *height = h;
    if (!m_pSerComm || w < 1 || h < 1 || w > kMaxReceiveSide || h > kMaxReceiveSide ||
        (mode != 0 && mode != 1 && mode != 8))
        return nullptr;
    const unsigned pixels = unsigned(w) * unsigned(h);
    // Half as much again as one byte per pixel: 640 by 480 takes 460800 bytes. This room bounds
    // the code bytes, the expansion and the returned block, and it sets the deadline.
    const size_t room = size_t(1.5 * pixels);
    GlobalBlock received(GlobalAlloc(room)), work(GlobalAlloc(room));
    BYTE* const data = static_cast<BYTE*>(GlobalLock(received.get()));
    BYTE* const workData = static_cast<BYTE*>(GlobalLock(work.get()));
    if (!data || !workData) return nullptr;

    // The window itself, not only its report: it goes out of sight once the
    // pixels are in and holds the mouse until they are expanded.
    std::unique_ptr<CProgressDlg> progress;
    if (showProgress) {
        progress = std::make_unique<CProgressDlg>(kUploadTitle, TRUE, nullptr);
        progress->SetRange(0, int(pixels));
        progress->HoldMouse(true);
    }
    size_t at = 0;
    push_wire::CodedRead read;
    {
        TimeCriticalScope priority;
        const auto begun = DeviceClock().Now();
        const auto deadline = begun + std::chrono::milliseconds(ReceiveDeadlineMs(room, m_pSerComm->GetBaudRate()));
        auto pumped = begun;
        auto start = begun;
        // The reader gets the port and the clock through these callbacks. They refer to the local
        // start, so line must not outlive this block. Anything but exactly one byte read counts as
        // nothing received.
        const push_wire::CODED_LINE line{
            .ReadByte = [this](unsigned char* byte,
                               unsigned timeoutMs) { return m_pSerComm->Read(byte, 1, timeoutMs) == 1 ? 1 : 0; },
            .RestartClock = [&start] { start = DeviceClock().Now(); },
            .ElapsedMs = [&start] { return static_cast<unsigned long long>(DeviceClock().ElapsedMs(start)); },
        };
        auto taken = [&](size_t, uint64_t counted) {
            if (progress) progress->SetPosition(int(std::min<uint64_t>(counted, pixels)));
            // A full count is accepted before the deadline and ESC are looked at, so a picture
            // whose last byte comes late is still kept.
            if (counted >= pixels) return true;
            const auto now = DeviceClock().Now();
            if (now >= deadline) return false;
            if (now - pumped >= kPumpEvery) {
                pumped = now;
                PumpPendingMessages();
                if (g_bEscapeAbort) return false;
            }
            return true;
        };
        // The variable at receives the number of code bytes stored, which the expansion below
        // takes as its count of runs.
        read = push_wire::ReadCodedPixels(line, push_wire::CodedEnd::AfterOneSilentRead, mode, pixels, data, room, &at,
                                          taken);
        if (progress) {
            progress->SetPosition(int(pixels));
            progress->ShowWindow(FALSE);
        }
    }
    // A picture that did not come whole is none: zeros would pass for pixels.
    const bool complete = read == push_wire::CodedRead::Whole;
    if (complete && mode == 1) {
        // Expanding in place would overwrite runs not yet read, so the pixels go to the work block
        // and are copied back into the block the caller gets.
        DecompactRunLengths(workData, data, unsigned(at), unsigned(room), showProgress);
        std::memcpy(data, workData, room);
    }
    if (progress) progress->HoldMouse(false);
    // The image came by request; a capture waiting for a pushed one would take
    // the next bytes for its own.
    if (auto* handler = GetCommandHandler()) handler->DisarmCapture();
    if (!complete) return nullptr;
    // Release gives the handle up to the caller; until then it belongs to received.
    GlobalUnlock(received.get());
    return received.Release();
}

void CImageDevice::DecompactRunLengths(BYTE* out, const BYTE* runs, unsigned count, unsigned size, BOOL showProgress)
{
    std::unique_ptr<IOperationReport> progress;
    if (showProgress) {
        progress = CreateProgressWindow("Decompacting image...", true);
        progress->SetRange(0, int(count) - 1);
    }
    std::function<void(uint32_t)> eachRun;
    if (progress) eachRun = [&](uint32_t run) { progress->SetPosition(int(run)); };
    // Run bytes 3, 2 become 1 1 1 0 0. Bytes 0, 10 become 265 pixels of 1, because the 0 adds 255
    // without changing the value.
    image_codec::ExpandRuns(runs, count, size, 1, 0, out, size, eachRun);
}

bool CImageDevice::IsImageActivity() const
{
    return ActivityCode == activity::ImageArriving || ActivityCode == activity::ImageSending;
}

bool CImageDevice::BoxShown() const
{
    // The box object also exists, without a window, for transfers that are not shown, so the
    // pointer alone does not tell.
    return m_pImageStatusBox && ShowsTransferBox() && m_pImageStatusBox->IsCreated();
}

// Preview frames follow one another; a box for each would only flicker.
bool CImageDevice::ShowsTransferBox() const
{
    const auto* handler = GetCommandHandler();
    return m_bShowTransferBox && !(handler && handler->IsPreviewMode());
}

void CImageDevice::PrepareDownloadStatus(HWSTRING* title)
{
    if (!IsImageActivity()) {
        CDevice::PrepareDownloadStatus(title);
        return;
    }
    // MayContinue adds to the position and compares the total, so both must start from 0 for each
    // transfer.
    m_nProgressPosition = m_nProgressTotal = 0;
    delete m_pImageStatusBox;
    m_pImageStatusBox = new CProgressDlg();
    if (!ShowsTransferBox()) return;
    m_pImageStatusBox->Create(ActivityCode == activity::ImageSending ? kDownloadTitle : kUploadTitle, TRUE, nullptr);
    m_pImageStatusBox->SetRange(0, int(m_nProgressTotal));
    m_pImageStatusBox->HoldMouse(true);
}

void CImageDevice::CloseDownloadStatus()
{
    if (!IsImageActivity()) {
        CDevice::CloseDownloadStatus();
        return;
    }
    if (BoxShown()) {
        m_pImageStatusBox->SetPosition(int(m_nProgressTotal));
        m_pImageStatusBox->ShowWindow(FALSE);
        m_pImageStatusBox->HoldMouse(false);
    }
    delete m_pImageStatusBox;
    m_pImageStatusBox = nullptr;
    if (auto* handler = GetCommandHandler()) handler->DisarmCapture();
}

bool CImageDevice::MayContinue(unsigned int done, unsigned int total, bool pollOnly)
{
    if (!IsImageActivity()) return CDevice::MayContinue(done, total, pollOnly);
    if (!pollOnly) {
        if (total != m_nProgressTotal) {
            m_nProgressTotal = total;
            if (BoxShown()) {
                m_pImageStatusBox->SetRange(0, int(total));
                CString title;
                title.Format(ActivityCode == activity::ImageArriving ? "Uploading %d byte image from the device..."
                                                                     : "Downloading %d byte image to the device...",
                             int(total));
                m_pImageStatusBox->SetStatusText(title);
            }
        }
        if (done > 0) {
            // done is the amount since the last call, not a running sum: two calls with 100 leave
            // the position at 200. SetProgressLevel sets the absolute position instead.
            m_nProgressPosition += done;
            if (BoxShown()) m_pImageStatusBox->SetPosition(int(m_nProgressPosition));
        }
    }
    // Pumping first lets a cancel or ESC already waiting in the queue take effect in this same
    // call. A poll skips the progress but still comes through here.
    PumpPendingMessages();
    if (m_pImageStatusBox && m_pImageStatusBox->m_bCancelled) return false;
    return !g_bEscapeAbort;
}

void CImageDevice::DownloadStep(int step)
{
    if (!IsImageActivity()) CDevice::DownloadStep(step);
}

void CImageDevice::SetProgressLevel(int level, int maximum)
{
    if (!IsImageActivity()) {
        CDevice::SetProgressLevel(level, maximum);
        return;
    }
    // A maximum of -1 leaves the total as it is.
    if (maximum != -1 && unsigned(maximum) != m_nProgressTotal) {
        m_nProgressTotal = unsigned(maximum);
        if (m_pStepWindow) m_pStepWindow->SetRange(0, maximum);
    }
    if (unsigned(level) != m_nProgressPosition) {
        m_nProgressPosition = unsigned(level);
        if (BoxShown()) m_pImageStatusBox->SetPosition(level);
    }
}
