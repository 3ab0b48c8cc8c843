// The processor's device operations: harmless defaults, and the adapters that
// turn the wide forms the interpreter calls into the narrow forms a device
// implements. Narrowing keeps each unit's low byte; widening makes each byte
// one unit. Narrow operations fill a buffer of KORVO_NARROW_BUFFER_SIZE bytes
// and the adapters never read past it, whatever the device left there.
#include "scriptvm/HScriptProcessor.h"

#include <cstring>
#include <string>

namespace {

// A zeroed narrow buffer with one byte of spare room past its size, so a
// device that fills it to the end still leaves it terminated.
struct NarrowBuffer {
    // Zeroing matters as much as the spare byte: a device that writes nothing, as the empty
    // defaults do, then yields an empty text instead of stray bytes.
    char bytes[KORVO_NARROW_BUFFER_SIZE + 1] = {};
    // The text up to the first zero byte, or at most length bytes when the
    // operation returned a length.
    unsigned TextLength(int length = -1) const
    {
        // A length below the buffer size is taken as it stands; a negative one, or one at or past
        // the size, falls back to the whole size. This is what keeps the adapters inside the
        // buffer when a device reports too much.
        const unsigned limit =
            length >= 0 && unsigned(length) < KORVO_NARROW_BUFFER_SIZE ? unsigned(length) : KORVO_NARROW_BUFFER_SIZE;
        unsigned n = 0;
        // Only a negative length makes a zero byte end the text. With the bytes 'A', 'B', 0, 'C',
        // a length of 4 gives 4 and keeps the zero as data, while -1 gives 2.
        while (n < limit && (length >= 0 || bytes[n] != 0))
            ++n;
        return n;
    }
};

// Widens bytes into a wide buffer of room units, terminated when room is left;
// returns the units written.
unsigned Widen(const char* bytes, unsigned count, char16_t* out, unsigned room)
{
    // Extra bytes are cut without notice, so callers should use the returned count and not the one
    // they passed in.
    const unsigned n = count < room ? count : room;
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // unit 0x00E9, not 0xFFE9.
    for (unsigned i = 0; i < n; ++i)
        out[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    // When the text fills the room exactly, no terminator is written, so a reader must then go by
    // the count or the room. A room of 0 writes nothing at all.
    if (n < room) out[n] = 0;
    return n;
}

// A null text gives an empty string. Units above 0xFF lose their high byte, so 0x0141 becomes
// 0x41, and 0x0100 becomes a zero byte at which a reader of c_str() stops early.
std::string Narrowed(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(char(*text & 0xFF));
    return out;
}

// Length of a zero-terminated wide text within room units.
unsigned WideLength(const char16_t* text, unsigned room)
{
    // Checking the room before the unit keeps the scan from reading past a text that has no
    // terminator.
    unsigned n = 0;
    while (n < room && text[n])
        ++n;
    return n;
}

}  // namespace

void HSCRIPT_PROCESSOR::DisplayBacklightOn() {}
void HSCRIPT_PROCESSOR::DisplayBacklightOff() {}
int HSCRIPT_PROCESSOR::BatteryStrength() { return 0; }
void HSCRIPT_PROCESSOR::Beep(int, int, int) {}
int HSCRIPT_PROCESSOR::CharacterHeight(int) { return 0; }
int HSCRIPT_PROCESSOR::CharacterWidth(int, char16_t) { return 0; }
// The narrowed string is a temporary that lives until the call returns, so a device that wants the
// text later must copy it. The other report adapters and LogErrorW work the same way.
void HSCRIPT_PROCESSOR::ReportCountErrorW(const char16_t* text) { ReportCountError(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::ReportCountError(const char*) {}
void HSCRIPT_PROCESSOR::ReportCheckFailedW(const char16_t* text) { ReportCheckFailed(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::ReportCheckFailed(const char*) {}
void HSCRIPT_PROCESSOR::ReportShortDataW(const char16_t* text) { ReportShortData(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::ReportShortData(const char*) {}
void HSCRIPT_PROCESSOR::FormatDelay(int) {}
void HSCRIPT_PROCESSOR::ReportDelayErrorW(const char16_t* text) { ReportDelayError(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::ReportDelayError(const char*) {}
void HSCRIPT_PROCESSOR::ReportSearchFailedW(const char16_t* text) { ReportSearchFailed(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::ReportSearchFailed(const char*) {}
void HSCRIPT_PROCESSOR::Delay(int) {}
void HSCRIPT_PROCESSOR::DisplayCursorOff() {}
void HSCRIPT_PROCESSOR::DisplayCursorOnBlink() {}
void HSCRIPT_PROCESSOR::DisplayCursorOnSteady() {}
int HSCRIPT_PROCESSOR::DisplayHeight() { return 0; }

// The buffer must have room for KORVO_RESULT_ROOM units. Since the narrow call returns no length,
// the text ends at the first zero byte.
void HSCRIPT_PROCESSOR::DisplayLanguageW(char16_t* buffer)
{
    NarrowBuffer narrow;
    DisplayLanguage(narrow.bytes);
    Widen(narrow.bytes, narrow.TextLength(), buffer, KORVO_RESULT_ROOM);
}
void HSCRIPT_PROCESSOR::DisplayLanguage(char*) {}

int HSCRIPT_PROCESSOR::DisplayMenuW(HDISPLAY_MENU* menu, char16_t* result, int* resultLength)
{
    NarrowBuffer narrow;
    int length = -1;  // left alone: the text is zero-terminated
    const int selection = DisplayMenu(menu, narrow.bytes, &length);
    *resultLength = int(Widen(narrow.bytes, narrow.TextLength(length), result, KORVO_RESULT_ROOM));
    return selection;
}
// Setting the length to 0 makes DisplayMenuW return an empty result along with the selection -1.
int HSCRIPT_PROCESSOR::DisplayMenu(HDISPLAY_MENU*, char*, int* resultLength)
{
    *resultLength = 0;
    return -1;
}

void HSCRIPT_PROCESSOR::DisplayOn() {}
void HSCRIPT_PROCESSOR::DisplayOff() {}
int HSCRIPT_PROCESSOR::DisplayWidth() { return 0; }
void HSCRIPT_PROCESSOR::IndicatorBad() {}
void HSCRIPT_PROCESSOR::IndicatorGood() {}
void HSCRIPT_PROCESSOR::EraseDisplay() {}
void HSCRIPT_PROCESSOR::EraseLine(int, int) {}
int HSCRIPT_PROCESSOR::HostCommandState() { return 2; }
void HSCRIPT_PROCESSOR::KeyFlush() {}
int HSCRIPT_PROCESSOR::GetFont() { return 0; }

// The narrow call's return value is used as the length; a negative one means the text runs to its
// first zero byte. The result is the number of units stored, which can be smaller than what the
// device reported.
int HSCRIPT_PROCESSOR::GetHostW(char16_t* buffer)
{
    NarrowBuffer narrow;
    const int length = GetHost(narrow.bytes);
    return int(Widen(narrow.bytes, narrow.TextLength(length), buffer, KORVO_RESULT_ROOM));
}
int HSCRIPT_PROCESSOR::GetHost(char*) { return 0; }
int HSCRIPT_PROCESSOR::GetTimer0() { return 0; }
void HSCRIPT_PROCESSOR::IndicatorLight(int, int, int) {}
int HSCRIPT_PROCESSOR::InputCharacter(int, int) { return 0; }

int HSCRIPT_PROCESSOR::InputNumberW(int options, int* value, int minimum, int maximum, int defaultValue,
                                    char16_t* dataSource, int timeout, const uint8_t* quitKeys)
{
    // The device gets an empty buffer here, not the caller's data source as in
    // InputStringWideToNarrow. Whatever it leaves there replaces the caller's text, whatever the
    // status.
    NarrowBuffer narrow;
    const int status = InputNumber(options, value, minimum, maximum, defaultValue, narrow.bytes, timeout, quitKeys);
    Widen(narrow.bytes, narrow.TextLength(), dataSource, KORVO_DATA_SOURCE_ROOM);
    return status;
}
int HSCRIPT_PROCESSOR::InputNumber(int, int*, int, int, int, char*, int, const uint8_t*) { return 0; }

int HSCRIPT_PROCESSOR::InputStringRecord(HINPUT_RECORD* record)
{
    // Cleared before the call, so a value left from an earlier use of the record does not survive.
    record->intermessageDelay = 0;
    return InputStringW(record->options, record->text, record->minimum, record->maximum, record->dataSource,
                        record->timeout, record->quitKeys, &record->controlFlags);
}

// The last parameter is ignored, so on this path the record's controlFlags keep the value they had
// before the call.
int HSCRIPT_PROCESSOR::InputStringW(int options, HWSTRING* text, int minimum, int maximum, char16_t* dataSource,
                                    int timeout, const uint8_t* quitKeys, int32_t*)
{
    return InputStringWideToNarrow(options, text, minimum, maximum, dataSource, timeout, quitKeys);
}

int HSCRIPT_PROCESSOR::InputStringWideToNarrow(int options, HWSTRING* text, int minimum, int maximum,
                                               char16_t* dataSource, int timeout, const uint8_t* quitKeys)
{
    HSTRING narrow(text->Length + 20, true);
    text->CopyToHSTRING(&narrow);
    NarrowBuffer source;
    // The device sees the data source it had before, narrowed.
    const unsigned had = WideLength(dataSource, KORVO_DATA_SOURCE_ROOM);
    // The count can reach KORVO_DATA_SOURCE_ROOM, so this copy relies on that constant not
    // exceeding the size of the narrow buffer.
    for (unsigned i = 0; i < had; ++i)
        source.bytes[i] = char(dataSource[i] & 0xFF);
    const int status = InputString(options, &narrow, minimum, maximum, source.bytes, timeout, quitKeys);
    // Text and data source are both copied back without looking at the status, so a failed input
    // can change them too.
    text->CopyFromHSTRING(&narrow);
    Widen(source.bytes, source.TextLength(), dataSource, KORVO_DATA_SOURCE_ROOM);
    return status;
}
int HSCRIPT_PROCESSOR::InputString(int, HSTRING*, int, int, char*, int, const uint8_t*) { return 0; }

void HSCRIPT_PROCESSOR::KeyClick(int) {}
int HSCRIPT_PROCESSOR::KeyHit(int) { return 0; }
int HSCRIPT_PROCESSOR::LastOperation() { return 0; }
bool HSCRIPT_PROCESSOR::LoadImage(int, int, int) { return false; }
void HSCRIPT_PROCESSOR::LogErrorW(const char16_t* text) { LogError(Narrowed(text).c_str()); }
void HSCRIPT_PROCESSOR::LogError(const char*) {}

// On entry length is the number of units sent, on return the number received; the same buffer
// carries both, and capacity bounds each.
bool HSCRIPT_PROCESSOR::MenuCommandW(char16_t* buffer, int* length, int capacity)
{
    if (capacity < 0) capacity = 0;
    const unsigned room = unsigned(capacity);
    std::string narrow(room + 1, '\0');
    // With a capacity of 10, a length of 14 sends 10 units and a length of -3 sends none.
    const unsigned count = *length < 0 ? 0 : (unsigned(*length) < room ? unsigned(*length) : room);
    for (unsigned i = 0; i < count; ++i)
        narrow[i] = char(buffer[i] & 0xFF);
    int replyLength = int(count);
    const bool ok = MenuCommand(narrow.data(), &replyLength, capacity);
    // The device's reply length is clamped again before widening. Zero bytes inside the reply are
    // kept, because the length and not a terminator decides where it ends.
    const unsigned reply = replyLength < 0 ? 0 : (unsigned(replyLength) < room ? unsigned(replyLength) : room);
    *length = int(Widen(narrow.data(), reply, buffer, room));
    return ok;
}
bool HSCRIPT_PROCESSOR::MenuCommand(char*, int*, int) { return false; }

bool HSCRIPT_PROCESSOR::MoveDisplayCursorTo(int, int) { return false; }

bool HSCRIPT_PROCESSOR::OutputStringW(int videoMode, int font, int flags, const HWSTRING* text)
{
    // The device works on a narrow copy, so the caller's text stays as it was and nothing is
    // copied back.
    HSTRING narrow(text->Length + 20, true);
    text->CopyToHSTRING(&narrow);
    return OutputString(videoMode, font, flags, &narrow);
}
bool HSCRIPT_PROCESSOR::OutputString(int, int, int, const HSTRING*) { return false; }

void HSCRIPT_PROCESSOR::PreserveCurrentDisplay() {}
void HSCRIPT_PROCESSOR::Idle() {}
void HSCRIPT_PROCESSOR::Error() {}
void HSCRIPT_PROCESSOR::Terminate() { Stop(); }
void HSCRIPT_PROCESSOR::Warning() {}
int HSCRIPT_PROCESSOR::RadioStrength() { return 0; }
bool HSCRIPT_PROCESSOR::RestorePreservedDisplay() { return false; }

void HSCRIPT_PROCESSOR::ScannerIDW(char16_t* buffer)
{
    NarrowBuffer narrow;
    ScannerID(narrow.bytes);
    Widen(narrow.bytes, narrow.TextLength(), buffer, KORVO_RESULT_ROOM);
}
void HSCRIPT_PROCESSOR::ScannerID(char*) {}

bool HSCRIPT_PROCESSOR::ScrollDisplay(int) { return false; }
void HSCRIPT_PROCESSOR::SetFont(int) {}
bool HSCRIPT_PROCESSOR::SendToHost(HSEND_RECORD*) { return false; }
void HSCRIPT_PROCESSOR::TemporarilyEnable(int, int) {}
int HSCRIPT_PROCESSOR::TerminalID() { return 0; }
// Only raises a flag; nothing is interrupted here. Terminate ends up here as well.
void HSCRIPT_PROCESSOR::Stop() { m_stop = true; }
bool HSCRIPT_PROCESSOR::TestRoutine(int, int, void* const*) { return false; }
void HSCRIPT_PROCESSOR::ToggleAuxiliaryPort() {}
bool HSCRIPT_PROCESSOR::TriggerHit() { return false; }
int HSCRIPT_PROCESSOR::TxSuccess() { return 0; }
int HSCRIPT_PROCESSOR::Workgroup() { return 0; }
void HSCRIPT_PROCESSOR::ResetTimer0() {}
