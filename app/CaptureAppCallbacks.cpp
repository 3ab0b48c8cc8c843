// The application's side of the device library's callbacks: images shipped by
// tagged command (or pushed and read by the library), decode results and
// flash images, and the auto-save of received images.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include <array>

#include "app/AutoSaveName.h"
#include "app/CaptureApp.h"
#include "app/CommandCenterDlg.h"
#include "app/FilePrompt.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HImage.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "framework/SystemError.h"
#include "framework/AtomicFile.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WaitCursor.h"
#include "imageview/DibDoc.h"
#include "imaging/Dib.h"
#include "wstrings/HWString.h"

namespace {

constexpr const char* kFlashImageDir = "InitFlashImageDir";

// The file prompt's "Save" title.
constexpr UINT kSaveTitle = 0xF001;

bool AutoSaveWanted(const CCommandCenterDlg* commandCenter)
{
    if (!commandCenter || !commandCenter->IsWindowOpen()) return false;
    const auto* box = qobject_cast<const QCheckBox*>(commandCenter->GetDlgItem(CCommandCenterDlg::IDC_AUTO_SAVE));
    return box ? box->isChecked() : commandCenter->m_bAutoSave != FALSE;
}

HSTRING TextBytes(const char* text)
{
    HSTRING out(16, true);
    out.Copy(text);
    return out;
}

}  // namespace

void CCaptureApp::ImageReceived(int* /*status*/, std::span<char> /*text*/, HTAG_IMAGE_SHIP* command)
{
    CWaitCursor wait;
    if (!command || !command->Payload || command->Payload->Length == 0) return;

    // The command's items and payload as one message, parsed into an image of our own.
    HSTRING header(64, true), message(command->Payload->Length + 256, true);
    if (!command->FormatWithPayload(&header, &message, true)) return;
    HSTRING parsed(&message, true, false);
    HIMAGE image;
    const int result = image.ParseCommand(&parsed, false);
    HDEVICE_COMMAND_HANDLER* handler = InputCommandHandler();
    const bool preview = handler && handler->IsPreviewMode();
    if (result < 0) {
        if (!preview && GetProfileInt(kSettings, "DisplayImageWarningMessages", 0) != 0) {
            const HTAG_PARAMETER* row = image.Parameter(-result);
            CString warning;
            warning.Format(kImageWarning,
                           static_cast<const char*>(
                               CString(reinterpret_cast<const char*>(image.Name.Buffer), int(image.Name.Length))),
                           row ? row->Name.c_str() : "");
            AfxMessageBox(warning, MB_OK | MB_ICONEXCLAMATION);
        }
    } else if (result != wire::status::Success && result != wire::status::UnknownParameter) {
        AfxMessageBox(kCorruptImage, MB_OK | MB_ICONSTOP);
        return;
    }

    const int format = image.F;
    HBITSTRING kept(image.Pixels.Length + 1, true);
    kept.Copy(&image.Pixels);
    // The decoded size is bounded by the image's window (4096 a side); a
    // decoder that gives another count of pixels than its size is no image.
    if (!image.Decode() || image.OutputWidth < 1 || image.OutputHeight < 1 ||
        image.Pixels.Length != unsigned(image.OutputWidth) * unsigned(image.OutputHeight)) {
        AfxMessageBox(kCorruptImage, MB_OK | MB_ICONSTOP);
        return;
    }
    const int width = image.OutputWidth, height = image.OutputHeight;
    // A coded grey image is kept as a TDX file.
    if (format == wire::image_ship::Coded && !HIMAGE::EncodeTdxData(&kept, &image.Pixels, width, height)) {
        AfxMessageBox(kCorruptImage, MB_OK | MB_ICONSTOP);
        return;
    }
    const CString extension = DeviceFormatExtension(format).Mid(1);
    const CString formatName = DeviceFormatName(format);

    auto dib = std::make_unique<CDib>();
    if (!dib->CreateFromPixels(image.Pixels.Buffer, width, height, FALSE, FALSE)) return;
    CDibDoc* document = ReceivedImageDocument(false, ReuseImageWindow(preview), extension);
    if (!document) return;
    document->SetRawImageData(kept, TextBytes(formatName), message);
    const bool fresh = !ShowsPicture(document);
    document->SetDib(dib.release());
    if (fresh) ZoomUpFreshPicture(document);
    document->m_nOriginX = image.L + image.M;
    document->m_nOriginY = image.T + image.M;
    document->m_nStep = image.S;

    if (AutoSaveWanted(m_pCommandCenter)) AutoSaveImage(document, extension);
}

void CCaptureApp::AutoSaveImage(CDibDoc* document, const CString& extension)
{
    const CString folder = m_pCommandCenter ? m_pCommandCenter->m_strAutoSaveFolder : CString();
    // The default folder does not exist on a new machine: it is made on first use.
    if (!folder.IsEmpty()) QDir().mkpath(ToQPath(folder));
    CString path;
    const AutoSaveReservation reservation = ReserveAutoSaveName(folder, extension, path);
    if (reservation != AutoSaveReservation::Reserved) {
        // Told once per folder, not for every picture (a preview brings several a second).
        if (m_strAutoSaveRefusedFolder == folder) return;
        m_strAutoSaveRefusedFolder = folder;
        if (reservation == AutoSaveReservation::NumbersUsedUp)
            AfxMessageBox("The auto-save folder " + folder + " already holds Image_9999; the image was not saved.",
                          MB_OK | MB_ICONEXCLAMATION);
        else
            AfxMessageBox("Unable to save the image in the auto-save folder " + folder, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_strAutoSaveRefusedFolder.Empty();
    // The reserved empty file is replaced whole by the saved one; a failed save
    // (already reported) leaves nothing behind.
    if (!document->DoSave(path, TRUE)) ReleaseAutoSaveName(path);
}

void CCaptureApp::DecodeResultReceived(int* /*status*/, std::span<char> /*text*/, HTAG_DECODE_RESULT* command)
{
    CWaitCursor wait;
    if (!command) return;
    HSTRING data(command->Data.Length + 1, true);
    data.Copy(&command->Data);
    if (command->WCHAR) {
        // UTF-16LE characters, each narrowed to its low byte.
        HWSTRING wide(data.Length / 2 + 1, true);
        wide.CopyFromBytes(&data);
        wide.CopyToHSTRING(&data);
    }
    auto bytes = [](const HSTRING& s) { return CString(reinterpret_cast<const char*>(s.Buffer), int(s.Length)); };
    AppendScanText("\r\nDecoded data result:\r\nAIM ID: " + bytes(command->AID) + "\r\nVLT ID: " + bytes(command->CID) +
                   "\r\nData:   " + bytes(data) + "\r\n");

    if (!command->HOSTACK) return;
    HDEVICE_COMMAND_HANDLER* handler = InputCommandHandler();
    if (!handler || !handler->Dispatcher()) return;
    // The device waits for the acknowledgement: one that did not go out is told, not dropped.
    std::array<char, 256> reason{};
    if (!handler->Dispatcher()->AcknowledgeDecodeResult(reason, command->P, false, 1, 0))
        ShowStatusText(CString("Unable to acknowledge the decode result: ") + CString(reason.data()).TrimRight());
}

void CCaptureApp::FlashImageReceived(int* /*status*/, std::span<char> /*text*/, HTAG_CODE_IMAGE* command)
{
    CWaitCursor wait;
    if (!command) return;
    CFileDialog dialog(FALSE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    dialog.m_title = FrameworkPromptText(kSaveTitle);
    dialog.m_defaultExt = "FMG";
    dialog.m_filters = {{"FMG Files (*.FMG)", "*.FMG"}, {CFileDialog::kAllFilesFilter, "*.*"}};
    dialog.m_initialDir = GetProfilePath(kSettings, kFlashImageDir, "");
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    const int slash = path.ReverseFind('/');
    WriteProfilePath(kSettings, kFlashImageDir, slash >= 0 ? path.Left(slash + 1) : CString());

    HSTRING serialized(command->Payload ? command->Payload->Length + 256 : 256, true);
    bool written = command->SerializeWithPayload(&serialized, true);
    CFileException error;
    // Whole or not at all: a failed write keeps what the file held before.
    if (written) written = WriteWholeFile(path, serialized.Buffer, serialized.Length, &error);
    if (!written)
        AfxMessageBox(FileFailureText("write the flash image file", path, error.m_lOsError),
                      MB_OK | MB_ICONEXCLAMATION);
}

unsigned long long CCaptureApp::InputNotRead() const
{
    const HDEVICE_COMMAND_HANDLER* handler = m_pDevice ? m_pDevice->GetCommandHandler() : nullptr;
    return m_serComm.InputThrownAway() + (handler ? handler->UnrecognisedInput() : 0);
}
