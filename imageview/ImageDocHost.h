#pragma once
// What the image documents need of the program they run in: the decoder
// library's binding, the scan data window, the program's file prompt, the
// status bar's image view, the Command Center's box and the device. The
// application object is the host and installs itself at start-up; until one
// is installed, the default host has no decoder, drops scan text and prompts
// for nothing, and has no status bar, Command Center or device.
#include "framework/CString.h"
#include "framework/Types.h"
#include "outside/imgread32/ImgRead32.h"

class CDocTemplate;
class CImageDevice;
class CImgView;

class CImageDocHost {
public:
    virtual ~CImageDocHost() = default;

    // The decoder's entry points (null when no decoder library is bound) and
    // its revision text.
    virtual QzDecodeFn DecoderDecode() const { return nullptr; }
    virtual QzGetDecodeTimeFn DecoderDecodeTime() const { return nullptr; }
    virtual CString DecoderRevisionText() const { return CString(); }
    // Appends text to the scan data window.
    virtual void AppendScanText(const CString& text) { (void)text; }
    // The program's open and save prompt: TRUE when the user chose fileName.
    virtual BOOL PromptForFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog,
                                   CDocTemplate* docTemplate)
    {
        (void)fileName, (void)titleId, (void)flags, (void)openDialog, (void)docTemplate;
        return FALSE;
    }
    // The image view whose cursor, zoom and colour the status bar shows (null: none).
    virtual void SetCurrentImageView(CImgView* view) { (void)view; }
    // Fills the Command Center's command box, when it is open; nothing is sent.
    virtual void SetCommandCenterText(const CString& text) { (void)text; }
    // The application's device object when it is an imager; else null.
    virtual CImageDevice* ImagingDevice() const { return nullptr; }
};

// The installed host (null: the default one again); the previous one.
CImageDocHost* SetImageDocHost(CImageDocHost* host);
CImageDocHost& ImageDocHost();
