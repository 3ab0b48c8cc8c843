#pragma once
// The fixed-width names the design's interfaces are written in. Values that are
// 32 bits there stay 32 bits here, although long and pointers are 64-bit.

#include <cstdint>

using BOOL = bool;
// Macros, not constants: libjpeg's headers define them too when they are not
// defined yet, and both spellings must then agree in meaning.
#ifndef TRUE
#define TRUE true
#endif
#ifndef FALSE
#define FALSE false
#endif

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;

using LPCSTR = const char*;
using LPCTSTR = const char*;

// Message parameters carry pointers, so they are pointer-sized.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
