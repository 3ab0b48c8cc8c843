/*
 * Turns the processor's callbacks into text in one Result box and into waits that can be cut
 * short. Registration sets the shared box pointer and hands over the functions; from then on
 * output is narrowed and inserted through Write, while delays and idle calls ask the current test
 * run whether to continue. The processor session has to be open before registration.
 */
#include "workbench/ScriptTestCallbacks.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "workbench/RichEditCtrl.h"
#include "workbench/ScriptTestRun.h"
#include "workbench/ScriptText.h"

CRichEditCtrl* g_pScriptResultEdit = nullptr;

namespace {

ScriptTestSleep& Sleep()
{
    static ScriptTestSleep sleep;
    return sleep;
}

// A wait sleeps in slices so that a long one can be stopped like a loop.
void Wait(int milliseconds)
{
    if (milliseconds <= 0) return;
    // A replacement gets the whole wait in one call, with no slices and no check for a stop.
    if (Sleep()) {
        Sleep()(milliseconds);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // A 60 ms wait sleeps about 25, 25 and 10 ms, checking for a stop before each slice.
    for (Clock::time_point now = Clock::now(); now < end && CScriptTestRun::KeepGoing(); now = Clock::now())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now, std::chrono::milliseconds(CScriptTestRun::kPumpMs)));
}

void Write(const CString& text)
{
    if (g_pScriptResultEdit) g_pScriptResultEdit->ReplaceSel(text, false);
}

}  // namespace

ScriptTestSleep SetScriptTestSleep(ScriptTestSleep sleep)
{
    ScriptTestSleep previous = std::move(Sleep());
    Sleep() = std::move(sleep);
    return previous;
}

int ScriptTestDelay(int milliseconds)
{
    Wait(milliseconds);
    return 1;
}

void ScriptTestEraseResult()
{
    if (g_pScriptResultEdit) g_pScriptResultEdit->SetWindowText(CString());
}

int ScriptTestEraseLine(int, int)
{
    ScriptTestEraseResult();
    return 1;
}

void ScriptTestLogError(const char16_t* message) { Write("ERROR> " + NarrowScriptText(message) + "\r\n"); }

int ScriptTestOutputString(int, int, int, const char16_t* text, int length)
{
    // The text ends at its terminator, and never past the length it came with.
    unsigned end = 0;
    // With length 10 and a zero at index 4, four characters are written; null text writes nothing.
    while (text && static_cast<int>(end) < length && text[end])
        ++end;
    Write(NarrowScriptText(text, end));
    return 1;
}

int ScriptTestSendToHost(const char16_t* text, int length, const char16_t*, int, int delay)
{
    // Sent characters may be zeros: all of them count.
    Write(NarrowScriptText(text, length > 0 ? static_cast<unsigned>(length) : 0));
    // The division drops the remainder: 250000 waits 250 ms, and anything below 1000 does not
    // wait.
    Wait(delay / 1000);
    return 1;
}

int ScriptTestIdle() { return CScriptTestRun::KeepGoing() ? 1 : 0; }

void RegisterScriptTestCallbacks(CRichEditCtrl* box)
{
    g_pScriptResultEdit = box;
    VLT_KorvoProcessorDelayCallback(ScriptTestDelay);
    VLT_KorvoProcessorEraseDisplayCallback(ScriptTestEraseResult);
    VLT_KorvoProcessorEraseLineCallback(ScriptTestEraseLine);
    VLT_KorvoProcessorLogErrorCallback(ScriptTestLogError);
    VLT_KorvoProcessorOutputStringCallback(ScriptTestOutputString);
    VLT_KorvoProcessorSendToHostCallback(ScriptTestSendToHost);
    VLT_KorvoProcessorIdleCallback(ScriptTestIdle);
}
