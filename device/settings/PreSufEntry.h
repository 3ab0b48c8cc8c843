#pragma once
// A prefix or suffix: the text the device adds before or after decoded data of
// one symbology, kept in display form (see BlockCommands.h) with the two
// delimiters its names and escapes stand between. The device reports them as
// the block settings "PREBK2" and "SUFBK2" (the auxiliary port's "AXPBK2" and
// "AXSBK2").

#include <vector>

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/Types.h"

class CArchive;

class CPreSufEntry : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CPreSufEntry)

public:
    // The most bytes one entry's text may stand for.
    static constexpr int kMaxBytes = 200;

    CPreSufEntry();
    ~CPreSufEntry() override;

    void SetSymbology(CString name);
    void SetText(CString text, CString openingDelimiter, CString closingDelimiter);

    // The text as bytes into out, which has room for kMaxBytes; their number.
    // A text that stands for more writes nothing and gives -1.
    int GetBytes(BYTE* out) const;

    // Prefix flag (32 bits), text, opening and closing delimiter, symbology.
    void Serialize(CArchive& archive) override;

    int m_bPrefix = 0;  // 1 prefix, 0 suffix
    CString m_Symbology;
    CString m_Text;
    CString m_OpeningDelimiter;
    CString m_ClosingDelimiter;
};

// One entry of a prefix or suffix block value, its symbology still the code.
struct PreSufBlockItem {
    CString m_SymbologyCode;
    CString m_Text;  // display form
};

// The entries of a prefix or suffix block value, appended to items in order.
// The value is a run of entries, each a two-digit hexadecimal symbology code
// ("99" all symbologies) and the characters as hexadecimal pairs, ended by "|"
// (the last may lack it); blanks around it are ignored, and fewer than 3
// characters hold no entry. A code or character that is not a whole pair of
// hexadecimal digits makes the value malformed: false, with the reason in error
// and items as they were.
bool SplitPrefixSuffixBlock(const CString& value, std::vector<PreSufBlockItem>& items, CString* error = nullptr);
