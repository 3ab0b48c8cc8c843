/*
 * Forwards the processor's device operations to host callbacks, where an unset callback does
 * nothing or, for the two operations that report success, counts as failure. A compilation
 * replaces the stored image and sizes together, and only when it succeeds.
 */
#include "scriptvm/Sessions.h"

#include <cstring>
#include <string>

bool HCOMPILER_SESSION::Compile(const char16_t* source)
{
    HWSTRING text(source ? source : u"", true, false);
    HSTRING compiled(20, true);
    unsigned code = 0, data = 0;
    const bool ok = compiler.Compile(text, &compiled, &code, &data, &listing);
    if (ok) {
        image.Copy(&compiled);
        codeSize = code;
        dataSize = data;
    }
    return ok;
}

void HPROCESSOR_SESSION::Delay(int milliseconds)
{
    if (delay) delay(milliseconds);
}

void HPROCESSOR_SESSION::EraseDisplay()
{
    if (eraseDisplay) eraseDisplay();
}

void HPROCESSOR_SESSION::EraseLine(int x, int y)
{
    if (eraseLine) eraseLine(x, y);
}

void HPROCESSOR_SESSION::LogError(const char* text)
{
    if (!logError) return;
    std::u16string wide;
    // The byte is widened through unsigned char, so 0xE9 becomes 0x00E9; a signed char would
    // extend to 0xFFE9.
    for (const char* p = text; *p; ++p)
        wide.push_back(char16_t(static_cast<unsigned char>(*p)));
    logError(wide.c_str());
}

bool HPROCESSOR_SESSION::OutputStringW(int videoMode, int font, int flags, const HWSTRING* text)
{
    return outputString && outputString(videoMode, font, flags, text->Buffer, int(text->Length)) != 0;
}

bool HPROCESSOR_SESSION::SendToHost(HSEND_RECORD* record)
{
    return sendToHost &&
           sendToHost(record->text, record->length, record->sourceId, record->controlFlags, record->delay) != 0;
}

void HPROCESSOR_SESSION::Idle()
{
    // Without a callback the run simply goes on; a return of 0 stops it.
    if (idle && !idle()) Stop();
}
