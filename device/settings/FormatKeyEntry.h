#pragma once
// A data format: the editing program the device applies to decoded data of one
// terminal and symbology, in one of four kinds ("Pri", "A1", "A2", "A3"). The
// device reports them as the block settings "DFMBK3" and, for its auxiliary
// port, "AXDBK3". The commands are kept in display form: each command code
// between braces, each character parameter as its character (see
// BlockCommands.h), numeric parameters as their digits: "{F2}05;".

#include <vector>

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/Types.h"

class CArchive;

class CFormatKeyEntry : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CFormatKeyEntry)

public:
    CFormatKeyEntry();
    ~CFormatKeyEntry() override;

    void SetTerminal(CString name);
    void SetSymbology(CString name);
    void SetFourCharacterField(CString text);
    // Kinds 0 to 3 also set the kind text; any other leaves it as it was.
    void SetKind(BYTE kind);
    void GetKind(BYTE* kind) const;
    void SetFormat(CString text, CString openingDelimiter, CString closingDelimiter);

    // Terminal, symbology, four-character field, kind text, kind (1 byte),
    // format, opening and closing delimiter.
    void Serialize(CArchive& archive) override;

    CString m_Terminal;
    CString m_Symbology = "All Symbologies";
    CString m_FourCharacterField;
    CString m_KindText;
    BYTE m_Kind = 0;
    CString m_Format;
    CString m_OpeningDelimiter;
    CString m_ClosingDelimiter;
};

// The display form of the commands at the front of commands, which loses them
// and their end mark "|". A command is two hexadecimal digits; "FB" and "E4"
// carry a two-digit decimal count of character items, other commands of the
// catalogue its numbers of parameter items; a parameter cut off by the end mark
// shows as the byte 0 (a character) or nothing (a number). Commands without an
// end mark, a command or item cut short, or one that is not hexadecimal: false
// with the reason in error, the text converted so far, and commands empty.
bool FormatCommandsToDisplay(CString& commands, CString& text, CString* error = nullptr);

// One entry of a data-format block value, terminal and symbology still numbers.
struct DataFormatBlockItem {
    BYTE m_Kind = 0;
    CString m_TerminalId;
    CString m_SymbologyCode;
    CString m_FourCharacterField;
    CString m_Format;  // display form
};

// The entries of a "DFMBK3" or "AXDBK3" value, appended to items in order.
// Each entry is the kind (a decimal digit; 0 for another character), the
// three-digit terminal number, the two hexadecimal digits of the symbology, four
// characters taken as text, the commands and the end mark "|" (the last entry
// may lack it). Blanks around the value are ignored, and fewer than 11
// characters hold no entry. A malformed value gives false, with the reason in
// error and items as they were.
bool SplitDataFormatBlock(const CString& value, std::vector<DataFormatBlockItem>& items, CString* error = nullptr);
