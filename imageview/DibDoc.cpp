/*
 * Keeps an image window's picture together with the received bytes of a device image, and answers
 * the commands on them. Serialize chooses which of the two is written, by m_bHasRawData alone.
 * Commands come in by id through OnCmdMsg, and OnUpdateCmdUI sets the state of the decode item.
 * The decoder is reached only through ImageDocHost(), asked afresh on each use, so the document
 * holds on to no library binding.
 */
#include "imageview/DibDoc.h"

#include <algorithm>

#include "framework/CArchive.h"
#include "memblock/GlobalMemory.h"
#include "framework/qt/CmdUI.h"
#include "framework/gui/WaitCursor.h"
#include "imageview/ImageDocHost.h"
#include "imaging/Dib.h"
#include "resources/ResourceIds.h"

ORV_IMPLEMENT_CREATABLE_CLASS(CDibDoc, CDocument)

namespace {

// The decoder may read this far before and after the pixels.
constexpr size_t kDecoderMargin = 1000;

}  // namespace

CDibDoc::CDibDoc() : m_pDib(std::make_unique<CDib>()) {}

CDibDoc::CDibDoc(CDib* dib) : m_pDib(dib ? dib : new CDib) {}

CDibDoc::~CDibDoc() = default;

CDib* CDibDoc::GetDib() { return m_pDib.get(); }

void CDibDoc::SetDib(CDib* dib)
{
    // The old picture is destroyed here, so a pointer got from GetDib earlier must not be used
    // afterwards.
    m_pDib.reset(dib ? dib : new CDib);
    UpdateAllViews(nullptr);
}

void CDibDoc::SetRawImageData(const HSTRING& fileData, const HSTRING& formatName, const HSTRING& message)
{
    auto file = std::make_unique<HBITSTRING>(fileData.Length, true);
    file->Copy(&fileData);
    m_pRawFileData = std::move(file);
    m_pRawFormatName = std::make_unique<HSTRING>(&formatName, true, false);
    m_pRawMessage = std::make_unique<HSTRING>(&message, true, false);
    // Set last: Serialize and the saves dereference the copies on this flag alone, without a null
    // test.
    m_bHasRawData = TRUE;
}

BOOL CDibDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

void CDibDoc::Serialize(CArchive& archive)
{
    if (archive.IsStoring() && m_bHasRawData) {
        archive.Write(m_pRawFileData->Buffer, m_pRawFileData->Length);
        return;
    }
    GetDib()->Serialize(archive);
}

void CDibDoc::OnDecodeImage()
{
    CImageDocHost& host = ImageDocHost();
    const QzDecodeFn decode = host.DecoderDecode();
    CDib* image = GetDib();
    if (!decode || !image || image->IsEmpty()) return;
    CWaitCursor wait;
    const CSize size = image->GetSize();
    const size_t pixels = size_t(size.cx) * size_t(size.cy);
    // A 640 by 480 picture takes 307200 + 2000 bytes, with its first pixel at offset 1000.
    HGLOBAL block = GlobalAlloc(pixels + 2 * kDecoderMargin);
    if (!block) return;
    BYTE* gray = static_cast<BYTE*>(GlobalLock(block)) + kDecoderMargin;
    image->GetGrayPixels(gray);

    char result[kQzResultBytes] = {};
    // The return value is used as the text's length; held between 0 and kQzResultBytes - 1, a
    // negative one gives empty text and CString never reads past result.
    const int n = std::clamp(decode(size.cx, size.cy, gray, 8, result), 0, kQzResultBytes - 1);
    const QzGetDecodeTimeFn decodeTime = host.DecoderDecodeTime();
    const unsigned long ms = decodeTime ? static_cast<unsigned long>(decodeTime()) : 0;
    GlobalUnlock(block);
    GlobalFree(block);

    CString time;
    time.Format("Decode Time:  %lu ms", ms);
    host.AppendScanText("\r\nDecode String:" + CString(result, n) + "\r\n" + time + "\r\n");
    UpdateAllViews(nullptr);
}

void CDibDoc::OnUpdateDecodeImage(CCmdUI* ui)
{
    CImageDocHost& host = ImageDocHost();
    if (host.DecoderDecode()) {
        ui->Enable(true);
        ui->SetText("&Decode Image (DLL rev " + host.DecoderRevisionText() + ")");
    } else if (ui->m_pMenu) {
        ui->RemoveFromMenu(false);
    } else {
        ui->Enable(false);
    }
}

bool CDibDoc::OnCmdMsg(UINT id)
{
    switch (id) {
    case orv::res::ID_FILE_SAVE: OnFileSave(); return true;
    case orv::res::ID_FILE_SAVE_AS: OnFileSaveAs(); return true;
    case orv::res::ID_DECODE_IMAGE: OnDecodeImage(); return true;
    default: return false;
    }
}

bool CDibDoc::OnUpdateCmdUI(CCmdUI* ui)
{
    // False for the two save ids: only the decode item has its state set here.
    if (ui->m_nID != orv::res::ID_DECODE_IMAGE) return false;
    OnUpdateDecodeImage(ui);
    return true;
}

bool CDibDoc::HasCommandHandler(UINT id) const
{
    // Must name the same ids as OnCmdMsg's switch.
    return id == orv::res::ID_FILE_SAVE || id == orv::res::ID_FILE_SAVE_AS || id == orv::res::ID_DECODE_IMAGE;
}
