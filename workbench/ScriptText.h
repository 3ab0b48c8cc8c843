#pragma once
// Text across the script library's boundary: going in every byte becomes one
// 16-bit character, coming out each character gives its low byte.
#include "framework/CString.h"
#include "strings/HString.h"
#include "wstrings/HWString.h"

// The bytes as zero-terminated 16-bit text (bytes may hold zeros: all count).
HWSTRING WidenScriptText(const HSTRING& bytes);
// length characters of text (zeros among them kept).
CString NarrowScriptText(const char16_t* text, unsigned length);
// Up to the first zero.
CString NarrowScriptText(const char16_t* text);
