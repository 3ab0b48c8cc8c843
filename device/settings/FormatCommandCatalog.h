#pragma once
// The data-format commands the program knows: for each its code, the texts a
// format editor shows, and how the device writes its parameters (how many
// two-character items each of the two takes, and whether those items are digits
// shown as they are or character codes shown as the character). Reading a
// format for display and writing it back both consult the counts and kinds.

#include "framework/CObject.h"
#include "framework/CString.h"

struct CFormatCommand {
    CString m_Code;  // two characters, upper case
    CString m_Title;
    CString m_HelpText;
    CString m_FirstFieldLabel;   // empty when the command has no first parameter
    CString m_SecondFieldLabel;  // empty when it has no second
    int m_nFirstCount = 0;       // two-character items; the largest number for "FB" and "E4"
    int m_nSecondCount = 0;
    int m_bFirstNumeric = 0;
    int m_bSecondNumeric = 0;
};

class CFormatCommandCatalog : public CObject {
public:
    static constexpr int kSlots = 40;

    CFormatCommandCatalog();
    ~CFormatCommandCatalog() override;

    int GetCount() const { return m_nCount; }
    // A filled entry, or null for an unused slot or one outside the catalogue.
    const CFormatCommand* GetCommand(int slot) const;

    // The lookups ignore letter case and any "{" and "}" around the code, so the
    // display form "{f1}" finds "F1" too.
    int FindCode(CString code) const;  // the slot, or -1
    // The entry's field; 0 for a code not in the catalogue.
    int GetFirstCount(CString code) const;
    int GetSecondCount(CString code) const;
    int IsFirstNumeric(CString code) const;
    int IsSecondNumeric(CString code) const;

private:
    CFormatCommand m_Commands[kSlots];
    int m_nCount = 0;
};
