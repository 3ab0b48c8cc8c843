#pragma once
// What the script developer window's symbols hold: the command that makes a stored
// program the active one, and the complete store command with the compiled program.
#include "framework/CString.h"
#include "strings/HString.h"

// "KSLMSN" (mode 1) or "KSLESN" (mode 0), the name and ".".
CString ProgramActiveCommand(int mode, const CString& name);

// The framed store command "KSLSMS" (mode 1) or "KSLSES" (mode 0) with FILE, WG,
// DEF and protocol 2, the header followed by the image, every byte unchanged.
// False when the command cannot be formatted (a name its parameter cannot hold).
bool ScriptStoreSymbolContents(int mode, const CString& name, int workgroup, bool active, const HSTRING& image,
                               HSTRING& contents);
