// The Korvo processor: runs compiled images against a device it does not know.
// Everything that touches the device is a virtual operation with a harmless
// default; a device, a simulator or the script library's session derives and
// overrides what it has.
//
// Execution is one recursive method: an instruction decodes its operands by
// executing the operand instructions that follow it, each of which leaves its
// value in a result register of the execution context. Blocks (If, While,
// DoWhile, Forever) loop over the instructions they enclose through the same
// method. The first error ends the run. Instructions of a fixed shape are
// decoded with their operands once per run and then run from that form
// (HDecodedCode.h), with the same results.
#pragma once

#include "scriptvm/HScriptRecords.h"
#include "strings/HString.h"
#include "wstrings/HWString.h"

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

struct HDECODED;
struct HEXECUTION_CONTEXT;
struct HOPERANDS;
enum OperandKind : uint8_t;

class HSCRIPT_PROCESSOR {
public:
    HSCRIPT_PROCESSOR();
    HSCRIPT_PROCESSOR(const HSCRIPT_PROCESSOR&) = delete;
    HSCRIPT_PROCESSOR& operator=(const HSCRIPT_PROCESSOR&) = delete;

    // Runs the main program of the image to its end, an Exit, an error or Stop.
    // Errors go to LogError; a bad image runs nothing.
    void Run(const uint8_t* image, unsigned imageLength, const char16_t* message, unsigned messageLength,
             const char16_t* sourceId, unsigned sourceIdLength, int32_t editBufferControlFlags);
    bool IsRunning() const { return m_running; }

    // Device operations (DeviceOperations.cpp), in the order of the device
    // interface. "W" forms convert between UTF-16 and 8-bit text and call the
    // narrow form that follows them.
    virtual void DisplayBacklightOn();
    virtual void DisplayBacklightOff();
    virtual int BatteryStrength();
    virtual void Beep(int frequency, int duration, int volume);
    virtual int CharacterHeight(int font);
    virtual int CharacterWidth(int font, char16_t character);
    virtual void ReportCountErrorW(const char16_t* text);
    virtual void ReportCountError(const char* text);
    virtual void ReportCheckFailedW(const char16_t* text);
    virtual void ReportCheckFailed(const char* text);
    virtual void ReportShortDataW(const char16_t* text);
    virtual void ReportShortData(const char* text);
    virtual void FormatDelay(int milliseconds);
    virtual void ReportDelayErrorW(const char16_t* text);
    virtual void ReportDelayError(const char* text);
    virtual void ReportSearchFailedW(const char16_t* text);
    virtual void ReportSearchFailed(const char* text);
    virtual void Delay(int milliseconds);
    virtual void DisplayCursorOff();
    virtual void DisplayCursorOnBlink();
    virtual void DisplayCursorOnSteady();
    virtual int DisplayHeight();
    // buffer: KORVO_RESULT_ROOM units.
    virtual void DisplayLanguageW(char16_t* buffer);
    // buffer: KORVO_NARROW_BUFFER_SIZE bytes, the first one 0.
    virtual void DisplayLanguage(char* buffer);
    virtual int DisplayMenuW(HDISPLAY_MENU* menu, char16_t* result, int* resultLength);
    virtual int DisplayMenu(HDISPLAY_MENU* menu, char* result, int* resultLength);
    virtual void DisplayOn();
    virtual void DisplayOff();
    virtual int DisplayWidth();
    virtual void IndicatorBad();
    virtual void IndicatorGood();
    virtual void EraseDisplay();
    virtual void EraseLine(int x, int y);
    // 1 while a command is awaited, 2 when there is none.
    virtual int HostCommandState();
    virtual void KeyFlush();
    virtual int GetFont();
    virtual int GetHostW(char16_t* buffer);
    virtual int GetHost(char* buffer);
    virtual int GetTimer0();
    virtual void IndicatorLight(int colour, int onTime, int cycles);
    virtual int InputCharacter(int options, int timeout);
    // dataSource: KORVO_DATA_SOURCE_ROOM units; quitKeys: KORVO_QUIT_KEY_SET_SIZE bytes.
    virtual int InputNumberW(int options, int* value, int minimum, int maximum, int defaultValue, char16_t* dataSource,
                             int timeout, const uint8_t* quitKeys);
    virtual int InputNumber(int options, int* value, int minimum, int maximum, int defaultValue, char* dataSource,
                            int timeout, const uint8_t* quitKeys);
    virtual int InputStringRecord(HINPUT_RECORD* record);
    virtual int InputStringW(int options, HWSTRING* text, int minimum, int maximum, char16_t* dataSource, int timeout,
                             const uint8_t* quitKeys, int32_t* reserved);
    virtual int InputStringWideToNarrow(int options, HWSTRING* text, int minimum, int maximum, char16_t* dataSource,
                                        int timeout, const uint8_t* quitKeys);
    virtual int InputString(int options, HSTRING* text, int minimum, int maximum, char* dataSource, int timeout,
                            const uint8_t* quitKeys);
    virtual void KeyClick(int on);
    virtual int KeyHit(int mode);
    virtual int LastOperation();
    virtual bool LoadImage(int image, int x, int y);
    virtual void LogErrorW(const char16_t* text);
    virtual void LogError(const char* text);
    // The command is the first *length units of buffer; the reply replaces it,
    // at most capacity units.
    virtual bool MenuCommandW(char16_t* buffer, int* length, int capacity);
    virtual bool MenuCommand(char* buffer, int* length, int capacity);
    virtual bool MoveDisplayCursorTo(int x, int y);
    virtual bool OutputStringW(int videoMode, int font, int flags, const HWSTRING* text);
    virtual bool OutputString(int videoMode, int font, int flags, const HSTRING* text);
    virtual void PreserveCurrentDisplay();
    virtual void Idle();
    virtual void Error();
    virtual void Terminate();
    virtual void Warning();
    virtual int RadioStrength();
    virtual bool RestorePreservedDisplay();
    virtual void ScannerIDW(char16_t* buffer);
    virtual void ScannerID(char* buffer);
    virtual bool ScrollDisplay(int lines);
    virtual void SetFont(int font);
    virtual bool SendToHost(HSEND_RECORD* record);
    // what: 0 backlight, 1 display.
    virtual void TemporarilyEnable(int what, int time);
    virtual int TerminalID();
    virtual void Stop();
    // parameters[i] points at a bool, an int32_t, an HSTRING or an HWSTRING, by
    // the kind of the i-th parameter instruction.
    virtual bool TestRoutine(int routine, int count, void* const* parameters);
    virtual void ToggleAuxiliaryPort();
    virtual bool TriggerHit();
    virtual int TxSuccess();
    virtual int Workgroup();
    virtual void ResetTimer0();

    // Register banks: register 0 carries input and TestRoutine results to the
    // store instructions that follow.
    bool& BoolRegister(unsigned n) { return m_boolRegisters[n]; }
    int32_t& NumberRegister(unsigned n) { return m_numberRegisters[n]; }
    HSTRING& StringRegister(unsigned n) { return *m_stringRegisters[n]; }
    HWSTRING& WideRegister(unsigned n) { return *m_wideRegisters[n]; }
    // The command text a HostCommandState override sets for the script.
    HWSTRING& LastCommand() { return m_lastCommand; }
    // The awaited routine names of the command wait in progress.
    const std::vector<std::u16string>& AwaitedCommands() const { return m_awaitedCommands; }
    int CommandWaitMode() const { return m_commandWaitMode; }

    // Idle comes after every kDefaultIdleInterval-th instruction unless a
    // processor sets its own interval, and on every pass of a command wait or of
    // an empty Forever.
    static constexpr unsigned kDefaultIdleInterval = 1024;

    // Far above any nesting the compiler emits; a deeper image is reported.
    static constexpr unsigned kMaximumDepth = 512;
    // The longest string a concatenation may make: what a string variable's
    // 16-bit capacity can hold.
    static constexpr unsigned kMaximumStringLength = 65535;

protected:
    virtual ~HSCRIPT_PROCESSOR();
    // Instructions between two idle calls (at least 1); takes effect at the next run.
    void SetIdleInterval(unsigned instructions) { m_idleInterval = instructions ? instructions : 1; }
    // Off: every instruction runs from its bytes, none from its decoded form
    // (the two must agree; tests hold them to each other).
    void SetDecoding(bool on) { m_decoding = on; }

private:
    friend struct HDECODED_RUNNER;
    friend struct HFLAT_RUNNER;

    // Run model (Interpreter.cpp) ----------------------------------------------------
    void RunBlock(HEXECUTION_CONTEXT& ctx);
    // Decoded instructions run in place (HExecutionContext.h), the others
    // from their bytes.
    inline bool ExecuteInstruction(HEXECUTION_CONTEXT& ctx);
    bool ExecuteFromBytes(HEXECUTION_CONTEXT& ctx, unsigned depth);
    void TooDeep(HEXECUTION_CONTEXT& ctx);
    void PastTheEnd(HEXECUTION_CONTEXT& ctx);
    // One instruction done: the idle call when its turn has come.
    void CountInstruction()
    {
        if (--m_idleCountdown == 0) {
            m_idleCountdown = m_idleInterval;
            Idle();
        }
    }
    void Dispatch(HEXECUTION_CONTEXT& ctx, uint8_t opcode, uint32_t opcodePosition);
    bool DecodeOperands(HEXECUTION_CONTEXT& ctx, HOPERANDS& ops, const char* name, std::span<const OperandKind> kinds);
    bool DecodeOperands(HEXECUTION_CONTEXT& ctx, HOPERANDS& ops, const char* name,
                        std::initializer_list<OperandKind> kinds)
    {
        return DecodeOperands(ctx, ops, name, std::span<const OperandKind>(kinds.begin(), kinds.size()));
    }
    bool CheckOperandType(HEXECUTION_CONTEXT& ctx, uint32_t mask);
    bool RequireBytes(HEXECUTION_CONTEXT& ctx, unsigned n);
    void Fail(HEXECUTION_CONTEXT& ctx, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warn(HEXECUTION_CONTEXT& ctx, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Format(const char* format, va_list args);
    inline bool Flagged(const HEXECUTION_CONTEXT& ctx) const;  // HExecutionContext.h

    // Control flow (ControlFlow.cpp)
    void If(HEXECUTION_CONTEXT& ctx);
    void While(HEXECUTION_CONTEXT& ctx);
    void DoWhile(HEXECUTION_CONTEXT& ctx);
    void Forever(HEXECUTION_CONTEXT& ctx);
    void Execute(HEXECUTION_CONTEXT& ctx);
    void GoTo(HEXECUTION_CONTEXT& ctx);
    void TestRoutineInstruction(HEXECUTION_CONTEXT& ctx);
    bool RunTestRoutine(int routine, int count, HEXECUTION_CONTEXT& ctx);

    // Values, variables and strings (ValueInstructions.cpp)
    void Literal(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void Arithmetic(HEXECUTION_CONTEXT& ctx);
    void Unary(HEXECUTION_CONTEXT& ctx);
    void NumberCompare(HEXECUTION_CONTEXT& ctx);
    void Logic(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void Conversion(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void WideOperation(HEXECUTION_CONTEXT& ctx);
    void Justify(HEXECUTION_CONTEXT& ctx);
    void SetStringLength(HEXECUTION_CONTEXT& ctx, bool array, bool wide);
    void Concatenate(HEXECUTION_CONTEXT& ctx);
    bool ConcatenationFits(HEXECUTION_CONTEXT& ctx, uint64_t first, uint64_t second);
    void ChangeCase(HEXECUTION_CONTEXT& ctx);
    void Find(HEXECUTION_CONTEXT& ctx);
    void StringCompare(HEXECUTION_CONTEXT& ctx);
    void CompareDefault(HEXECUTION_CONTEXT& ctx);
    void BoolOrNumberVariable(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void ByteStringVariable(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void WideVariable(HEXECUTION_CONTEXT& ctx);
    void TextRange(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void EditBufferAndRegisters(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void DefaultAffix(HEXECUTION_CONTEXT& ctx);
    void Affix(HEXECUTION_CONTEXT& ctx);

    // Device, host and edit-buffer formatting (DeviceInstructions.cpp)
    void Timer(HEXECUTION_CONTEXT& ctx);
    void Display(HEXECUTION_CONTEXT& ctx);
    void DisplayOutput(HEXECUTION_CONTEXT& ctx);
    void Signal(HEXECUTION_CONTEXT& ctx);
    void Input(HEXECUTION_CONTEXT& ctx);
    void InputNumberInstruction(HEXECUTION_CONTEXT& ctx);
    void InputStringInstruction(HEXECUTION_CONTEXT& ctx, bool extended);
    bool DecodeQuitKeys(HEXECUTION_CONTEXT& ctx, const char* name, uint8_t* set);
    void Communications(HEXECUTION_CONTEXT& ctx);
    void Send(HEXECUTION_CONTEXT& ctx, bool extended);
    void Special(HEXECUTION_CONTEXT& ctx);
    void Power(HEXECUTION_CONTEXT& ctx);
    void OsConfiguration(HEXECUTION_CONTEXT& ctx);
    void OsStatus(HEXECUTION_CONTEXT& ctx);
    void HostWait(HEXECUTION_CONTEXT& ctx);
    void Formatting(HEXECUTION_CONTEXT& ctx, uint8_t opcode);
    void SendCharacters(HEXECUTION_CONTEXT& ctx, int32_t start, int32_t count, uint8_t trailer);
    void SendUnit(HEXECUTION_CONTEXT& ctx, char16_t unit);
    void Report(HEXECUTION_CONTEXT& ctx, void (HSCRIPT_PROCESSOR::*report)(const char*), bool always,
                const char* format, ...) __attribute__((format(printf, 5, 6)));

    // Processor state -----------------------------------------------------------------
    bool m_stop = false;
    bool m_running = false;
    bool m_suppressStores = false;
    bool m_decoding = true;
    unsigned m_idleInterval = kDefaultIdleInterval;
    unsigned m_idleCountdown = kDefaultIdleInterval;
    bool m_boolRegisters[16] = {};
    int32_t m_numberRegisters[16] = {};
    std::unique_ptr<HSTRING> m_stringRegisters[16];
    std::unique_ptr<HWSTRING> m_wideRegisters[16];
    char m_message[160] = {};
    char16_t m_dataSource[KORVO_DATA_SOURCE_ROOM] = {};
    int m_commandWaitCount = 0;
    int m_commandWaitMode = 0;
    std::vector<std::u16string> m_awaitedCommands;
    HWSTRING m_lastCommand{100, true};
    HSEND_RECORD m_sendRecord;
    HINPUT_RECORD m_inputRecord;
    HWSTRING m_sendSourceId{20, true};
    char16_t m_sendUnit[2] = {};
};
