// The exported C functions: 21 in all, the only symbols the library exports.
#include "scriptvm/Sessions.h"
#include "scriptvm/VLTL.h"

#include <cstring>

namespace {

// At most one session of each kind exists for the whole library. The exports work on these two
// pointers, not on a handle from the caller; null means closed.
HCOMPILER_SESSION* g_compiler = nullptr;
HPROCESSOR_SESSION* g_processor = nullptr;

// Deletes whatever session is still open when the library is unloaded.
struct SessionsAtUnload {
    // A session the caller has already closed is null here, and deleting null does nothing.
    ~SessionsAtUnload()
    {
        delete g_compiler;
        g_compiler = nullptr;
        delete g_processor;
        g_processor = nullptr;
    }
} g_sessionsAtUnload;

// The slot is a pointer to member, so one template serves each callback type. The callback lives
// in the session object: install it after opening the processor, and again after a close and
// reopen. Without a session nothing is stored and the result is 0.
template <typename Callback>
int SetCallback(Callback HPROCESSOR_SESSION::*slot, Callback callback)
{
    if (!g_processor) return 0;
    g_processor->*slot = callback;
    return 1;
}

}  // namespace

extern "C" {

// Opening again returns the session already open and counts nothing, so a single close ends it for
// each holder of the pointer.
void* VLT_OpenKorvoCompilerSession(void)
{
    if (!g_compiler) g_compiler = new HCOMPILER_SESSION;
    return g_compiler;
}

void VLT_CloseKorvoCompilerSession(void)
{
    delete g_compiler;
    // Nulled so that later calls see a closed session and the next open builds a fresh one.
    g_compiler = nullptr;
}

void* VLT_TurnOffScriptCompression(void)
{
    // The session pointer doubles as the result: null tells the caller that no session was open
    // and nothing changed.
    if (g_compiler) g_compiler->compiler.TurnOffCompression();
    return g_compiler;
}

void* VLT_TurnOnScriptCompression(void)
{
    if (g_compiler) g_compiler->compiler.TurnOnCompression();
    return g_compiler;
}

int VLT_GetKorvoVersion(char16_t* buffer)
{
    if (!g_compiler) return 0;
    HWSTRING version(8, true);
    g_compiler->compiler.GetVersion(&version);
    std::memcpy(buffer, version.Buffer, sizeof(char16_t) * version.Length);
    buffer[version.Length] = 0;
    return 1;
}

int VLT_KorvoCompile(const char16_t* source) { return g_compiler && g_compiler->Compile(source) ? 1 : 0; }

// The size leaves out the zero that VLT_GetCompiledCode appends: for an image of 120 bytes it
// gives 120, and the buffer must hold 121.
int VLT_GetSizeOfCompiledCode(int* size)
{
    if (!g_compiler) return 0;
    *size = int(g_compiler->image.Length);
    return 1;
}

int VLT_GetCompiledCode(char* buffer)
{
    if (!g_compiler) return 0;
    std::memcpy(buffer, g_compiler->image.Buffer, g_compiler->image.Length);
    buffer[g_compiler->image.Length] = 0;
    return 1;
}

int VLT_GetSizeOfKorvoListing(int* size)
{
    if (!g_compiler) return 0;
    *size = int(g_compiler->listing.Length);
    return 1;
}

int VLT_GetKorvoListing(char16_t* buffer)
{
    if (!g_compiler) return 0;
    const HWSTRING& listing = g_compiler->listing;
    // Length counts char16_t units, not bytes, hence the multiplication; a listing of 50 units
    // needs room for 51.
    std::memcpy(buffer, listing.Buffer, sizeof(char16_t) * listing.Length);
    buffer[listing.Length] = 0;
    return 1;
}

int VLT_GetSizeOfKorvoCompileErrorMessage(int* size)
{
    if (!g_compiler) return 0;
    *size = int(g_compiler->compiler.ErrorText().Length);
    return 1;
}

int VLT_GetKorvoCompileErrorMessage(char16_t* buffer)
{
    if (!g_compiler) return 0;
    const HWSTRING& text = g_compiler->compiler.ErrorText();
    std::memcpy(buffer, text.Buffer, sizeof(char16_t) * text.Length);
    buffer[text.Length] = 0;
    return 1;
}

void* VLT_OpenKorvoProcessorSession(void)
{
    if (!g_processor) g_processor = new HPROCESSOR_SESSION;
    return g_processor;
}

void VLT_CloseKorvoProcessorSession(void)
{
    delete g_processor;
    g_processor = nullptr;
}

void VLT_ProcessKorvoProgram(const char* image, int imageLength, const char16_t* message, int messageLength,
                             const char16_t* sourceId, int sourceIdLength)
{
    // With no result to return, a run dropped here leaves no sign to the caller. A negative
    // message or source id length counts as 0 instead and the run goes on.
    if (!g_processor || imageLength < 0) return;
    g_processor->Run(reinterpret_cast<const uint8_t*>(image), unsigned(imageLength), message,
                     messageLength < 0 ? 0u : unsigned(messageLength), sourceId,
                     sourceIdLength < 0 ? 0u : unsigned(sourceIdLength), 0);
}

int VLT_KorvoProcessorDelayCallback(KORVO_DELAY_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::delay, callback);
}

int VLT_KorvoProcessorEraseDisplayCallback(KORVO_ERASE_DISPLAY_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::eraseDisplay, callback);
}

int VLT_KorvoProcessorEraseLineCallback(KORVO_ERASE_LINE_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::eraseLine, callback);
}

int VLT_KorvoProcessorLogErrorCallback(KORVO_LOG_ERROR_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::logError, callback);
}

int VLT_KorvoProcessorOutputStringCallback(KORVO_OUTPUT_STRING_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::outputString, callback);
}

int VLT_KorvoProcessorSendToHostCallback(KORVO_SEND_TO_HOST_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::sendToHost, callback);
}

int VLT_KorvoProcessorIdleCallback(KORVO_IDLE_CALLBACK callback)
{
    return SetCallback(&HPROCESSOR_SESSION::idle, callback);
}

}  // extern "C"
