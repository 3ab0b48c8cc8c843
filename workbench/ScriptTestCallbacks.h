#pragma once
// The host callbacks of a test run: the script library's processor calls them
// from inside the run, on the user-interface thread, and each writes at the
// caret of the Result box of the window that started the run. The run holds
// the window while it lasts, its delays included, until it ends or is stopped
// (ScriptTestRun.h).
#include <functional>

#include "scriptvm/VLTL.h"

class CRichEditCtrl;

// The Result box of the window that last started a test run; null before.
extern CRichEditCtrl* g_pScriptResultEdit;

int ScriptTestDelay(int milliseconds);
void ScriptTestEraseResult();
// Erase line's own signature, for the same erase.
int ScriptTestEraseLine(int x, int y);
void ScriptTestLogError(const char16_t* message);
int ScriptTestOutputString(int videoMode, int font, int flags, const char16_t* text, int length);
int ScriptTestSendToHost(const char16_t* text, int length, const char16_t* sourceId, int controlFlags, int delay);
// 0 once the run in progress has been stopped.
int ScriptTestIdle();

// Points the callbacks at box and registers them with the open processor session.
void RegisterScriptTestCallbacks(CRichEditCtrl* box);

// How the callbacks wait; the default sleeps the thread. Returns the one replaced;
// an empty function brings the sleep back.
using ScriptTestSleep = std::function<void(int milliseconds)>;
ScriptTestSleep SetScriptTestSleep(ScriptTestSleep sleep);
