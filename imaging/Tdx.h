#pragma once
// The TDX gray image: an 8-bit gray CDib and its nibble-coded body. A file is
// four decimal digits of width, four of height, then the body; the body codes
// each pixel against the one before it in raster order (0..7 and 9..15 are
// differences +0..+7 and -7..-1, 8 escapes a full value in two codes). The body
// read or coded once is kept, so the image is saved or sent again without
// coding it anew.

#include <vector>

#include "imaging/Dib.h"

class IOperationReport;

class CTdx : public CDib {
    ORV_DECLARE_RUNTIME_CLASS(CTdx)
public:
    CTdx();
    // data is the body alone, or with width and height 0 the whole file.
    // Throws CUserException after reporting a corrupt header or body.
    CTdx(const BYTE* data, UINT size, int width, int height, BOOL showProgress);
    // A gray copy of any image.
    explicit CTdx(CDib* source);
    ~CTdx() override;

    BOOL Read(CFile* file) override;
    BOOL Write(CFile* file) override;
    // A slot of the class's own that nothing calls: 1024 whatever it is given.
    virtual UINT ReservedSlot(int ignored) const;

    // Coded body of a region sampled every step pixels, into out (at least
    // 2 x its width x its height bytes); the length. The rows coded go to
    // progress, which the caller shows; it may be null.
    UINT Compress(BYTE* out, CRect rect, int step, IOperationReport* progress);
    UINT Encode(BYTE* out, CRect rect, int step, IOperationReport* progress);
    void Decode(int width, int height, BOOL showProgress);
    BOOL CreateGray(const CSize& size);

    const std::vector<BYTE>& Body() const { return m_tdxBody; }

private:
    std::vector<BYTE> m_tdxBody;  // without the size header
    // Bytes of the body that the pixels' codes use (a file may carry more).
    UINT m_nTdxBodyUsed = 0;
};
