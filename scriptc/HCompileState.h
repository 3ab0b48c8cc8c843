// What the routines of one compilation share: the source they read, the
// program and line map they build, and whether an error has been reported.
// The cursor travels beside it, since every attempt works on a copy of its own.
#pragma once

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
};
