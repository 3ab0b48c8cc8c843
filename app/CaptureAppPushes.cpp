// Pictures the device pushes on its own, outside any tagged command: a raw
// image behind a short ASCII header, or a JPEG file followed by the device's
// "IMGSHP" trailer. The input parser has consumed the start of each; these
// receivers read the rest from the port and show it in an image window.
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CaptureApp.h"
#include "app/TempFileNames.h"
#include "app/TemplateDocuments.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HImage.h"
#include "device/kinds/ImageDevice.h"
#include "framework/AtomicFile.h"
#include "framework/Exceptions.h"
#include "memblock/GlobalMemory.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WaitCursor.h"
#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imageview/TdxDoc.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "services/MessagePump.h"
#include "services/ProgressDlg.h"
#include "strings/Compression.h"

namespace {

constexpr unsigned kRawHeaderLength = 28;
constexpr unsigned kRawHeaderMs = 200;
constexpr unsigned kJpegChunk = 5000;
constexpr unsigned kJpegChunkMs = 600;
constexpr int kJpegGaugeEnd = 40;
// The trailer is looked for in a chunk's last bytes only.
constexpr unsigned kTrailerWindow = 15;
constexpr char kTrailer[] = "IMGSHP";

constexpr const char* kRawCutShort = "The pushed image did not arrive whole; nothing is shown.";
constexpr const char* kJpegCutShort = "The pushed JPEG image did not arrive whole; nothing is shown.";
constexpr const char* kJpegStopped = "The pushed JPEG image was stopped; nothing is shown.";
constexpr const char* kJpegTooLong = "The pushed JPEG image was too large; nothing is shown.";

const BYTE kJpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0};

// A header field read as atoi reads it: leading blanks, a sign, digits.
int FieldValue(const char* header, int offset)
{
    char field[5] = {};
    std::memcpy(field, header + offset, 4);
    return std::atoi(field);
}

// The user-interface thread at time-critical priority while the picture comes.
class TimeCriticalScope {
public:
    TimeCriticalScope() { QThread::currentThread()->setPriority(QThread::TimeCriticalPriority); }
    ~TimeCriticalScope() { QThread::currentThread()->setPriority(QThread::NormalPriority); }
    TimeCriticalScope(const TimeCriticalScope&) = delete;
    TimeCriticalScope& operator=(const TimeCriticalScope&) = delete;
};

// The unlocked block of a received picture, freed on every way out.
class PixelBlock {
public:
    explicit PixelBlock(HGLOBAL block) : m_block(block) {}
    ~PixelBlock()
    {
        if (m_block) GlobalFree(m_block);
    }
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    HGLOBAL get() const { return m_block; }

private:
    HGLOBAL m_block;
};

// The trailer starting within the chunk's last bytes (anywhere in a short one).
bool EndsWithTrailer(const BYTE* chunk, unsigned length)
{
    const unsigned from = length > kTrailerWindow ? length - kTrailerWindow : 0;
    const unsigned trailer = sizeof kTrailer - 1;
    for (unsigned i = from; i + trailer <= length; ++i)
        if (std::memcmp(chunk + i, kTrailer, trailer) == 0) return true;
    return false;
}

bool HasEndOfImage(const HSTRING& data)
{
    for (unsigned i = sizeof kJpegStart; i + 1 < data.Length; ++i)
        if (data.Buffer[i] == 0xFF && data.Buffer[i + 1] == 0xD9) return true;
    return false;
}

HSTRING TextBytes(const char* text)
{
    HSTRING out(32, true);
    out.Copy(text);
    return out;
}

}  // namespace

bool CCaptureApp::ReuseImageWindow(bool evenWithNewWindow) const { return !m_bNewWindow || evenWithNewWindow; }

CDibDoc* CCaptureApp::ReceivedImageDocument(bool tdx, bool reuse, const CString& extension)
{
    CDocTemplate* docTemplate = tdx ? m_pTdxTemplate : m_pBitmapTemplate;
    if (!docTemplate) return nullptr;
    CString name;
    MakeTempFileName(name, extension);
    if (reuse) {
        if (auto* first = dynamic_cast<CDibDoc*>(docTemplate->GetFirstDocument())) {
            // The window's file was another picture: a save must not go there.
            first->SetPathName(name, FALSE);
            first->SetTitle(name);
            return first;
        }
    }
    auto* document = dynamic_cast<CDibDoc*>(NewDocumentWithTempName(docTemplate));
    if (document) document->SetTitle(name);
    return document;
}

bool CCaptureApp::ShowsPicture(CDibDoc* document)
{
    CDib* dib = document ? document->GetDib() : nullptr;
    return dib && !dib->IsEmpty();
}

void CCaptureApp::ZoomUpFreshPicture(CDibDoc* document)
{
    if (auto* view = document ? dynamic_cast<CImgView*>(document->GetFirstView()) : nullptr) view->ZoomUpSmallPicture();
}

void CCaptureApp::ShowStatusText(const CString& text)
{
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText(text);
}

BOOL CCaptureApp::ReceiveRawImagePush(int type)
{
    const BOOL progress = GetProfileInt(kSettings, "ShowGauge", 1) != 0;
    g_bEscapeAbort = 0;
    if (type != 0 && type != 1 && type != 8) return FALSE;

    char header[kRawHeaderLength + 1] = {};
    if (m_serComm.Read(header, kRawHeaderLength, kRawHeaderMs) < kRawHeaderLength) {
        ShowStatusText(kRawCutShort);
        return TRUE;
    }
    const int left = FieldValue(header, 8), top = FieldValue(header, 12), step = FieldValue(header, 24);

    auto* device = dynamic_cast<CImageDevice*>(m_pDevice);
    int width = 0, height = 0;
    // The receiver bounds the size (1..4096 a side) before it allocates, and
    // gives nothing for a picture that did not come whole.
    PixelBlock block(device ? device->ReceiveImage(header, type, &width, &height, progress) : nullptr);
    const BYTE* pixels = block.get() ? static_cast<const BYTE*>(GlobalLock(block.get())) : nullptr;
    if (!pixels) {
        ShowStatusText(kRawCutShort);
        return TRUE;
    }

    CWaitCursor wait;
    CDibDoc* document = nullptr;
    if (type == 8) {
        std::unique_ptr<CTdx> tdx;
        try {
            // The whole block: a busy picture's code is longer than one byte a pixel.
            tdx = std::make_unique<CTdx>(pixels, UINT(GlobalSize(block.get())), width, height, progress);
        } catch (const CUserException&) {
            // Reported by the image.
        }
        if (tdx) {
            auto* tdxDocument = dynamic_cast<CTdxDoc*>(ReceivedImageDocument(true, ReuseImageWindow(false), "TDX"));
            if (tdxDocument) {
                const bool fresh = !ShowsPicture(tdxDocument);
                tdxDocument->SetTdx(tdx.release());
                if (fresh) ZoomUpFreshPicture(tdxDocument);
            }
            document = tdxDocument;
        }
    } else {
        auto dib = std::make_unique<CDib>();
        GlobalUnlock(block.get());
        pixels = nullptr;
        if (dib->CreateFromPixelHandle(block.get(), width, height, progress)) {
            document = ReceivedImageDocument(false, ReuseImageWindow(false), "BMP");
            if (document) {
                const bool fresh = !ShowsPicture(document);
                document->SetDib(dib.release());
                if (fresh) ZoomUpFreshPicture(document);
            }
        }
    }
    if (pixels) GlobalUnlock(block.get());
    if (document) {
        document->m_nOriginX = left;
        document->m_nOriginY = top;
        document->m_nStep = step;
    }
    return TRUE;
}

BOOL CCaptureApp::ReceiveJpegPush()
{
    g_bEscapeAbort = 0;
    const BOOL progress = GetProfileInt(kSettings, "ShowGauge", 1) != 0;
    HSTRING received(kJpegChunk * 4, true);
    received.Copy(kJpegStart, sizeof kJpegStart);

    std::unique_ptr<CProgressDlg> gauge;
    if (progress) {
        gauge = std::make_unique<CProgressDlg>(kJpegUploadTitle, TRUE, nullptr);
        gauge->m_Gauge.SetRange(0, kJpegGaugeEnd, TRUE);
        gauge->SetCapture();
    }
    HDEVICE_COMMAND_HANDLER* handler = InputCommandHandler();
    const unsigned limit = handler ? handler->MaximumPushedJpegLength : 8u << 20;
    bool tooLong = false, stopped = false;
    int position = 0;
    {
        TimeCriticalScope priority;
        CWaitCursor wait;
        std::unique_ptr<BYTE[]> chunk(new BYTE[kJpegChunk]);
        for (;;) {
            const DWORD count = m_serComm.Read(chunk.get(), kJpegChunk, kJpegChunkMs);
            if (count == 0) break;
            if (gauge) gauge->m_Gauge.SetPos(++position, TRUE);
            // Past the limit the stream is read to its end and dropped.
            if (!tooLong && received.Length + count > limit) tooLong = true;
            if (!tooLong) received.Append(chunk.get(), count);
            if (EndsWithTrailer(chunk.get(), count)) break;
            // A device that streams on without its trailer is stopped by the user.
            PumpPendingMessages();
            if (g_bEscapeAbort || (gauge && gauge->m_bCancelled)) {
                stopped = true;
                break;
            }
        }
    }
    if (gauge)
        while (position < kJpegGaugeEnd)
            gauge->m_Gauge.SetPos(++position, TRUE);
    m_serComm.WaitAndPurgeInput(0);
    // The upload is over: its window goes before any report of what came.
    if (gauge) gauge->ReleaseCapture();
    gauge.reset();

    CWaitCursor wait;
    if (stopped || tooLong) {
        ShowStatusText(stopped ? kJpegStopped : kJpegTooLong);
        return TRUE;
    }
    // The bytes as they came, whether or not they decode.
    const CString path = m_strInstallDir + kPushedJpegFile;
    if (!WriteWholeFile(path, received.Buffer, received.Length)) ShowStatusText("Unable to write " + path);

    // A stream cut short still decodes, grey below the cut: without its end
    // marker it is no picture.
    HSTRING pixels(&received, true, false);
    int width = 0, height = 0;
    if (!HasEndOfImage(received) || !DecompressString(&pixels, COMPRESSION_JPEG_SLOW_DCT, &width, &height, false, 0) ||
        width < 1 || height < 1 || pixels.Length != unsigned(width) * unsigned(height)) {
        if (!HasEndOfImage(received)) ShowStatusText(kJpegCutShort);
        AfxMessageBox(kCorruptJpeg, MB_OK | MB_ICONSTOP);
        return TRUE;
    }

    HIMAGE image(pixels.Buffer, width, height);
    HSTRING header(64, true), message(received.Length + 256, true);
    if (!image.Encode(imageship::Jpeg) || !image.FormatWithPayload(&header, &message, true)) message.Copy("");

    auto dib = std::make_unique<CDib>();
    if (!dib->CreateFromPixels(pixels.Buffer, width, height, FALSE, FALSE)) return TRUE;
    const bool preview = handler && handler->IsPreviewMode();
    CDibDoc* document = ReceivedImageDocument(false, ReuseImageWindow(preview), "JPG");
    if (!document) return TRUE;
    document->SetRawImageData(received, TextBytes(DeviceFormatName(imageship::Jpeg)), message);
    const bool fresh = !ShowsPicture(document);
    document->SetDib(dib.release());
    if (fresh) ZoomUpFreshPicture(document);
    document->m_nOriginX = 0;
    document->m_nOriginY = 0;
    document->m_nStep = 1;
    return TRUE;
}
