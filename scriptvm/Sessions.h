// The two sessions behind the exported interface: a compiler session that
// keeps the last compilation's image, listing and error text until the caller
// copies them out, and a processor session that turns six device operations
// into calls of the host program's callbacks, and lets the host stop a run
// from its idle callback.
#pragma once

#include "scriptc/HScriptCompiler.h"
#include "scriptvm/HScriptProcessor.h"
#include "scriptvm/VLTL.h"

class HCOMPILER_SESSION {
public:
    HCOMPILER_SESSION() = default;
    virtual ~HCOMPILER_SESSION() = default;

    // Compiles the zero-terminated source; the image and sizes are replaced
    // only on success, the listing and error text at every compilation.
    bool Compile(const char16_t* source);

    HSCRIPT_COMPILER compiler;
    HSTRING image{20, true};
    unsigned codeSize = 0;
    unsigned dataSize = 0;
    HWSTRING listing{20, true};
};

class HPROCESSOR_SESSION : public HSCRIPT_PROCESSOR {
public:
    HPROCESSOR_SESSION() = default;
    virtual ~HPROCESSOR_SESSION() = default;

    void Delay(int milliseconds) override;
    void EraseDisplay() override;
    void EraseLine(int x, int y) override;
    void LogError(const char* text) override;
    bool OutputStringW(int videoMode, int font, int flags, const HWSTRING* text) override;
    bool SendToHost(HSEND_RECORD* record) override;
    void Idle() override;

    KORVO_DELAY_CALLBACK delay = nullptr;
    KORVO_ERASE_DISPLAY_CALLBACK eraseDisplay = nullptr;
    KORVO_ERASE_LINE_CALLBACK eraseLine = nullptr;
    KORVO_LOG_ERROR_CALLBACK logError = nullptr;
    KORVO_OUTPUT_STRING_CALLBACK outputString = nullptr;
    KORVO_SEND_TO_HOST_CALLBACK sendToHost = nullptr;
    KORVO_IDLE_CALLBACK idle = nullptr;
};
