/* The exported interface of the script library: a compiler session and a
 * processor session, at most one of each per process, for one thread. Text
 * crosses as UTF-16 (char16_t). Results are copied into the caller's buffers:
 * ask the size first, then copy size + 1 elements. Functions that need a
 * session return 0 (or null) without one. */
#pragma once

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <stdint.h>
#include <uchar.h>
#endif

#define VLT_EXPORT __attribute__((visibility("default")))

typedef int (*KORVO_DELAY_CALLBACK)(int milliseconds);
typedef void (*KORVO_ERASE_DISPLAY_CALLBACK)(void);
typedef int (*KORVO_ERASE_LINE_CALLBACK)(int x, int y);
typedef void (*KORVO_LOG_ERROR_CALLBACK)(const char16_t* message);
typedef int (*KORVO_OUTPUT_STRING_CALLBACK)(int videoMode, int font, int flags, const char16_t* text, int length);
typedef int (*KORVO_SEND_TO_HOST_CALLBACK)(const char16_t* text, int length, const char16_t* sourceId, int controlFlags,
                                           int delay);
/* Called between instructions (every 1024th, and in every wait): 0 stops the
 * run, so a host can end a program that never ends by itself. */
typedef int (*KORVO_IDLE_CALLBACK)(void);

/* Compiler session. */
VLT_EXPORT void* VLT_OpenKorvoCompilerSession(void);
VLT_EXPORT void VLT_CloseKorvoCompilerSession(void);
VLT_EXPORT void* VLT_TurnOffScriptCompression(void);
VLT_EXPORT void* VLT_TurnOnScriptCompression(void);
VLT_EXPORT int VLT_GetKorvoVersion(char16_t* buffer);
VLT_EXPORT int VLT_KorvoCompile(const char16_t* source);
VLT_EXPORT int VLT_GetSizeOfCompiledCode(int* size);
VLT_EXPORT int VLT_GetCompiledCode(char* buffer);
VLT_EXPORT int VLT_GetSizeOfKorvoListing(int* size);
VLT_EXPORT int VLT_GetKorvoListing(char16_t* buffer);
VLT_EXPORT int VLT_GetSizeOfKorvoCompileErrorMessage(int* size);
VLT_EXPORT int VLT_GetKorvoCompileErrorMessage(char16_t* buffer);

/* Processor session. */
VLT_EXPORT void* VLT_OpenKorvoProcessorSession(void);
VLT_EXPORT void VLT_CloseKorvoProcessorSession(void);
VLT_EXPORT void VLT_ProcessKorvoProgram(const char* image, int imageLength, const char16_t* message, int messageLength,
                                        const char16_t* sourceId, int sourceIdLength);
VLT_EXPORT int VLT_KorvoProcessorDelayCallback(KORVO_DELAY_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorEraseDisplayCallback(KORVO_ERASE_DISPLAY_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorEraseLineCallback(KORVO_ERASE_LINE_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorLogErrorCallback(KORVO_LOG_ERROR_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorOutputStringCallback(KORVO_OUTPUT_STRING_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorSendToHostCallback(KORVO_SEND_TO_HOST_CALLBACK callback);
VLT_EXPORT int VLT_KorvoProcessorIdleCallback(KORVO_IDLE_CALLBACK callback);

#ifdef __cplusplus
}
#endif
