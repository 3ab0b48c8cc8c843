#include "device/kinds/ImageDevice.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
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
    const long long rate = baud > 0 ? baud : 9600;
    return 2 * static_cast<long long>(maximumBytes) * 10 * 1000 / rate + kReceiveSlackMs;
}

// The last four characters of "0000" and the number: 12345 -> "2345", -1 -> "00-1".
CString HeaderField(int value)
{
    CString text;
    text.Format("0000%d", value);
    return text.Right(4);
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The time-critical priority of the receive loop, undone on every exit.
class TimeCriticalThread {
public:
    TimeCriticalThread() { QThread::currentThread()->setPriority(QThread::TimeCriticalPriority); }
    ~TimeCriticalThread() { QThread::currentThread()->setPriority(QThread::NormalPriority); }
};

// A zero-filled block, locked, freed unless released.
struct LockedBlock {
    explicit LockedBlock(size_t size) : handle(GlobalAlloc(size)), data(static_cast<BYTE*>(GlobalLock(handle))) {}
    ~LockedBlock()
    {
        if (handle) GlobalFree(handle);
    }
    HGLOBAL Release()
    {
        GlobalUnlock(handle);
        return std::exchange(handle, nullptr);
    }
    HGLOBAL handle;
    BYTE* data;
};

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
        code.assign(size_t(2) * size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    CProgressDlg progress("Compacting Image Data", TRUE, nullptr);
    const UINT size = tdx->Compress(code.data(), region, step, &progress);

    CString header = kSendHeader;
    for (int field :
         {CeilDiv(width, step), CeilDiv(height, step), region.left, region.top, region.right, region.bottom, step})
        header += HeaderField(field);

    CString title;
    title.Format("Sending Image Data to Serial Port %d", m_pSerComm->GetPortNumber());
    progress.SetWindowText(title);
    progress.m_Gauge.SetRange(0, int(size), TRUE);
    progress.m_Gauge.SetPos(0, TRUE);

    CString command, reply;
    command.Format("imgput%dN.", buffer);
    // A device not ready answers with NAK or ENQ: that is a refusal too.
    if (!SendMenuCommand(command, reply, kImgputReplyMs) || reply[reply.GetLength() - 2] != char(wire::ACK))
        return FALSE;
    m_pSerComm->WriteString(header);
    for (UINT i = 0; i < size; ++i) {
        progress.m_Gauge.SetPos(int(i), TRUE);
        m_pSerComm->WriteByte(code[i]);
    }
    return TRUE;
}

HGLOBAL CImageDevice::ReceiveImage(const char* sizeText, int mode, int* width, int* height, BOOL showProgress)
{
    long n = 0;
    for (int i = 0; sizeText && i < 8 && sizeText[i] >= '0' && sizeText[i] <= '9'; ++i)
        n = n * 10 + (sizeText[i] - '0');
    const int w = int(n / 10000), h = int(n % 10000);
    if (width) *width = w;
    if (height) *height = h;
    if (!m_pSerComm || w < 1 || h < 1 || w > kMaxReceiveSide || h > kMaxReceiveSide ||
        (mode != 0 && mode != 1 && mode != 8))
        return nullptr;
    const unsigned pixels = unsigned(w) * unsigned(h);
    const size_t room = size_t(1.5 * pixels);
    LockedBlock received(room), work(room);
    if (!received.data || !work.data) return nullptr;

    std::unique_ptr<CProgressDlg> progress;
    if (showProgress) {
        progress = std::make_unique<CProgressDlg>(kUploadTitle, TRUE, nullptr);
        progress->m_Gauge.SetRange(0, int(pixels), TRUE);
        progress->SetCapture();
    }
    size_t at = 0;
    unsigned counted = 0;
    bool whole = true;
    {
        TimeCriticalThread priority;
        const auto begun = DeviceClock().Now();
        const auto deadline = begun + std::chrono::milliseconds(ReceiveDeadlineMs(room, m_pSerComm->GetBaudRate()));
        auto pumped = begun;
        // One more byte of a group, or false when none came in time or there is no room.
        auto next = [&]() {
            BYTE b;
            if (at >= room || m_pSerComm->Read(&b, 1, kReceiveByteMs) != 1) return false;
            received.data[at++] = b;
            return true;
        };
        for (;;) {
            const auto start = DeviceClock().Now();
            BYTE b;
            if (at >= room || m_pSerComm->Read(&b, 1, kReceiveByteMs) != 1) break;
            if (mode == 8) {
                received.data[at++] = b;
                // Two pixels a group: an escape's value runs into the next byte.
                if ((b >> 4) == 8) {
                    whole = next();
                    if (whole && (received.data[at - 1] & 0xF) == 8) whole = next();
                } else if ((b & 0xF) == 8) {
                    whole = next();
                }
                counted += 2;
            } else if (mode == 1) {
                received.data[at++] = b;
                counted += b ? b : 255;
            } else {
                for (int bit = 7; bit >= 0 && at < room; --bit)
                    received.data[at++] = (b >> bit) & 1;
                counted += 8;
            }
            if (progress) progress->m_Gauge.SetPos(int(std::min(counted, pixels)), TRUE);
            const auto now = DeviceClock().Now();
            if (!whole || counted >= pixels || now - start >= std::chrono::milliseconds(kReceiveByteMs) ||
                now >= deadline)
                break;
            if (now - pumped >= kPumpEvery) {
                pumped = now;
                PumpPendingMessages();
                if (g_bEscapeAbort) break;
            }
        }
        if (progress) {
            progress->m_Gauge.SetPos(int(pixels), TRUE);
            progress->ShowWindow(FALSE);
        }
    }
    // A picture that did not come whole is none: zeros would pass for pixels.
    const bool complete = whole && counted >= pixels;
    if (complete && mode == 1) {
        DecompactRunLengths(work.data, received.data, unsigned(at), unsigned(room), showProgress);
        std::memcpy(received.data, work.data, room);
    }
    if (progress) progress->ReleaseCapture();
    // The image came by request; a capture waiting for a pushed one would take
    // the next bytes for its own.
    if (auto* handler = GetCommandHandler()) handler->DisarmCapture();
    return complete ? received.Release() : nullptr;
}

void CImageDevice::DecompactRunLengths(BYTE* out, const BYTE* runs, unsigned count, unsigned size, BOOL showProgress)
{
    std::unique_ptr<CProgressDlg> progress;
    if (showProgress) {
        progress = std::make_unique<CProgressDlg>("Decompacting image...", TRUE, nullptr);
        progress->m_Gauge.SetRange(0, int(count) - 1, TRUE);
    }
    BYTE value = 1;
    unsigned at = 0;
    auto put = [&](unsigned n) {
        const unsigned k = std::min(n, size - at);
        std::memset(out + at, value, k);
        at += k;
    };
    for (unsigned i = 0; i < count && at < size; ++i) {
        if (progress) progress->m_Gauge.SetPos(int(i), TRUE);
        const BYTE run = runs[i];
        if (run == 0) {
            put(255);
        } else if (i == 0 && run == 1) {
            value = 0;  // the image starts with a 0 pixel
        } else {
            put(run);
            value ^= 1;
        }
    }
}

bool CImageDevice::IsImageActivity() const
{
    return ActivityCode == activity::ImageArriving || ActivityCode == activity::ImageSending;
}

bool CImageDevice::BoxShown() const
{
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
    m_nProgressPosition = m_nProgressTotal = 0;
    delete m_pImageStatusBox;
    m_pImageStatusBox = new CProgressDlg();
    if (!ShowsTransferBox()) return;
    m_pImageStatusBox->Create(ActivityCode == activity::ImageSending ? kDownloadTitle : kUploadTitle, TRUE, nullptr);
    m_pImageStatusBox->m_Gauge.SetRange(0, int(m_nProgressTotal), TRUE);
    m_pImageStatusBox->SetCapture();
}

void CImageDevice::CloseDownloadStatus()
{
    if (!IsImageActivity()) {
        CDevice::CloseDownloadStatus();
        return;
    }
    if (BoxShown()) {
        m_pImageStatusBox->m_Gauge.SetPos(int(m_nProgressTotal), TRUE);
        m_pImageStatusBox->ShowWindow(FALSE);
        m_pImageStatusBox->ReleaseCapture();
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
                m_pImageStatusBox->m_Gauge.SetRange(0, int(total), TRUE);
                CString title;
                title.Format(ActivityCode == activity::ImageArriving ? "Uploading %d byte image from the device..."
                                                                     : "Downloading %d byte image to the device...",
                             int(total));
                m_pImageStatusBox->SetWindowText(title);
            }
        }
        if (done > 0) {
            m_nProgressPosition += done;
            if (BoxShown()) m_pImageStatusBox->m_Gauge.SetPos(int(m_nProgressPosition), TRUE);
        }
    }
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
    if (maximum != -1 && unsigned(maximum) != m_nProgressTotal) {
        m_nProgressTotal = unsigned(maximum);
        if (m_pStepWindow) m_pStepWindow->SetRange(0, maximum);
    }
    if (unsigned(level) != m_nProgressPosition) {
        m_nProgressPosition = unsigned(level);
        if (BoxShown()) m_pImageStatusBox->m_Gauge.SetPos(level, TRUE);
    }
}
