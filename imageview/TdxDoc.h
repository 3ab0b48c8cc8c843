#pragma once
// The document of an image window that shows a TDX image: a ".tdx" file, or an
// image the device pushed in TDX coding. Its picture is a CTdx, so it loads and
// saves TDX files; Save As writes TDX, or BMP for a name that ends in BMP (and
// the window of that bitmap then takes this one's place). Save and Decode
// Image are the bitmap document's.
#include <memory>

#include "imageview/DibDoc.h"

class CTdx;

class CTdxDoc : public CDibDoc {
    ORV_DECLARE_RUNTIME_CLASS(CTdxDoc)

public:
    static constexpr const char* kTemplateStrings =
        "\nTdx\nTdx Document\nCompressed Images (*.tdx)\n.tdx\nTdx.Document\nTdx Document";

    CTdxDoc();
    // Owns tdx from now on.
    explicit CTdxDoc(CTdx* tdx);
    ~CTdxDoc() override;

    CDib* GetDib() override;
    // Takes tdx (null: an empty image) in place of the picture and redraws.
    void SetTdx(CTdx* tdx);
    // The TDX file.
    void Serialize(CArchive& archive) override;
    void OnFileSaveAs() override;

    std::unique_ptr<CTdx> m_pTdx;
};
