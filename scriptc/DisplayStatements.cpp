// Display statements and queries: every one is opcode 17 with a sub-operation.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// Keywords with fixed bytes, each row its own production: long spelling | short spelling.
constexpr HFIXED_KEYWORD kDisplayBacklightOn{u"DisplayBacklightOn", u"BKE", false, {OP_DISPLAY, DSP_BACKLIGHT_ON}};
constexpr HFIXED_KEYWORD kDisplayBacklightOff{u"DisplayBacklightOff", u"BKD", false, {OP_DISPLAY, DSP_BACKLIGHT_OFF}};
constexpr HFIXED_KEYWORD kDisplayOn{u"DisplayOn", u"DSPE", false, {OP_DISPLAY, DSP_ON}};
constexpr HFIXED_KEYWORD kDisplayOff{u"DisplayOff", u"DSPD", false, {OP_DISPLAY, DSP_OFF}};
constexpr HFIXED_KEYWORD kEraseDisplay{u"EraseDisplay", u"EDSP", false, {OP_DISPLAY, DSP_ERASE}};
// One of the display operations that DisplayRoutines lists both as a statement and as a boolean,
// with the same bytes in either role.
constexpr HFIXED_KEYWORD kRestorePreservedDisplay{
    u"RestorePreservedDisplay", u"DRST", false, {OP_DISPLAY, DSP_RESTORE}};
constexpr HFIXED_KEYWORD kPreserveCurrentDisplay{u"PreserveCurrentDisplay", u"DSAV", false, {OP_DISPLAY, DSP_PRESERVE}};
// Height, width and GetFont are listed under .number only, so they serve as values inside
// expressions and not as statements.
constexpr HFIXED_KEYWORD kDisplayHeight{u"DisplayHeight", u"DSPH", false, {OP_DISPLAY, DSP_HEIGHT}};
constexpr HFIXED_KEYWORD kDisplayWidth{u"DisplayWidth", u"DSPW", false, {OP_DISPLAY, DSP_WIDTH}};
constexpr HFIXED_KEYWORD kGetFont{u"GetFont", u"GFNT", false, {OP_DISPLAY, DSP_GET_FONT}};
// The three cursor keywords share DSP_CURSOR and differ in the last byte: 0 for off, 1 for steady,
// 2 for blinking.
constexpr HFIXED_KEYWORD kDisplayCursorOff{u"DisplayCursorOff", u"CURD", true, {OP_DISPLAY, DSP_CURSOR, 0}};
constexpr HFIXED_KEYWORD kDisplayCursorOnSteady{u"DisplayCursorOnSteady", u"CURS", true, {OP_DISPLAY, DSP_CURSOR, 1}};
constexpr HFIXED_KEYWORD kDisplayCursorOnBlink{u"DisplayCursorOnBlink", u"CURB", true, {OP_DISPLAY, DSP_CURSOR, 2}};

// Describes a font argument: an integer expression or a name from g_FontNames. The caller supplies
// the message for a missing font. SetFont requires the argument, while CompileCharacterHeight
// passes no message because it fills in a default itself. Being constexpr, it can be used inside
// the constant kSetFont as well as at run time.
constexpr HARGUMENT kFont(std::u16string_view missing)
{
    // The empty second field means that no label such as "x =" is accepted. The empty fourth field
    // is the missing-comma message, which a sole argument does not need.
    return {HARGUMENT_KIND::IntOrName, {}, missing, {}, g_FontNames};
}

// SetFont | SFNT ( int-expr | font-name )
constexpr HCALL_FORM kSetFont{u"SetFont",
                              u"SFNT",
                              u"(",
                              false,
                              {OP_DISPLAY, DSP_SET_FONT},
                              {kFont(u"Missing font in Set Font statement\r\n")},
                              u"Missing right parenthesis at end of Set Font statement\r\n"};

// MoveDisplayCursorTo | CUR ( [x =] int-expr , [y =] int-expr )
constexpr HCALL_FORM kMoveDisplayCursorTo{
    u"MoveDisplayCursorTo",
    u"CUR",
    u"(",
    false,
    {OP_DISPLAY, DSP_MOVE_CURSOR},
    {{HARGUMENT_KIND::Int, u"x", u"Missing X-coordinate in Move Display Cursor statement\r\n",
      u"Missing comma after X-coordinate in Move Display Cursor  statement\r\n"},
     {HARGUMENT_KIND::Int, u"y", u"Missing Y-coordinate in Move Display Cursor statement\r\n"}},
    u"Missing right parenthesis at end of Move Display Cursor statement\r\n"};

// ScrollDisplay | SCRL ( int-expr )
constexpr HCALL_FORM kScrollDisplay{u"ScrollDisplay",
                                    u"SCRL",
                                    u"(",
                                    false,
                                    {OP_DISPLAY, DSP_SCROLL},
                                    {{HARGUMENT_KIND::Int, {}, u"Missing line count in Scroll Display statement\r\n"}},
                                    u"Missing right parenthesis at end of Scroll Display statement\r\n"};

// TemporarilyEnableBacklight | TBLE ( [Time =] int-expr )
constexpr HCALL_FORM kTemporarilyEnableBacklight{
    u"TemporarilyEnableBacklight",
    u"TBLE",
    u"(",
    false,
    {OP_DISPLAY, DSP_TEMP_BACKLIGHT},
    {{HARGUMENT_KIND::Int, u"Time", u"Missing time in Temporarily Enable Backlight statement\r\n"}},
    u"Missing right parenthesis at end of Temporarily Enable Backlight statement\r\n"};

// TemporarilyEnableDisplay | TDSPE ( [Time =] int-expr )
constexpr HCALL_FORM kTemporarilyEnableDisplay{
    u"TemporarilyEnableDisplay",
    u"TDSPE",
    u"(",
    false,
    {OP_DISPLAY, DSP_TEMP_DISPLAY},
    {{HARGUMENT_KIND::Int, u"Time", u"Missing time in Temporarily Enable Display statement\r\n"}},
    u"Missing right parenthesis at end of Temporarily Enable Display statement\r\n"};

}  // namespace

// CharacterHeight | CHH [( [int-expr | font-name] )]
static bool CompileCharacterHeight(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The operation takes one font operand, and each successful form supplies it: CHH and CHH()
    // both emit the default constant, while CHH with a font in parentheses emits that font.
    if (!c.MatchSpelling(s, cursor, false, u"CharacterHeight", u"CHH")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_DISPLAY, DSP_CHAR_HEIGHT);
    // Without a parenthesis the word is complete, so the default is emitted and whatever follows
    // is left for the caller.
    if (!c.Keyword(s, cursor, u"(")) {
        c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        return true;
    }
    // An empty pair of parentheses is the current font.
    if (!c.CompileArgument(s, cursor, kFont({})) && !s.failed) c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of CharacterHeight statement\r\n");
    return true;
}

// CharacterWidth | CHW ( [int-expr , | font-name ,] string-expr )
static bool CompileCharacterWidth(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The parenthesis is part of the match because the text argument is mandatory; the word
    // without it is not taken here.
    if (!c.MatchSpelling(s, cursor, false, u"CharacterWidth", u"CHW", u"(")) return false;
    c.MarkLine(s, cursor);
    // Two operands follow in fixed order, the font and then the text. Each branch below has to
    // emit exactly one font operand, or the text would be read in its place.
    c.Emit(s, OP_DISPLAY, DSP_CHAR_WIDTH);
    uint8_t font = 0;
    // A numeric font emits its own code while it is parsed, so this branch adds no constant. The
    // comma is then required, since the text must still follow.
    if (c.CompileNumericExpression(s, cursor)) {
        if (!c.Keyword(s, cursor, u",")) {
            if (!s.failed) c.Report(s, cursor, u"Missing comma after font type in CharacterWidth statement\r\n");
            return true;
        }
    } else if (c.MatchNamedValue(s, cursor, g_FontNames, &font, u",")) {
        // A font name counts only together with its comma; alone it is left
        // for the text.
        c.EmitInt8(s, int8_t(font));
    } else if (!s.failed) {
        // No font was given, so the default constant holds its place. CHW("abc") emits the default
        // and then the string, while CHW(2, "abc") emits 2 and then the string.
        c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
    }
    // By now the font operand has been written in one of the three ways, and the string becomes
    // the second operand.
    if (!c.CompileStringExpression(s, cursor)) {
        if (!s.failed) c.Report(s, cursor, u"Missing string in CharacterWidth statement\r\n");
        return true;
    }
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of CharacterWidth statement\r\n");
    return true;
}

// EraseLine | ELN [( [[X =] int-expr , [Y =] int-expr] )]
static bool CompileEraseLine(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // The operation takes two operands, X and Y. They are either both given or both defaulted; one
    // coordinate alone is an error.
    if (!c.MatchSpelling(s, cursor, false, u"EraseLine", u"ELN")) return false;
    c.MarkLine(s, cursor);
    c.Emit(s, OP_DISPLAY, DSP_ERASE_LINE);
    // The closing mark stands even after an error.
    auto body = [&] {
        // The lambda exists so that each early return, after an error or in the short form, still
        // reaches the MarkLine call behind body().
        if (!c.Keyword(s, cursor, u"(")) {
            // One default for each coordinate, so the operand count is the same as in the full
            // form.
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            return;
        }
        // Remembered because a label makes the coordinate mandatory: ELN() is valid and uses the
        // defaults, but ELN(X = ) must be reported as a missing X-coordinate.
        const bool labelled = c.Label(s, cursor, u"X");
        if (c.CompileNumericExpression(s, cursor)) {
            if (!c.Keyword(s, cursor, u",")) {
                if (!s.failed) c.Report(s, cursor, u"Missing comma between coordinates in Erase Line statement\r\n");
                return;
            }
            // The label is optional, so its result is ignored; the Y expression is required either
            // way once X has been given.
            c.Label(s, cursor, u"Y");
            if (!c.CompileNumericExpression(s, cursor)) {
                if (!s.failed) c.Report(s, cursor, u"Missing Y-coordinate in Erase Line statement\r\n");
                return;
            }
        } else if (labelled) {
            // A label without an expression ends here, before the defaults could hide the
            // omission.
            if (!s.failed) c.Report(s, cursor, u"Missing X-coordinate in Erase Line statement\r\n");
            return;
        } else if (!s.failed) {
            // Empty parentheses mean the same as none, so the same two defaults are emitted.
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        }
        // Both the full form and the empty pair come through here, so the closing parenthesis is
        // checked in one place.
        if (!c.Keyword(s, cursor, u")") && !s.failed)
            c.Report(s, cursor, u"Missing right parenthesis at end of Erase Line statement\r\n");
    };
    body();
    c.MarkLine(s, cursor);
    return true;
}

// Lists each display routine with the roles it can be used in: .statement, .number or .boolean.
// RestorePreservedDisplay, MoveDisplayCursorTo and ScrollDisplay have two roles, so a change to
// their bytes affects statements and conditions alike. CompileFixed and CompileCall take their
// descriptor as a template argument, which turns each descriptor into a function with the same
// signature as the handwritten routines; the descriptors must therefore remain compile-time
// constants. The table is static, so the span outlives the call.
std::span<const HROUTINE_ENTRY> DisplayRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"DisplayBacklightOn", CompileFixed<kDisplayBacklightOn>, {.statement = 520}},
        {"DisplayBacklightOff", CompileFixed<kDisplayBacklightOff>, {.statement = 530}},
        {"DisplayOn", CompileFixed<kDisplayOn>, {.statement = 540}},
        {"DisplayOff", CompileFixed<kDisplayOff>, {.statement = 550}},
        {"EraseDisplay", CompileFixed<kEraseDisplay>, {.statement = 590}},
        {"RestorePreservedDisplay", CompileFixed<kRestorePreservedDisplay>, {.statement = 630, .boolean = 260}},
        {"PreserveCurrentDisplay", CompileFixed<kPreserveCurrentDisplay>, {.statement = 640}},
        {"DisplayHeight", CompileFixed<kDisplayHeight>, {.number = 210}},
        {"DisplayWidth", CompileFixed<kDisplayWidth>, {.number = 220}},
        {"GetFont", CompileFixed<kGetFont>, {.number = 290}},
        {"DisplayCursorOff", CompileFixed<kDisplayCursorOff>, {.statement = 790}},
        {"DisplayCursorOnSteady", CompileFixed<kDisplayCursorOnSteady>, {.statement = 800}},
        {"DisplayCursorOnBlink", CompileFixed<kDisplayCursorOnBlink>, {.statement = 810}},
        {"SetFont", CompileCall<kSetFont>, {.statement = 610}},
        {"MoveDisplayCursorTo", CompileCall<kMoveDisplayCursorTo>, {.statement = 660, .boolean = 290}},
        {"ScrollDisplay", CompileCall<kScrollDisplay>, {.statement = 730, .boolean = 320}},
        {"TemporarilyEnableBacklight", CompileCall<kTemporarilyEnableBacklight>, {.statement = 560}},
        {"TemporarilyEnableDisplay", CompileCall<kTemporarilyEnableDisplay>, {.statement = 570}},
        {"CharacterHeight", CompileCharacterHeight, {.number = 230}},
        {"CharacterWidth", CompileCharacterWidth, {.number = 240}},
        {"EraseLine", CompileEraseLine, {.statement = 600}},
    };
    // clang-format on
    return routines;
}
