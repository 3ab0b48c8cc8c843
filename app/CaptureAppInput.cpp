// The application's side of what the device sends on its own: the parser run
// on WM_SERCOMM_DATA, its receivers, and the scan data window it echoes to.
#include <QMdiArea>

#include <array>
#include <chrono>

#include "app/TemplateDocuments.h"
#include "app/CaptureApp.h"
#include "strings/ControlChars.h"
#include "app/InputParser.h"
#include "services/MessagePump.h"
#include "app/ScanDataDoc.h"
#include "app/ScanView.h"
#include "app/StickyChildWnd.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/TagDispatcher.h"
#include "device/object/Device.h"
#include "framework/qt/DocTemplate.h"
#include "framework/gui/WaitCursor.h"
#include "framework/ScopedValue.h"

namespace {

// Process-wide, so that a sequence split across two notifications is still
// recognised; nothing resets it, not even closing the port.
CInputRecogniser g_SerialInputRecogniser;

constexpr UINT kScanTemplateResource = 5;
// A device that never falls quiet cannot hold the program for longer.
constexpr auto kQuietParseLimit = std::chrono::seconds(3);

class PortInput final : public CInputParserHost {
public:
    // Each read waits up to waitMs for its byte; the bytes of first come before the port's.
    explicit PortInput(CCaptureApp& app, unsigned waitMs = 0, const CString& first = CString())
        : m_app(app), m_waitMs(waitMs), m_first(first)
    {}
    // The parse is done with the port: its monitor watches it again.
    ~PortInput() override { m_app.m_serComm.ResumeMonitor(); }

    bool ReadInputByte(BYTE& b) override
    {
        if (m_firstTaken < m_first.GetLength()) {
            b = static_cast<BYTE>(m_first[m_firstTaken++]);
            ++m_taken;
            return true;
        }
        if (m_app.m_serComm.Read(&b, 1, m_waitMs) != 1) return false;
        ++m_taken;
        return true;
    }
    size_t Taken() const { return m_taken; }
    bool DemoModeEnabled() override { return m_app.m_bDemoModeEnable != FALSE; }

    void RunReceiver(CInputRecogniser::Action action, int pushedImageType) override
    {
        HDEVICE_COMMAND_HANDLER* handler = m_app.InputCommandHandler();
        switch (action) {
        case CInputRecogniser::Action::TaggedCommand:
            g_bEscapeAbort = 0;
            if (handler && handler->Dispatcher()) {
                // The dispatcher reads the rest of the frame itself; its text is not wanted.
                std::array<char, 1024> result{};
                handler->Dispatcher()->DispatchString(result, "\x16\xfe");
            }
            break;
        // The application's receivers take the pushed picture off the port.
        case CInputRecogniser::Action::RawImagePush: m_app.ReceiveRawImagePush(pushedImageType); break;
        case CInputRecogniser::Action::JpegPush: m_app.ReceiveJpegPush(); break;
        case CInputRecogniser::Action::TransportDemo: m_app.ShowTransportDemo(); break;
        case CInputRecogniser::Action::MedicalDemo: m_app.ShowMedicalDemo(); break;
        case CInputRecogniser::Action::ManufacturingDemo: m_app.ShowManufacturingDemo(); break;
        case CInputRecogniser::Action::ShipmentDemo: m_app.ShowShipmentDemo(); break;
        case CInputRecogniser::Action::None: break;
        }
    }

    void FlushEcho(const CString& text) override { m_app.AppendDeviceText(text); }

private:
    CCaptureApp& m_app;
    unsigned m_waitMs;
    CString m_first;
    int m_firstTaken = 0;
    size_t m_taken = 0;
};

}  // namespace

int CCaptureApp::ProcessSerialInput()
{
    if (!m_serComm.IsOpen() || m_bParsingInput) return 0;
    // The library is reading the link itself, or the device object is in a
    // connection or presence check whose waits let this message through; the
    // device object re-arms the monitor once its received-data lock is released.
    if (m_pDevice && (m_pDevice->ActivityCode != 0 || m_pDevice->IsBusy())) return 0;

    const ScopedValue<BYTE> parsing(m_bParsingInput, TRUE);
    PortInput input(*this);
    const int length = ParseWaitingInput(g_SerialInputRecogniser, input);
    PumpPendingMessages();
    return length;
}

void CCaptureApp::ParseInputUntilQuiet(unsigned quietMs)
{
    if (!m_serComm.IsOpen() || m_bParsingInput) return;
    if (m_pDevice && (m_pDevice->ActivityCode != 0 || m_pDevice->IsBusy())) return;
    const ScopedValue<BYTE> parsing(m_bParsingInput, TRUE);
    PortInput input(*this, quietMs);
    const auto start = std::chrono::steady_clock::now();
    // A piece ends at the echo limit or at the quiet; only the quiet ends the wait.
    while (std::chrono::steady_clock::now() - start < kQuietParseLimit) {
        const size_t before = input.Taken();
        if (ParseWaitingInput(g_SerialInputRecogniser, input) != 0 || input.Taken() == before) break;
    }
}

void CCaptureApp::ParseReceivedInput(const CString& bytes)
{
    if (bytes.IsEmpty()) return;
    if (!m_serComm.IsOpen() || m_bParsingInput) {
        // Not shown, so counted as input not read.
        if (HDEVICE_COMMAND_HANDLER* handler = InputCommandHandler())
            handler->AddUnrecognisedInput(static_cast<unsigned long long>(bytes.GetLength()));
        return;
    }
    const ScopedValue<BYTE> parsing(m_bParsingInput, TRUE);
    PortInput input(*this, 0, bytes);
    // A piece ends at the echo limit; the bytes are parsed whole.
    while (input.Taken() < static_cast<size_t>(bytes.GetLength())) {
        const size_t before = input.Taken();
        ParseWaitingInput(g_SerialInputRecogniser, input);
        if (input.Taken() == before) break;
    }
}

HDEVICE_COMMAND_HANDLER* CCaptureApp::InputCommandHandler()
{
    return m_pDevice ? m_pDevice->GetCommandHandler() : nullptr;
}

void CCaptureApp::AppendScanText(const CString& text)
{
    if (text.IsEmpty() || !m_pScanTemplate) return;
    if (auto* document = dynamic_cast<CScanDataDoc*>(m_pScanTemplate->GetFirstDocument())) document->AppendText(text);
}

void CCaptureApp::AppendDeviceText(const CString& bytes)
{
    if (!ExpandControlCharsSetting()) {
        AppendScanText(bytes);
        return;
    }
    CWaitCursor wait;
    AppendScanText(ControlCharsToText(reinterpret_cast<const BYTE*>(static_cast<const char*>(bytes)),
                                      static_cast<UINT>(bytes.GetLength()), "[", "]"));
}

CDocTemplate* CCaptureApp::ScanDataTemplate()
{
    if (!m_pScanTemplate) {
        m_pScanTemplate = new CMultiDocTemplate(
            kScanTemplateResource, CScanDataDoc::kTemplateStrings, [] { return new CScanDataDoc; },
            [] { return new CStickyChildWnd; }, [] { return new CScanView; });
        AddDocTemplate(m_pScanTemplate);
    }
    return m_pScanTemplate;
}

CDocument* CCaptureApp::OpenScanDataWindow()
{
    CDocTemplate* scanTemplate = ScanDataTemplate();
    CDocument* document = scanTemplate ? scanTemplate->OpenDocumentFile(nullptr, FALSE) : nullptr;
    if (!document) return nullptr;
    document->SetTitle(kScanWindowTitle);
    if (auto* frame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(scanTemplate))) frame->InitialShow();
    return document;
}
