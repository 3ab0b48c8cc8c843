// Pictures the device pushes on its own, outside any tagged command: a raw
// image behind a short ASCII header, or a JPEG file followed by the device's
// "IMGSHP" trailer. The input parser has consumed the start of each; these
// receivers read the rest from the port and show it in an image window.
#include <memory>

#include "app/CaptureApp.h"
#include "app/TempFileNames.h"
#include "app/TemplateDocuments.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HImage.h"
#include "devcomm/PushedImageWire.h"
#include "device/kinds/ImageDevice.h"
#include "framework/SystemError.h"
#include "framework/AtomicFile.h"
#include "framework/Exceptions.h"
#include "framework/gui/TimeCriticalScope.h"
#include "memblock/GlobalMemory.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WaitCursor.h"
#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imageview/TdxDoc.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "resources/StringResources.h"
#include "services/MessagePump.h"
#include "services/ProgressDlg.h"

namespace {

constexpr int kJpegGaugeEnd = 40;
// The port caps every wait at this; the trailer is looked for in a chunk's last
// bytes only, as it is sent.
constexpr push_wire::PUSHED_JPEG_READING kJpegReading{
    .ChunkWaitMs = 600, .TrailerWindow = 15, .TrailerAnyCase = false, .MaximumLength = 8u << 20};

constexpr const char* kRawCutShort = "The pushed image did not arrive whole; nothing is shown.";
constexpr const char* kJpegCutShort = "The pushed JPEG image did not arrive whole; nothing is shown.";
constexpr const char* kJpegStopped = "The pushed JPEG image was stopped; nothing is shown.";
constexpr const char* kJpegTooLong = "The pushed JPEG image was too large; nothing is shown.";

// Reads of the application's port, for the wire reader.
push_wire::ReadBytes PortReader(CSerComm& port)
{
    return [&port](unsigned char* into, unsigned count, unsigned timeoutMs) {
        return unsigned(port.Read(into, count, timeoutMs));
    };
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
    m_strFailureStatus = text;
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText(text);
}

void CCaptureApp::PictureArrivedWhole()
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Only the failure's own text goes: a later word of another part stays.
    if (frame && !m_strFailureStatus.IsEmpty() && frame->MessageText() == m_strFailureStatus)
        frame->SetMessageText(orv::res::LoadResourceString(orv::res::AFX_IDS_IDLEMESSAGE));
    m_strFailureStatus.Empty();
}

BOOL CCaptureApp::ReceiveRawImagePush(int type)
{
    const BOOL progress = GetProfileInt(kSettings, "ShowGauge", 1) != 0;
    g_bEscapeAbort = 0;
    if (type != 0 && type != 1 && type != 8) return FALSE;

    push_wire::PUSHED_HEADER header;
    if (push_wire::ReadHeader(PortReader(m_serComm), &header) != push_wire::HeaderRead::Whole) {
        ShowStatusText(kRawCutShort);
        return TRUE;
    }

    auto* device = dynamic_cast<CImageDevice*>(m_pDevice);
    int width = 0, height = 0;
    // The receiver bounds the size (1..4096 a side) before it allocates, and
    // gives nothing for a picture that did not come whole.
    GlobalBlock block(device ? device->ReceiveImage(header.Text, type, &width, &height, progress) : nullptr);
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
        PictureArrivedWhole();
        document->m_nOriginX = header.Left;
        document->m_nOriginY = header.Top;
        document->m_nStep = header.Step;
    }
    return TRUE;
}

BOOL CCaptureApp::ReceiveJpegPush()
{
    g_bEscapeAbort = 0;
    const BOOL progress = GetProfileInt(kSettings, "ShowGauge", 1) != 0;
    HSTRING received(push_wire::JpegChunk * 4, true);

    std::unique_ptr<CProgressDlg> gauge;
    if (progress) {
        gauge = std::make_unique<CProgressDlg>(kJpegUploadTitle, TRUE, nullptr);
        gauge->m_Gauge.SetRange(0, kJpegGaugeEnd, TRUE);
        gauge->SetCapture();
    }
    HDEVICE_COMMAND_HANDLER* handler = InputCommandHandler();
    push_wire::PUSHED_JPEG_READING reading = kJpegReading;
    if (handler) reading.MaximumLength = handler->MaximumPushedJpegLength;
    int position = 0;
    // A device that streams on without its trailer is stopped by the user.
    auto taken = [&](unsigned, unsigned, bool trailer) {
        if (gauge) gauge->m_Gauge.SetPos(++position, TRUE);
        if (trailer) return true;
        PumpPendingMessages();
        return !g_bEscapeAbort && !(gauge && gauge->m_bCancelled);
    };
    bool tooLong = false;
    push_wire::JpegEnd end;
    {
        TimeCriticalScope priority;
        CWaitCursor wait;
        end = push_wire::ReadJpegStream(PortReader(m_serComm), reading, taken, &received, &tooLong);
    }
    const bool stopped = end == push_wire::JpegEnd::Stopped;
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
    CFileException error;
    if (!WriteWholeFile(path, received.Buffer, received.Length, &error))
        ShowStatusText(FileFailureText("write", path, error.m_lOsError));

    // A stream cut short still decodes, grey below the cut: without its end
    // marker it is no picture.
    HSTRING pixels(received.Length, true);
    int width = 0, height = 0;
    if (!push_wire::DecodeJpeg(received, &pixels, &width, &height)) {
        if (!push_wire::HasEndOfImage(received)) ShowStatusText(kJpegCutShort);
        AfxMessageBox(kCorruptJpeg, MB_OK | MB_ICONSTOP);
        return TRUE;
    }

    HIMAGE image(pixels.Buffer, width, height);
    HSTRING header(64, true), message(received.Length + 256, true);
    if (!image.Encode(wire::image_ship::Jpeg) || !image.FormatWithPayload(&header, &message, true)) message.Copy("");

    auto dib = std::make_unique<CDib>();
    if (!dib->CreateFromPixels(pixels.Buffer, width, height, FALSE, FALSE)) return TRUE;
    const bool preview = handler && handler->IsPreviewMode();
    CDibDoc* document = ReceivedImageDocument(false, ReuseImageWindow(preview), "JPG");
    if (!document) return TRUE;
    document->SetRawImageData(received, TextBytes(DeviceFormatName(wire::image_ship::Jpeg)), message);
    const bool fresh = !ShowsPicture(document);
    document->SetDib(dib.release());
    if (fresh) ZoomUpFreshPicture(document);
    document->m_nOriginX = 0;
    document->m_nOriginY = 0;
    document->m_nStep = 1;
    PictureArrivedWhole();
    return TRUE;
}
