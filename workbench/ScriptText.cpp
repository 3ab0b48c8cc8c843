/*
 * Converts text both ways through counted string objects; the zero-terminated form measures its
 * text and hands over to the counted one.
 */
#include "workbench/ScriptText.h"

#include <string>

HWSTRING WidenScriptText(const HSTRING& bytes)
{
    // One more than the byte count leaves room for the terminator: 10 bytes ask for 11.
    HWSTRING wide(bytes.Length + 1, true);
    wide.CopyFromHSTRING(&bytes);
    return wide;
}

CString NarrowScriptText(const char16_t* text, unsigned length)
{
    if (!text || length == 0) return CString();
    const HWSTRING wide(text, length, false, true);
    HSTRING narrow(length + 1, true);
    wide.CopyToHSTRING(&narrow);
    return CString(reinterpret_cast<const char*>(narrow.Buffer), static_cast<int>(narrow.Length));
}

CString NarrowScriptText(const char16_t* text)
{
    return text ? NarrowScriptText(text, static_cast<unsigned>(std::char_traits<char16_t>::length(text))) : CString();
}
