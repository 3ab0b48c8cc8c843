#pragma once
// The document of every image window: a picture (CDib) and, for an image that
// came from the device, the image as it was received, so that it is saved
// again byte for byte in its own encoding or converted into another one.
//
// Commands (while its view is active): File > Save writes a device image's
// bytes unchanged and anything else as a BMP file; File > Save As converts a
// device image into any of the nine device formats, and writes other images
// as BMP or TDX by the name's extension; Tools > Decode Image hands a gray copy
// of the picture to the decoder library and writes the text and the decode
// time into the scan data window.
//
// Every save writes the file whole or not at all, puts the chosen file name
// (not its folder) in capitals, and then has the application open that path
// again: this document stays when it is the one opened, else it closes and the
// window of the saved file takes its place.
#include <functional>
#include <memory>

#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/CmdTarget.h"
#include "framework/qt/DocTemplate.h"
#include "strings/HBitString.h"
#include "strings/HString.h"

class CArchive;
class CCmdUI;
class CDib;

class CDibDoc : public CDocument, public CCmdTarget {
    ORV_DECLARE_RUNTIME_CLASS(CDibDoc)

public:
    static constexpr const char* kTemplateStrings =
        "\nBitmap\nBitmap Document\nBitmap Files (*.bmp)\n.bmp\nBitmap.Document\nBitmap Document";
    static constexpr const char* kImageDirSetting = "InitImageDir";
    static constexpr const char* kSettings = "Settings";

    CDibDoc();
    // Owns dib from now on.
    explicit CDibDoc(CDib* dib);
    ~CDibDoc() override;

    // The document's picture; never null.
    virtual CDib* GetDib();
    // Takes dib (null: an empty image) in place of the picture and redraws.
    void SetDib(CDib* dib);
    // Copies of a device image's file bytes, their format's display name and
    // the image-ship command it arrived in (parameters and payload).
    void SetRawImageData(const HSTRING& fileData, const HSTRING& formatName, const HSTRING& message);

    BOOL OnNewDocument() override;
    // Storing with raw data: the raw bytes as they are; else the picture's file.
    void Serialize(CArchive& archive) override;

    void OnFileSave();
    virtual void OnFileSaveAs();
    void OnDecodeImage();
    // Enabled and named after the decoder's revision while one is bound; else
    // removed from the menu being opened (disabled elsewhere).
    void OnUpdateDecodeImage(CCmdUI* ui);

    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* ui) override;
    bool HasCommandHandler(UINT id) const override;

    // Where the image's pixel (0, 0) lies on the device's sensor, and how many
    // sensor pixels one image pixel stands for.
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    int m_nStep = 1;

    std::unique_ptr<CDib> m_pDib;
    BOOL m_bHasRawData = FALSE;
    std::unique_ptr<HBITSTRING> m_pRawFileData;
    std::unique_ptr<HSTRING> m_pRawFormatName;
    std::unique_ptr<HSTRING> m_pRawMessage;

protected:
    // The path to write for a name the user chose: its file name in capitals.
    // Empty when that names another file that exists and the user would not
    // have it replaced.
    static CString WritablePath(const CString& chosen, const CString& path);
    static CString CapitalFileName(const CString& path);
    // The Save As of a picture without raw data: the program's prompt, then a
    // name whose last three characters (in capitals) are otherKind is written
    // by saveCopy, as a document of that kind; any other name in this
    // document's own kind, with "." and ownKind added unless it ends so.
    void SavePictureAs(const char* ownKind, const char* otherKind,
                       const std::function<BOOL(const CString& path)>& saveCopy);
    // The application opens the saved path: this document stays (and counts
    // as saved) when it is the one opened, else it closes.
    void ReopenAfterSave(const CString& path);

private:
    void SaveRawAs();
    // The save dialog of the current format only; TRUE with the chosen path.
    BOOL AskSameFormat(CString& path);
    // The save dialog of every device format; TRUE with the path and the
    // target format code.
    BOOL AskConversion(int ownFormat, CString& path, int& target);
    // The common ending of a device image's save: capitals, the write, the reopen.
    void SaveRawUnder(const CString& chosen);
};

// Device image formats: the file extension (with its dot) that a name without
// one gets, and the display name a saved file's format is known by.
CString DeviceFormatExtension(int format);
CString DeviceFormatName(int format);
