// Display statements and queries: every one is opcode 17 with a sub-operation.
#include "scriptc/HScriptCompiler.h"

using C = HSCRIPT_COMPILER;

// long spelling, short spelling, delimiter required, bytes
#define KORVO_DISPLAY_KEYWORDS(X)                                                                                      \
    X(DisplayBacklightOn, u"BKE", false, OP_DISPLAY, DSP_BACKLIGHT_ON)                                                 \
    X(DisplayBacklightOff, u"BKD", false, OP_DISPLAY, DSP_BACKLIGHT_OFF)                                               \
    X(DisplayOn, u"DSPE", false, OP_DISPLAY, DSP_ON)                                                                   \
    X(DisplayOff, u"DSPD", false, OP_DISPLAY, DSP_OFF)                                                                 \
    X(EraseDisplay, u"EDSP", false, OP_DISPLAY, DSP_ERASE)                                                             \
    X(RestorePreservedDisplay, u"DRST", false, OP_DISPLAY, DSP_RESTORE)                                                \
    X(PreserveCurrentDisplay, u"DSAV", false, OP_DISPLAY, DSP_PRESERVE)                                                \
    X(DisplayHeight, u"DSPH", false, OP_DISPLAY, DSP_HEIGHT)                                                           \
    X(DisplayWidth, u"DSPW", false, OP_DISPLAY, DSP_WIDTH)                                                             \
    X(GetFont, u"GFNT", false, OP_DISPLAY, DSP_GET_FONT)                                                               \
    X(DisplayCursorOff, u"CURD", true, OP_DISPLAY, DSP_CURSOR, 0)                                                      \
    X(DisplayCursorOnSteady, u"CURS", true, OP_DISPLAY, DSP_CURSOR, 1)                                                 \
    X(DisplayCursorOnBlink, u"CURB", true, OP_DISPLAY, DSP_CURSOR, 2)

KORVO_DISPLAY_KEYWORDS(KORVO_DEFINE_FIXED_KEYWORD)

namespace {

constexpr HARGUMENT kFont(std::u16string_view missing)
{
    return {HARGUMENT_KIND::IntOrName, {}, missing, {}, g_FontNames};
}

constexpr HCALL_FORM kSetFont{u"SetFont",
                              u"SFNT",
                              u"(",
                              false,
                              {OP_DISPLAY, DSP_SET_FONT},
                              {kFont(u"Missing font in Set Font statement\r\n")},
                              u"Missing right parenthesis at end of Set Font statement\r\n"};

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

constexpr HCALL_FORM kScrollDisplay{u"ScrollDisplay",
                                    u"SCRL",
                                    u"(",
                                    false,
                                    {OP_DISPLAY, DSP_SCROLL},
                                    {{HARGUMENT_KIND::Int, {}, u"Missing line count in Scroll Display statement\r\n"}},
                                    u"Missing right parenthesis at end of Scroll Display statement\r\n"};

constexpr HCALL_FORM kTemporarilyEnableBacklight{
    u"TemporarilyEnableBacklight",
    u"TBLE",
    u"(",
    false,
    {OP_DISPLAY, DSP_TEMP_BACKLIGHT},
    {{HARGUMENT_KIND::Int, u"Time", u"Missing time in Temporarily Enable Backlight statement\r\n"}},
    u"Missing right parenthesis at end of Temporarily Enable Backlight statement\r\n"};

constexpr HCALL_FORM kTemporarilyEnableDisplay{
    u"TemporarilyEnableDisplay",
    u"TDSPE",
    u"(",
    false,
    {OP_DISPLAY, DSP_TEMP_DISPLAY},
    {{HARGUMENT_KIND::Int, u"Time", u"Missing time in Temporarily Enable Display statement\r\n"}},
    u"Missing right parenthesis at end of Temporarily Enable Display statement\r\n"};

}  // namespace

KORVO_DEFINE_CALL_FORM(CompileSetFont, kSetFont)
KORVO_DEFINE_CALL_FORM(CompileMoveDisplayCursorTo, kMoveDisplayCursorTo)
KORVO_DEFINE_CALL_FORM(CompileScrollDisplay, kScrollDisplay)
KORVO_DEFINE_CALL_FORM(CompileTemporarilyEnableBacklight, kTemporarilyEnableBacklight)
KORVO_DEFINE_CALL_FORM(CompileTemporarilyEnableDisplay, kTemporarilyEnableDisplay)

bool C::CompileCharacterHeight(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSpelling(s, cursor, false, u"CharacterHeight", u"CHH")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_DISPLAY, DSP_CHAR_HEIGHT);
    if (!Keyword(s, cursor, u"(")) {
        EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        return true;
    }
    // An empty pair of parentheses is the current font.
    if (!CompileArgument(s, cursor, kFont({})) && !s.failed) EmitInt8(s, KORVO_DEFAULT_CONSTANT);
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing right parenthesis at end of CharacterHeight statement\r\n");
        return true;
    }
    MarkLine(s, cursor);
    return true;
}

bool C::CompileCharacterWidth(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSpelling(s, cursor, false, u"CharacterWidth", u"CHW", u"(")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_DISPLAY, DSP_CHAR_WIDTH);
    uint8_t font = 0;
    if (CompileNumericExpression(s, cursor)) {
        if (!Keyword(s, cursor, u",")) {
            if (!s.failed) Report(s, cursor, u"Missing comma after font type in CharacterWidth statement\r\n");
            return true;
        }
    } else if (MatchNamedValue(s, cursor, g_FontNames, &font, u",")) {
        // A font name counts only together with its comma; alone it is left
        // for the text.
        EmitInt8(s, int8_t(font));
    } else if (!s.failed) {
        EmitInt8(s, KORVO_DEFAULT_CONSTANT);
    }
    if (!CompileStringExpression(s, cursor)) {
        if (!s.failed) Report(s, cursor, u"Missing string in CharacterWidth statement\r\n");
        return true;
    }
    if (!Keyword(s, cursor, u")")) {
        if (!s.failed) Report(s, cursor, u"Missing right parenthesis at end of CharacterWidth statement\r\n");
        return true;
    }
    MarkLine(s, cursor);
    return true;
}

bool C::CompileEraseLine(HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!MatchSpelling(s, cursor, false, u"EraseLine", u"ELN")) return false;
    MarkLine(s, cursor);
    Emit(s, OP_DISPLAY, DSP_ERASE_LINE);
    // The closing mark stands even after an error.
    auto body = [&] {
        if (!Keyword(s, cursor, u"(")) {
            EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            return;
        }
        const bool labelled = Label(s, cursor, u"X");
        if (CompileNumericExpression(s, cursor)) {
            if (!Keyword(s, cursor, u",")) {
                if (!s.failed) Report(s, cursor, u"Missing comma between coordinates in Erase Line statement\r\n");
                return;
            }
            Label(s, cursor, u"Y");
            if (!CompileNumericExpression(s, cursor)) {
                if (!s.failed) Report(s, cursor, u"Missing Y-coordinate in Erase Line statement\r\n");
                return;
            }
        } else if (labelled) {
            if (!s.failed) Report(s, cursor, u"Missing X-coordinate in Erase Line statement\r\n");
            return;
        } else if (!s.failed) {
            EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        }
        if (!Keyword(s, cursor, u")") && !s.failed)
            Report(s, cursor, u"Missing right parenthesis at end of Erase Line statement\r\n");
    };
    body();
    MarkLine(s, cursor);
    return true;
}
