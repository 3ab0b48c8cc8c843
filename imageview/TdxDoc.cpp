#include "imageview/TdxDoc.h"

#include "imaging/Tdx.h"

ORV_IMPLEMENT_CREATABLE_CLASS(CTdxDoc, CDibDoc)

CTdxDoc::CTdxDoc() : m_pTdx(std::make_unique<CTdx>()) {}

CTdxDoc::CTdxDoc(CTdx* tdx) : m_pTdx(tdx ? tdx : new CTdx) {}

CTdxDoc::~CTdxDoc() = default;

CDib* CTdxDoc::GetDib() { return m_pTdx.get(); }

void CTdxDoc::SetTdx(CTdx* tdx)
{
    m_pTdx.reset(tdx ? tdx : new CTdx);
    UpdateAllViews(nullptr);
}

void CTdxDoc::Serialize(CArchive& archive) { m_pTdx->Serialize(archive); }

void CTdxDoc::OnFileSaveAs()
{
    // A plain copy of the pixels; the bitmap's window then takes this one's place.
    SavePictureAs("TDX", "BMP", [this](const CString& path) {
        CDibDoc copy(new CDib(*m_pTdx));
        return copy.DoSave(path);
    });
}
