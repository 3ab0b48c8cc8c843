#pragma once
// The readable form of bytes that are not printable text, as the scan data window
// and the device settings show them: a control byte becomes its name between two
// delimiters ("[ CR]"), a byte from 0x7F up its hexadecimal value ("[0xb5]").

#include "framework/CString.h"
#include "framework/Types.h"

// Names of the bytes 0x00 to 0x1F, three characters each; the two-letter names
// begin with a blank (" CR").
extern const char g_ControlCharNames[32][4];

CString ControlCharsToText(const BYTE* data, UINT count, const CString& open, const CString& close);

// The reverse of ControlCharsToText: at most one byte per character of text, and
// never more than capacity bytes (what is left once out is full is dropped).
// Returns the number of bytes written; nothing terminates them. A name that is no
// table entry, a bracketed hexadecimal value without "0x" and a delimiter without
// its partner stay text. Without an opening delimiter every character is copied.
int TextToControlChars(const CString& text, const CString& open, const CString& close, BYTE* out, int capacity);

// 0..31 for the first three characters of name, in any letter case; else -1.
int ControlNameToCode(const CString& name);

// The hexadecimal number in text, in any case: after the first "X" when there is
// one, up to the first character that is not a hex digit; 0 when none. Wraps at
// 32 bits.
UINT HexTextToInt(const CString& text);
