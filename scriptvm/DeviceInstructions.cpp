// Instructions that drive the device through the device operations, wait for
// host commands, send to the host, and the edit-buffer formatting instructions
// that cut the edit buffer into characters sent one by one through the
// suppression and replacement lists.
#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HScriptProcessor.h"

#include <cstring>
#include <string>

namespace {

// A BCD count byte: tens in the high nibble. A nibble above 9 is no count at
// all; it reads as 100 or more, out of range for every use.
int Bcd(uint8_t byte)
{
    const int tens = byte >> 4, units = byte & 0x0F;
    const int value = tens * 10 + units;
    // 0x25 gives 25. 0x0A gives 110 and 0x9A gives 200, so testing for 100 or more catches every
    // bad nibble, while a proper count ends at 99.
    return tens > 9 || units > 9 ? 100 + value : value;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Device operations -----------------------------------------------------------------

void HSCRIPT_PROCESSOR::Timer(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    // The same two steps recur in the instructions below: the sub-operation is decoded alone, and
    // only then are the operands it calls for. Each decode fills ops from index 0 again, so a
    // value needed later has to be copied out first.
    if (!DecodeOperands(ctx, ops, "timer operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case TIMER_RESET: return ResetTimer0();
    case TIMER_GET: ctx.number = GetTimer0(); return;
    case TIMER_WAIT: {
        if (!DecodeOperands(ctx, ops, "wait", {OPK_GET_NUMBER})) return;
        int32_t ms = ops.numbers[0];
        // Too long a delay is cut to 64000 with a warning and the script goes on. Zero and
        // negative delays do nothing.
        if (ms > 64000) {
            Warn(ctx, "DelayMilliseconds: Delay too large: IP = %08X", ctx.ip);
            ms = 64000;
        }
        if (ms > 0) Delay(ms);
        return;
    }
    default: Fail(ctx, "Unrecognized timer operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// Queries leave their answer in ctx.number and operations that can fail leave theirs in
// ctx.boolean. The other operations change neither. When the operands cannot be decoded, the
// device is not called.
void HSCRIPT_PROCESSOR::Display(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "display control operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case DSP_BACKLIGHT_ON: return DisplayBacklightOn();
    case DSP_BACKLIGHT_OFF: return DisplayBacklightOff();
    case DSP_ON: return DisplayOn();
    case DSP_OFF: return DisplayOff();
    case DSP_ERASE: return EraseDisplay();
    case DSP_SET_FONT:
        if (DecodeOperands(ctx, ops, "set font", {OPK_GET_NUMBER})) SetFont(ops.numbers[0]);
        return;
    case DSP_RESTORE: ctx.boolean = RestorePreservedDisplay(); return;
    case DSP_PRESERVE: return PreserveCurrentDisplay();
    case DSP_MOVE_CURSOR:
        if (DecodeOperands(ctx, ops, "move display cursor", {OPK_GET_NUMBER, OPK_GET_NUMBER}))
            ctx.boolean = MoveDisplayCursorTo(ops.numbers[0], ops.numbers[1]);
        return;
    case DSP_HEIGHT: ctx.number = DisplayHeight(); return;
    case DSP_WIDTH: ctx.number = DisplayWidth(); return;
    case DSP_CHAR_HEIGHT:
        if (DecodeOperands(ctx, ops, "character height", {OPK_GET_NUMBER}))
            ctx.number = CharacterHeight(ops.numbers[0]);
        return;
    case DSP_CHAR_WIDTH:
        // The wide operand arrives in ctx.wide, and only its first character is measured. An empty
        // string is measured as character 0.
        if (DecodeOperands(ctx, ops, "character width", {OPK_GET_NUMBER, OPK_WIDE_REGISTER}))
            ctx.number = CharacterWidth(ops.numbers[0], ctx.wide.Length ? ctx.wide.Buffer[0] : 0);
        return;
    case DSP_SCROLL:
        if (DecodeOperands(ctx, ops, "scroll display", {OPK_GET_NUMBER})) ctx.boolean = ScrollDisplay(ops.numbers[0]);
        return;
    case DSP_TEMP_BACKLIGHT:
        // The first argument selects what is switched on for a while: 0 is the backlight here, 1
        // the display in the next case.
        if (DecodeOperands(ctx, ops, "temporarily enable backlight", {OPK_GET_NUMBER}))
            TemporarilyEnable(0, ops.numbers[0]);
        return;
    case DSP_TEMP_DISPLAY:
        if (DecodeOperands(ctx, ops, "temporarily enable display", {OPK_GET_NUMBER}))
            TemporarilyEnable(1, ops.numbers[0]);
        return;
    case DSP_ERASE_LINE:
        if (DecodeOperands(ctx, ops, "erase line", {OPK_GET_NUMBER, OPK_GET_NUMBER}))
            EraseLine(ops.numbers[0], ops.numbers[1]);
        return;
    case DSP_GET_FONT: ctx.number = GetFont(); return;
    case DSP_CURSOR:
        // The cursor control has a sub-operation of its own, which overwrites ops.subOp. The outer
        // value is not needed any more at this point.
        if (!DecodeOperands(ctx, ops, "display cursor control", {OPK_SUBOP})) return;
        switch (ops.subOp) {
        case 0: return DisplayCursorOff();
        case 1: return DisplayCursorOnSteady();
        case 2: return DisplayCursorOnBlink();
        default: return Fail(ctx, "Unrecognized display cursor control sub-instruction: IP = %08X", ctx.ip);
        }
    default: Fail(ctx, "Unrecognized display control operation sub-instruction: IP = %08X", ctx.ip);
    }
}

void HSCRIPT_PROCESSOR::DisplayOutput(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "display output operation", {OPK_SUBOP})) return;
    if (ops.subOp == OUT_LOAD_IMAGE) {
        if (DecodeOperands(ctx, ops, "load image", {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER}))
            ctx.boolean = LoadImage(ops.numbers[0], ops.numbers[1], ops.numbers[2]);
    } else if (ops.subOp == OUT_STRING) {
        // Strings and numbers are counted separately, so the three numbers are at index 0 to 2
        // although the string stands first in the code.
        if (DecodeOperands(ctx, ops, "output string", {OPK_GET_WIDE, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER}))
            ctx.boolean = OutputStringW(ops.numbers[0], ops.numbers[1], ops.numbers[2], &ops.Wide(0));
    } else {
        Fail(ctx, "Unrecognized display output sub-instruction: IP = %08X", ctx.ip);
    }
}

void HSCRIPT_PROCESSOR::Signal(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "alarm / signaling operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case SIG_BEEP:
        // The three numbers come in the order in which the Beep statement compiles them:
        // frequency, duration, volume.
        if (DecodeOperands(ctx, ops, "beep", {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER}))
            Beep(ops.numbers[0], ops.numbers[1], ops.numbers[2]);
        return;
    case SIG_INDICATOR:
        if (!DecodeOperands(ctx, ops, "indicator control", {OPK_SUBOP})) return;
        switch (ops.subOp) {
        case 0: return IndicatorGood();
        case 1: return IndicatorBad();
        case 2:
            // The operands are the colour, the on cycle time and the number of cycles.
            // Sub-operation 3 switches the light off through the same call with zeros.
            if (DecodeOperands(ctx, ops, "indicator lights on", {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER}))
                IndicatorLight(ops.numbers[0], ops.numbers[1], ops.numbers[2]);
            return;
        case 3: return IndicatorLight(0, 0, 0);
        default: return Fail(ctx, "Unrecognized indicator control sub-instruction: IP = %08X", ctx.ip);
        }
    case SIG_WARNING: return Warning();
    case SIG_ERROR: return Error();
    case SIG_TERMINATE: return Terminate();
    default: Fail(ctx, "Unrecognized alarm / signaling operation sub-instruction: IP = %08X", ctx.ip);
    }
}

void HSCRIPT_PROCESSOR::Input(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "input device operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case IN_GET_KEY:
        // The options word comes first and the timeout second, as CompileKeyInput writes them.
        if (!DecodeOperands(ctx, ops, "input character", {OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
        ctx.number = InputCharacter(ops.numbers[0], ops.numbers[1]);
        // The result is offered as a string as well as a number. The string gets only the low 16
        // bits, while ctx.number keeps the full value.
        ctx.wide.CopyChar(char16_t(ctx.number));
        return;
    case IN_TRIGGER_HIT: ctx.boolean = TriggerHit(); return;
    case IN_NUMBER: return InputNumberInstruction(ctx);
    case IN_STRING: return InputStringInstruction(ctx, false);
    case IN_STRING_EX: return InputStringInstruction(ctx, true);
    case IN_KEY_HIT:
        if (DecodeOperands(ctx, ops, "keyhit", {OPK_GET_NUMBER})) ctx.number = KeyHit(ops.numbers[0]);
        return;
    case IN_KEY_CONFIG:
        if (!DecodeOperands(ctx, ops, "key operation", {OPK_SUBOP})) return;
        switch (ops.subOp) {
        case 0: return KeyClick(0);
        case 1: return KeyClick(1);
        case 2: return KeyFlush();
        default: return Fail(ctx, "Unrecognized key configuration operation sub-instruction: IP = %08X", ctx.ip);
        }
    default: Fail(ctx, "Unrecognized input device operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// Decodes the count already read into the quit-key set, one key at a time
// (the count comes from the script and is never used to size anything).
bool HSCRIPT_PROCESSOR::DecodeQuitKeys(HEXECUTION_CONTEXT& ctx, const char* name, uint8_t* set)
{
    HOPERANDS ops;
    // Cleared before the count is decoded, so the caller has an empty set even if decoding fails.
    // A count of zero or less leaves it empty too.
    std::memset(set, 0, KORVO_QUIT_KEY_SET_SIZE);
    return DecodeOperands(ctx, ops, name, {OPK_GET_NUMBER}) && [&] {
        for (int32_t i = 0; i < ops.numbers[0]; ++i) {
            HOPERANDS key;
            // Decoded into a separate HOPERANDS, because ops.numbers[0] is the loop bound and
            // would be overwritten.
            if (!DecodeOperands(ctx, key, name, {OPK_GET_NUMBER})) return false;
            // Only the low byte counts, which keeps k within 0 to 255 and the index within 0 to
            // 31, so the set needs 32 bytes. Key 13 sets bit 5 of byte 1, and 269 sets the same
            // one.
            const uint8_t k = uint8_t(key.numbers[0]);
            set[k / 8] |= uint8_t(1u << (k % 8));
        }
        return true;
    }();
}

// The operands are the default value, the quit keys, four numbers and two store instructions. The
// stores are decoded after the input is done, because decoding them is what writes the results
// into the script's variables.
void HSCRIPT_PROCESSOR::InputNumberInstruction(HEXECUTION_CONTEXT& ctx)
{
    const char* name = "input number";
    HOPERANDS ops;
    uint8_t quitKeys[KORVO_QUIT_KEY_SET_SIZE];
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_NUMBER})) return;
    // Copied now, since the next decode reuses ops.
    const int32_t defaultValue = ops.numbers[0];
    if (!DecodeQuitKeys(ctx, name, quitKeys)) return;
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
    // Emptied first, so that an input that writes no data source does not hand on the one from an
    // earlier call.
    m_dataSource[0] = 0;
    const int status = InputNumberW(ops.numbers[0], &m_numberRegisters[0], ops.numbers[1], ops.numbers[2], defaultValue,
                                    m_dataSource, ops.numbers[3], quitKeys);
    // Ends the text inside the buffer whatever the device wrote, before it is copied as a
    // terminated string.
    m_dataSource[KORVO_DATA_SOURCE_ROOM - 1] = 0;
    m_wideRegisters[0]->Copy(m_dataSource);
    const bool hadSuppression = m_suppressStores;
    // On a negative status the variables keep their values, but the two store instructions must
    // still be decoded to move ip past them.
    if (status < 0) m_suppressStores = true;
    const bool stored = DecodeOperands(ctx, ops, name, {OPK_SET_NUMBER, OPK_SET_WIDE});
    m_suppressStores = hadSuppression;
    // Done before the early return, so register 0 is emptied whether or not the stores worked.
    m_wideRegisters[0]->Copy(u"");
    if (!stored) return;
    // Set after the stores, so that running them cannot disturb the status the script sees.
    ctx.number = status;
    ctx.boolean = status >= 0;
}

// Results go back through store instructions: the text, then the data source, and in the extended
// form two more numbers. Both strings use wide register 0 and both numbers number register 0, so
// each store is decoded alone, right after its register was loaded.
void HSCRIPT_PROCESSOR::InputStringInstruction(HEXECUTION_CONTEXT& ctx, bool extended)
{
    const char* name = "input string";
    HOPERANDS ops;
    uint8_t quitKeys[KORVO_QUIT_KEY_SET_SIZE];
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_WIDE})) return;
    // A copy of the initial text, needed because the decodes below reuse ops. ctx.wide is loaded
    // from it just before the call, as it serves both as initial text and as result.
    HWSTRING text(&ops.Wide(0), true, false);
    if (!DecodeQuitKeys(ctx, name, quitKeys)) return;
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
    ctx.wide.Copy(&text);
    m_dataSource[0] = 0;
    int status;
    if (extended) {
        // Reset to its defaults, so the fields that are not filled below do not keep values from
        // an earlier input.
        m_inputRecord = HINPUT_RECORD{};
        m_inputRecord.options = ops.numbers[0];
        m_inputRecord.text = &ctx.wide;
        m_inputRecord.minimum = ops.numbers[1];
        m_inputRecord.maximum = ops.numbers[2];
        m_inputRecord.dataSource = m_dataSource;
        m_inputRecord.timeout = ops.numbers[3];
        m_inputRecord.quitKeys = quitKeys;
        status = InputStringRecord(&m_inputRecord);
    } else {
        int32_t reserved = 0;
        status = InputStringW(ops.numbers[0], &ctx.wide, ops.numbers[1], ops.numbers[2], m_dataSource, ops.numbers[3],
                              quitKeys, &reserved);
    }
    m_dataSource[KORVO_DATA_SOURCE_ROOM - 1] = 0;
    // Loaded even on a negative status. The suppressed store then only moves ip past its
    // instruction.
    m_wideRegisters[0]->Copy(&ctx.wide);
    const bool hadSuppression = m_suppressStores;
    if (status < 0) m_suppressStores = true;
    bool stored = DecodeOperands(ctx, ops, name, {OPK_SET_WIDE});
    if (stored) {
        // The first store is finished, so the register can now take the data source.
        if (!m_suppressStores) m_wideRegisters[0]->Copy(m_dataSource);
        stored = DecodeOperands(ctx, ops, name, {OPK_SET_WIDE});
    }
    // Two further numbers are returned from the record. With stores suppressed their registers are
    // not loaded, yet both instructions are decoded so that ip ends behind the whole statement.
    if (stored && extended) {
        if (!m_suppressStores) m_numberRegisters[0] = m_inputRecord.controlFlags;
        stored = DecodeOperands(ctx, ops, name, {OPK_SET_NUMBER});
        if (stored) {
            if (!m_suppressStores) m_numberRegisters[0] = m_inputRecord.intermessageDelay;
            stored = DecodeOperands(ctx, ops, name, {OPK_SET_NUMBER});
        }
    }
    m_suppressStores = hadSuppression;
    // The record is a member and outlives this call, while quitKeys is a local array. Both
    // pointers are cleared so that none is left to dead storage.
    m_inputRecord.text = nullptr;
    m_inputRecord.quitKeys = nullptr;
    // Unlike the number input, only ctx.number is set; ctx.boolean is not derived from the status.
    if (stored) ctx.number = status;
    m_wideRegisters[0]->Copy(u"");
}

void HSCRIPT_PROCESSOR::Communications(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "communications operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case COMM_SEND: return Send(ctx, false);
    case COMM_SEND_EX: return Send(ctx, true);
    case COMM_RADIO_STRENGTH: ctx.number = RadioStrength(); return;
    case COMM_TX_SUCCESS: ctx.number = TxSuccess(); return;
    default: Fail(ctx, "Unrecognized communications operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// The operands are the text, prefix, suffix, source identifier and flags, then a delay if flags
// has bit 4, then edit flags in the extended form. Which ones are present depends on the flags, so
// they are decoded step by step in this order.
void HSCRIPT_PROCESSOR::Send(HEXECUTION_CONTEXT& ctx, bool extended)
{
    enum : int32_t { NO_INDICATOR = 1, DELAY_FOLLOWS = 4, INDICATOR = 8 };
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "send", {OPK_GET_WIDE, OPK_PREFIX, OPK_SUFFIX, OPK_GET_WIDE, OPK_GET_NUMBER})) return;
    const int32_t flags = ops.numbers[0];
    int32_t delay = 0;
    int32_t editFlags = ctx.editBufferControlFlags;
    // The delay operand exists only when this bit is set. Decoding it regardless would take the
    // next instruction as a number.
    if (flags & DELAY_FOLLOWS) {
        if (!DecodeOperands(ctx, ops, "send", {OPK_GET_NUMBER})) return;
        delay = ops.numbers[0];
    }
    if (extended) {
        if (!DecodeOperands(ctx, ops, "send", {OPK_GET_NUMBER})) return;
        int32_t v = ops.numbers[0];
        // Bit 0 of the edit flags follows the send flags. Flag 1 sets it and wins over flag 8,
        // which clears it: with flags 8 a value of 5 becomes 4, with flags 9 a value of 4 becomes
        // 5. With neither flag it stays as given.
        if (flags & NO_INDICATOR)
            v |= 1;
        else if (flags & INDICATOR)
            v &= ~1;
        editFlags = v;
    }
    // Kept in a member because the send record holds only a pointer to its buffer.
    m_sendSourceId.Copy(&ops.Wide(1));
    const HWSTRING& text = ops.Wide(0);
    // Prefix and suffix each decide by whether there is any text if they are to be added.
    const bool data = text.Length != 0;
    // ctx.wide is emptied and then built up as prefix, text, suffix. The text must therefore be
    // held apart from ctx.wide, as it is in ops.
    ctx.wide.Copy(u"");
    if (ctx.prefix.AppliesTo(data)) ctx.wide.Append(&ctx.prefix.text);
    ctx.wide.Append(&text);
    if (ctx.suffix.AppliesTo(data)) ctx.wide.Append(&ctx.suffix.text);
    // The record points into ctx.wide and m_sendSourceId, so it describes this message only until
    // one of them changes. SendUnit overwrites both the source identifier and the record.
    m_sendRecord =
        HSEND_RECORD{ctx.wide.Buffer, int32_t(ctx.wide.Length), m_sendSourceId.Buffer, flags, delay, editFlags};
    ctx.boolean = SendToHost(&m_sendRecord);
}

void HSCRIPT_PROCESSOR::Special(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "communications operation", {OPK_SUBOP})) return;
    if (ops.subOp != SPC_DISPLAY_MENU)
        return Fail(ctx, "Unrecognized special operation sub-instruction: IP = %08X", ctx.ip);
    const char* name = "display menu";
    if (!DecodeOperands(ctx, ops, name,
                        {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_WIDE, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER,
                         OPK_GET_NUMBER}))
        return;
    HDISPLAY_MENU menu;
    menu.startX = ops.numbers[0];
    menu.startY = ops.numbers[1];
    menu.reserved1 = ops.numbers[2];
    menu.reserved2 = ops.numbers[3];
    menu.scrollMode = ops.numbers[4];
    // The title and the numbers are copied out, because ops is decoded into again after the items.
    const std::u16string title(ops.Wide(0).Buffer, ops.Wide(0).Length);
    const int32_t count = ops.numbers[5];
    // Items are decoded one by one; the count from the script sizes nothing.
    std::vector<std::u16string> texts, hotkeys;
    std::vector<HMENU_ITEM> items;
    for (int32_t i = 0; i < count; ++i) {
        HOPERANDS item;
        // A failure in the middle of the list leaves before the menu is displayed; the items
        // gathered so far are dropped.
        if (!DecodeOperands(ctx, item, name,
                            {OPK_GET_WIDE, OPK_GET_WIDE, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER}))
            return;
        texts.emplace_back(item.Wide(0).Buffer, item.Wide(0).Length);
        hotkeys.emplace_back(item.Wide(1).Buffer, item.Wide(1).Length);
        HMENU_ITEM record;
        record.reserved1 = item.numbers[0];
        record.reserved2 = item.numbers[1];
        record.isDefault = item.numbers[2];
        items.push_back(record);
    }
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
    // The pointers are set only when both string lists are complete. Adding a string can move the
    // earlier ones, and a short string keeps its characters inside the object, so pointers taken
    // during decoding could dangle.
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].text = texts[i].c_str();
        items[i].textLength = int32_t(texts[i].size());
        items[i].hotkey = hotkeys[i].c_str();
        items[i].hotkeyLength = int32_t(hotkeys[i].size());
    }
    menu.title = title.c_str();
    menu.titleLength = int32_t(title.size());
    // Taken from the items decoded, so a negative count from the script gives an empty menu.
    menu.itemCount = int32_t(items.size());
    menu.items = items.data();
    menu.maximumDisplayLines = ops.numbers[0];
    menu.timeout = ops.numbers[1];
    menu.options = ops.numbers[2];
    ctx.wide.Reallocate(KORVO_RESULT_ROOM + 1, false);
    int length = 0;
    ctx.number = DisplayMenuW(&menu, ctx.wide.Buffer, &length);
    // The reported length is limited to the range 0 to KORVO_RESULT_ROOM. The terminator below
    // then falls at most on the one extra place reserved above.
    ctx.wide.Length = length < 0 ? 0 : unsigned(length) < KORVO_RESULT_ROOM ? unsigned(length) : KORVO_RESULT_ROOM;
    ctx.wide.Buffer[ctx.wide.Length] = 0;
}

void HSCRIPT_PROCESSOR::Power(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "power management operation", {OPK_SUBOP})) return;
    if (ops.subOp != PWR_BATTERY)
        return Fail(ctx, "Unrecognized power management operation sub-instruction: IP = %08X", ctx.ip);
    ctx.number = BatteryStrength();
}

void HSCRIPT_PROCESSOR::OsConfiguration(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "O/S configuration operation", {OPK_SUBOP})) return;
    // Runs a text query that writes into a bare buffer without returning a length. The first
    // character is cleared beforehand, so a query that writes nothing gives an empty string.
    auto wideResult = [&](void (HSCRIPT_PROCESSOR::*operation)(char16_t*)) {
        ctx.wide.Reallocate(KORVO_RESULT_ROOM + 1, false);
        ctx.wide.Buffer[0] = 0;
        (this->*operation)(ctx.wide.Buffer);
        unsigned n = 0;
        // The room limits the search, so a result without a terminator is cut there and gets one.
        while (n < KORVO_RESULT_ROOM && ctx.wide.Buffer[n])
            ++n;
        ctx.wide.Length = n;
        ctx.wide.Buffer[n] = 0;
    };
    switch (ops.subOp) {
    case OS_MENU_COMMAND: {
        if (!DecodeOperands(ctx, ops, "menu command", {OPK_WIDE_REGISTER})) return;
        // The buffer holds the command on the way in and the answer on the way out, so it is
        // enlarged when the command alone came with less room.
        if (ctx.wide.MaximumSize() < KORVO_RESULT_ROOM) ctx.wide.Reallocate(KORVO_RESULT_ROOM, false);
        const int capacity = int(ctx.wide.MaximumSize());
        int length = int(ctx.wide.Length);
        ctx.boolean = MenuCommandW(ctx.wide.Buffer, &length, capacity);
        // A failed command leaves an empty string. After success the length is limited to 0 to
        // capacity before it is used.
        ctx.wide.Length = ctx.boolean ? unsigned(length < 0 ? 0 : length > capacity ? capacity : length) : 0;
        ctx.wide.Buffer[ctx.wide.Length] = 0;
        return;
    }
    case OS_LANGUAGE: return wideResult(&HSCRIPT_PROCESSOR::DisplayLanguageW);
    case OS_VERSION: ctx.wide.Copy(u"1.14"); return;
    case OS_SCANNER_ID: return wideResult(&HSCRIPT_PROCESSOR::ScannerIDW);
    case OS_WORKGROUP: ctx.number = Workgroup(); return;
    case OS_TERMINAL_ID: ctx.number = TerminalID(); return;
    case OS_GET_EDIT_FLAGS: ctx.number = ctx.editBufferControlFlags; return;
    case OS_SET_EDIT_FLAGS:
        // The operand is decoded first in either case, so ip moves on even when stores are
        // suppressed. The flags are then left alone.
        if (!DecodeOperands(ctx, ops, "set edit buffer control flags", {OPK_GET_NUMBER}) || m_suppressStores) return;
        ctx.editBufferControlFlags = ops.numbers[0];
        ctx.number = ops.numbers[0];
        return;
    default: Fail(ctx, "Unrecognized O/S configuration operation sub-instruction: IP = %08X", ctx.ip);
    }
}

void HSCRIPT_PROCESSOR::OsStatus(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "O/S status operation", {OPK_SUBOP})) return;
    if (ops.subOp != OS_LAST_OPERATION)
        return Fail(ctx, "Unrecognized O/S status operation sub-instruction: IP = %08X", ctx.ip);
    ctx.number = LastOperation();
}

// Host command waits -----------------------------------------------------------------

void HSCRIPT_PROCESSOR::HostWait(HEXECUTION_CONTEXT& ctx)
{
    static const char* const kNames[3] = {"wait for command", "wait for multiple commands", "check for command"};
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "remote host operation", {OPK_SUBOP})) return;
    const uint8_t sub = ops.subOp;
    // This also guards the index into kNames, which relies on the three sub-operations being
    // numbered 0 to 2 in the order of the names.
    if (sub > HOST_CHECK_COMMAND)
        return Fail(ctx, "Unrecognized remote host operation sub-instruction: IP = %08X", ctx.ip);
    if (!DecodeOperands(ctx, ops, kNames[sub], {OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
    // Mode, count and list are members, as the host state is tested through calls that take no
    // arguments. They have to be complete before the first HostCommandState call.
    m_commandWaitMode = ops.numbers[0];
    m_commandWaitCount = ops.numbers[1];
    m_awaitedCommands.clear();
    for (int32_t i = 0; i < m_commandWaitCount; ++i) {
        if (!DecodeOperands(ctx, ops, kNames[sub], {OPK_WIDE_REGISTER})) {
            // No half-filled list is left behind. It is cleared after a finished wait as well.
            m_awaitedCommands.clear();
            return;
        }
        m_awaitedCommands.emplace_back(ctx.wide.Buffer, ctx.wide.Length);
    }
    // The waits end on the stop and error flags too, which a host sets from Idle.
    auto waiting = [&] { return !m_stop && !ctx.error; };
    switch (sub) {
    // The two waits differ in when they end: this one as soon as the state is no longer 1, the one
    // for multiple commands only when it is 2. Idle is called between the tests.
    case HOST_WAIT_COMMAND:
        while (waiting() && HostCommandState() == 1)
            Idle();
        break;
    case HOST_WAIT_MULTIPLE:
        while (waiting() && HostCommandState() != 2)
            Idle();
        break;
    // A check asks for the state once and does not wait. Its result is dropped here, and the
    // script sees the last command, copied below.
    default: HostCommandState(); break;
    }
    ctx.wide.Copy(&m_lastCommand);
    m_awaitedCommands.clear();
}

// Edit-buffer formatting --------------------------------------------------------------

void HSCRIPT_PROCESSOR::SendUnit(HEXECUTION_CONTEXT& ctx, char16_t unit)
{
    m_sendSourceId.Copy(u"9]Z9");
    // The unit is held in a member with a terminator, because the record keeps only a pointer to
    // it.
    m_sendUnit[0] = unit;
    m_sendUnit[1] = 0;
    m_sendRecord = HSEND_RECORD{m_sendUnit, 1, m_sendSourceId.Buffer, 0, 0, ctx.editBufferControlFlags};
    // The result is not passed on, so formatting instructions set ctx.boolean by their own rules
    // and not by whether the host took the character.
    SendToHost(&m_sendRecord);
}

// Sends a stretch of the edit buffer one character at a time. count refers to characters of the
// buffer, so suppressed ones use it up without being sent. ctx.string collects the low byte of
// what went out, without the trailer.
void HSCRIPT_PROCESSOR::SendCharacters(HEXECUTION_CONTEXT& ctx, int32_t start, int32_t count, uint8_t trailer)
{
    ctx.string.Copy("");
    // Only characters inside the edit buffer are ever read.
    const int64_t end = int64_t(start) + count;
    // The end is computed in 64 bits, so start plus count cannot overflow. Parts outside the
    // buffer are skipped: start -2 with count 5 sends the characters 0 to 2.
    for (int64_t i = start < 0 ? 0 : start; i < end && i < int64_t(ctx.editBuffer.Length); ++i) {
        char16_t c = ctx.editBuffer.Buffer[i];
        bool suppressed = false;
        // Suppression looks at the character as it stands in the buffer. One that only arises by
        // replacement is still sent.
        for (unsigned k = 0; k < ctx.suppressionCount && !suppressed; ++k)
            suppressed = c == ctx.suppression[k];
        if (suppressed) continue;
        for (unsigned k = 0; k < ctx.replacementCount; ++k) {
            if (c == ctx.replacement[k][0]) {
                c = ctx.replacement[k][1];
                // The first matching pair is final. With A to B and B to C in the list, an A goes
                // out as B.
                break;
            }
        }
        SendUnit(ctx, c);
        ctx.string.AppendChar(uint8_t(c));
    }
    // A trailer of 0 means none. Others are sent past both lists, and also when no character came
    // before them.
    if (trailer) SendUnit(ctx, trailer);
}

// Works on three things in the context that persist between instructions: the edit buffer, the
// cursor and the two character lists. Byte operands follow the opcode, and ip is moved past them
// before text is sent. The cursor may stand outside the buffer, so each access to a character
// tests it first.
void HSCRIPT_PROCESSOR::Formatting(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    using P = HSCRIPT_PROCESSOR;
    HWSTRING& edit = ctx.editBuffer;
    const int32_t length = int32_t(edit.Length);
    // Characters from the cursor to the end; none when the cursor is outside.
    const int32_t remaining = ctx.cursor >= 0 && ctx.cursor <= length ? length - ctx.cursor : 0;
    // Any position is accepted, and ctx.boolean tells whether it lies inside the buffer.
    auto moveCursor = [&](int32_t to) {
        ctx.cursor = to;
        ctx.number = to;
        ctx.boolean = ctx.CursorInside();
    };
    switch (opcode) {
    case OP_REPLACE_CHARS:
    case OP_SUPPRESS_CHARS: {
        const bool replace = opcode == OP_REPLACE_CHARS;
        if (!RequireBytes(ctx, 1)) return;
        const int n = Bcd(ctx.code[ctx.ip]);
        // Tested before ip or the lists change, so a refused count leaves the previous list in
        // force.
        if (n > 15)
            return Fail(ctx,
                        replace ? "ReplaceTheNNCharsXX1ToXXNN: Too many replacement "
                                  "characters: IP = %08X"
                                : "SuppressTheNNCharsXX1ToXXNN: Too many suppression "
                                  "characters: IP = %08X",
                        ctx.ip);
        ++ctx.ip;
        const unsigned bytes = replace ? 2u * unsigned(n) : unsigned(n);
        // The operands are known to be there before the new count is set, so the count never
        // covers entries that were not written.
        if (!RequireBytes(ctx, bytes)) return;
        if (replace) {
            ctx.replacementCount = uint8_t(n);
            for (int i = 0; i < n; ++i) {
                // Each pair is the character to look for, then the one to send instead.
                ctx.replacement[i][0] = ctx.code[ctx.ip + 2 * i];
                ctx.replacement[i][1] = ctx.code[ctx.ip + 2 * i + 1];
            }
        } else {
            ctx.suppressionCount = uint8_t(n);
            for (int i = 0; i < n; ++i)
                ctx.suppression[i] = ctx.code[ctx.ip + i];
        }
        ctx.ip += bytes;
        return;
    }
    // Only the count is reset; the entries stay in the array but are no longer looked at.
    case OP_NO_REPLACE: ctx.replacementCount = 0; return;
    case OP_NO_SUPPRESS: ctx.suppressionCount = 0; return;
    case OP_CURSOR_AHEAD_TO_NON:
    case OP_CURSOR_BACK_TO_NON:
    case OP_CURSOR_AHEAD_TO:
    case OP_CURSOR_BACK_TO: {
        if (!RequireBytes(ctx, 1)) return;
        const char16_t c = ctx.code[ctx.ip++];
        const bool ahead = opcode == OP_CURSOR_AHEAD_TO_NON || opcode == OP_CURSOR_AHEAD_TO;
        const bool other = opcode == OP_CURSOR_AHEAD_TO_NON || opcode == OP_CURSOR_BACK_TO_NON;
        int position = -1;
        bool found = false;
        // The character at the cursor itself takes part in the search, in both directions. A
        // negative cursor finds nothing.
        if (ahead && ctx.cursor >= 0) {
            found = other ? edit.FindOtherChar(c, unsigned(ctx.cursor), &position)
                          : edit.FindChar(c, unsigned(ctx.cursor), &position);
        } else if (!ahead && ctx.cursor >= 0 && length > 0) {
            // A cursor past the end searches back from the last character.
            const unsigned from = ctx.cursor < length ? unsigned(ctx.cursor) : unsigned(length - 1);
            found = other ? edit.FindOtherCharReverse(c, from, &position) : edit.FindCharReverse(c, from, &position);
        }
        if (found) return moveCursor(position);
        // The cursor stays where it was after a failed search, and ctx.number repeats its
        // position.
        ctx.boolean = false;
        ctx.number = ctx.cursor;
        const char* text = opcode == OP_CURSOR_AHEAD_TO_NON
                               ? "MoveCursorAheadToFirstNonXXChar: Failed to find character in input: IP = %08X"
                           : opcode == OP_CURSOR_BACK_TO_NON
                               ? "MoveCursorBackwardToFirstNonXXChar: Failed to find character in input: "
                                 "IP = %08X"
                           : opcode == OP_CURSOR_AHEAD_TO
                               ? "MoveCursorAheadToCharXX: Failed to find character in input: IP = %08X"
                               : "MoveCursorBackwardToCharXX: Failed to find character in input: IP = %08X";
        Report(ctx, &P::ReportSearchFailed, false, text, ctx.ip);
        return;
    }
    case OP_SEND_ALL_BUT_LAST: {
        if (!RequireBytes(ctx, 1)) return;
        const int n = Bcd(ctx.code[ctx.ip++]);
        ctx.boolean = true;
        if (n >= 100)
            return Report(ctx, &P::ReportCountError, true,
                          "SendAllButTheLastNNChars: Character count %d out of range: IP = %08X", n, ctx.ip);
        // Too little data is reported only at depth 1. Deeper down it just makes ctx.boolean
        // false, so the surrounding instruction can act on it.
        if (remaining < n) {
            if (ctx.depth == 1)
                Report(ctx, &P::ReportShortData, true,
                       "SendAllButTheLastNNChars: Not enough characters to copy: IP = %08X", ctx.ip);
            else
                ctx.boolean = false;
            return;
        }
        // With length 10, cursor 2 and n 3, remaining is 8: five characters are sent and the
        // cursor ends at 7, in front of the last three.
        SendCharacters(ctx, ctx.cursor, remaining - n, 0);
        ctx.cursor = length - n;
        return;
    }
    case OP_CURSOR_TO_END:
        // The last character, not the place behind it. For an empty buffer this is -1, which is
        // outside.
        ctx.cursor = length - 1;
        ctx.number = ctx.cursor;
        return;
    case OP_IS_NUMERIC:
    case OP_IS_NON_NUMERIC: {
        // The position test must come first, as it guards the access to the buffer. A cursor
        // outside counts as no digit, so the non-numeric check succeeds there.
        const bool digit = ctx.CursorInside() && IsDigit(edit.Buffer[ctx.cursor]);
        const bool wantDigit = opcode == OP_IS_NUMERIC;
        ctx.boolean = wantDigit ? digit : !digit;
        if (!ctx.boolean)
            Report(ctx, &P::ReportCheckFailed, false,
                   wantDigit ? "CheckToSeeThatCharAtCursorIsNumeric failed: IP = %08X"
                             : "CheckToSeeThatCharAtCursorIsNonNumeric failed: IP = %08X",
                   ctx.ip);
        return;
    }
    case OP_FORMAT_DELAY: {
        if (!RequireBytes(ctx, 2)) return;
        const int high = Bcd(ctx.code[ctx.ip]), low = Bcd(ctx.code[ctx.ip + 1]);
        ctx.ip += 2;
        // Two BCD bytes make four digits: 0x12 0x34 gives 1234, passed on as 6170. A bad nibble in
        // either byte gives 10000, one above the largest proper value, and so takes the error
        // path.
        const int value = high >= 100 || low >= 100 ? 10000 : high * 100 + low;
        if (value < 10000)
            FormatDelay(value * 5);
        else
            Report(ctx, &P::ReportDelayError, true, "DataFormatDelay: Delay too large: IP = %08X", ctx.ip);
        return;
    }
    case OP_SEND_TO_END: {
        if (!RequireBytes(ctx, 1)) return;
        const uint8_t trailer = ctx.code[ctx.ip++];
        // With the cursor at the end or outside, remaining is 0 and only the trailer is sent, if
        // there is one.
        SendCharacters(ctx, ctx.cursor, remaining, trailer);
        ctx.cursor = length;
        ctx.boolean = true;
        return;
    }
    case OP_SEND_N: {
        if (!RequireBytes(ctx, 2)) return;
        const int n = Bcd(ctx.code[ctx.ip]);
        const uint8_t trailer = ctx.code[ctx.ip + 1];
        ctx.ip += 2;
        ctx.boolean = true;
        if (n >= 100)
            return Report(ctx, &P::ReportCountError, true,
                          "SendNNCharsFromCursorWithCharXXAtEnd: Character count %d out of "
                          "range: IP = %08X",
                          n, ctx.ip);
        // Either all n characters are available or nothing is sent, not even the trailer, and the
        // cursor stays.
        if (remaining < n) {
            if (ctx.depth == 1)
                Report(ctx, &P::ReportShortData, true,
                       "SendNNCharsFromCursorWithCharXXAtEnd: Not enough characters to copy: "
                       "IP = %08X",
                       ctx.ip);
            else
                ctx.boolean = false;
            return;
        }
        SendCharacters(ctx, ctx.cursor, n, trailer);
        ctx.cursor += n;
        return;
    }
    case OP_SEND_TO_CHAR: {
        if (!RequireBytes(ctx, 2)) return;
        const char16_t c = ctx.code[ctx.ip];
        const uint8_t trailer = ctx.code[ctx.ip + 1];
        ctx.ip += 2;
        int position = -1;
        if (ctx.cursor >= 0 && edit.FindChar(c, unsigned(ctx.cursor), &position)) {
            ctx.boolean = true;
            // The character searched for is not sent, and the cursor comes to rest on it. If the
            // cursor is already there, the count is 0 and only the trailer goes out.
            SendCharacters(ctx, ctx.cursor, position - ctx.cursor, trailer);
            ctx.cursor = position;
        } else {
            // Without a match nothing is sent and the cursor does not move, though the two operand
            // bytes have been consumed.
            ctx.boolean = false;
            Report(ctx, &P::ReportSearchFailed, false,
                   "SendFromCursorToCharSSWithCharXXAtEnd: Failed to find character in input: "
                   "IP = %08X",
                   ctx.ip);
        }
        return;
    }
    case OP_SEND_CHAR_TIMES: {
        if (!RequireBytes(ctx, 2)) return;
        const char16_t c = ctx.code[ctx.ip];
        const int n = Bcd(ctx.code[ctx.ip + 1]);
        ctx.ip += 2;
        if (n >= 100)
            return Report(ctx, &P::ReportCountError, true,
                          "SendXXCharNNTimes: Character count %d out of range: IP = %08X", n, ctx.ip);
        // These go straight to SendUnit, so the suppression and replacement lists do not apply,
        // and neither ctx.string nor the cursor changes.
        for (int i = 0; i < n; ++i)
            SendUnit(ctx, c);
        return;
    }
    case OP_CURSOR_AHEAD:
    case OP_CURSOR_BACK: {
        if (!RequireBytes(ctx, 1)) return;
        const int n = Bcd(ctx.code[ctx.ip++]);
        const bool ahead = opcode == OP_CURSOR_AHEAD;
        // Added as unsigned, so a cursor near the limits wraps instead of overflowing a signed
        // number. Going back 3 from 1 gives -2, which is kept, with ctx.boolean false.
        if (n < 100) return moveCursor(int32_t(uint32_t(ctx.cursor) + (ahead ? uint32_t(n) : 0u - n)));
        Report(ctx, &P::ReportShortData, true,
               ahead ? "MoveCursorAheadNN: Cursor increment out of range: IP = %08X"
                     : "MoveCursorBackwardNN: Cursor decrement out of range: IP = %08X",
               ctx.ip);
        ctx.number = ctx.cursor;
        return;
    }
    case OP_CURSOR_TO_START:
        ctx.cursor = 0;
        ctx.number = 0;
        return;
    default: {  // OP_COMPARE_CHAR
        if (!RequireBytes(ctx, 1)) return;
        const char16_t c = ctx.code[ctx.ip++];
        // A match moves the cursor on, so a row of compares can check a fixed text character by
        // character. A mismatch leaves it in place, as does a cursor outside the buffer.
        if (ctx.CursorInside() && edit.Buffer[ctx.cursor] == c) {
            ++ctx.cursor;
            ctx.boolean = true;
            return;
        }
        ctx.boolean = false;
        Report(ctx, &P::ReportCheckFailed, false, "CompareCharXXToCharAtCursor failed: IP = %08X", ctx.ip);
        return;
    }
    }
}
