// What the routines of one compilation share: the source they read, the
// program and line map they build, and whether an error has been reported.
// The cursor travels beside it, since every attempt works on a copy of its own.
#pragma once

#include <cstdint>

class HWSTRING;
class HSCRIPT_PROGRAM;
class HLINE_MAP;

struct HCOMPILE_STATE {
    const HWSTRING& source;
    HSCRIPT_PROGRAM& program;
    HLINE_MAP& lineMap;
    // The first report sets it; from then on no keyword matches and every
    // routine unwinds.
    bool failed = false;
    // The last white space skip (SkipSpace from skipFrom ends at skipTo and
    // counts skipLines): every routine of a dispatch starts at the same place.
    uint32_t skipFrom = UINT32_MAX;
    uint32_t skipTo = 0;
    uint32_t skipLines = 0;
};
