// OutputString, LoadImage and DisplayMenu: positional, mostly optional
// parameters with defaults filled in, so the processor always finds the same
// operand list.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

#include "scriptc/KorvoText.h"

#include <cstdio>

namespace {

// Built-in pictures of LoadImage, tried in this order.
constexpr HNAMED_VALUE kImageNames[] = {
    {u"Antenna", u"G01", 1},         {u"ArrowDown", u"G02", 2},    {u"ArrowLeft", u"G03", 3},
    {u"ArrowRight", u"G04", 4},      {u"ArrowUp", u"G05", 5},      {u"AssocInProg", u"G06", 6},
    {u"BackLightOff", u"G07", 7},    {u"BackLightOn", u"G08", 8},  {u"BarLarge", u"G09", 9},
    {u"BarMedium", u"G10", 10},      {u"BarSmall", u"G11", 11},    {u"BarXLarge", u"G12", 12},
    {u"BarXSmall", u"G13", 13},      {u"BatteryHigh", u"G14", 14}, {u"BatteryLow", u"G15", 15},
    {u"Border", u"G16", 16},         {u"BulletRound", u"G17", 17}, {u"BulletSquare", u"G18", 18},
    {u"Busy", u"G19", 19},           {u"ButtonBlank", u"G20", 20}, {u"ButtonInverse", u"G21", 21},
    {u"ButtonCancel", u"G22", 22},   {u"ButtonNo", u"G23", 23},    {u"ButtonOK", u"G24", 24},
    {u"ButtonYes", u"G25", 25},      {u"Clock", u"G26", 26},       {u"Contrast", u"G27", 27},
    {u"FaceSad", u"G28", 28},        {u"FaceSmiley", u"G29", 29},  {u"Failure", u"G30", 30},
    {u"FunctionKey", u"G31", 31},    {u"LogoVLT", u"G32", 32},     {u"LogoMX5126", u"G33", 33},
    {u"Success", u"G34", 34},        {u"ThumbDown", u"G35", 35},   {u"ThumbUp", u"G36", 36},
    {u"TruncationSign", u"G37", 37}, {u"Warning", u"G38", 38},
};

// LoadImage | LDG ( [Image =] int-expr | image-name , [x =] int-expr , [y =] int-expr )
constexpr HCALL_FORM kLoadImage{u"LoadImage",
                                u"LDG",
                                u"(",
                                false,
                                {OP_DISPLAY_OUTPUT, OUT_LOAD_IMAGE},
                                {{HARGUMENT_KIND::IntOrName, u"Image", u"Missing image in Load Image statement\r\n",
                                  u"Missing comma after image in Load Image statement\r\n", kImageNames},
                                 {HARGUMENT_KIND::Int, u"x", u"Missing X-coordinate in Load Image statement\r\n",
                                  u"Missing comma after X-coordinate in Load Image statement\r\n"},
                                 {HARGUMENT_KIND::Int, u"y", u"Missing Y-coordinate in Load Image statement\r\n"}},
                                u"Missing right parenthesis at end of Load Image statement\r\n"};

// OutputString flags.
enum : uint8_t { OUT_SCROLL_HORIZONTALLY = 4, OUT_LEFT_JUSTIFIED = 8 };
// DisplayMenu title scroll modes and option flags.
enum : uint8_t { MENU_NO_SCROLL = 2, MENU_SCROLL = 3 };
// These are bits that add up in one options byte, so both together give 3, whereas the scroll
// modes above are plain values of which one is chosen.
enum : uint8_t { MENU_WRAP = 1, MENU_QUIT_ON_BACKSPACE = 2 };
// A sixteenth item is not looked for. Its MenuItem word then matches none of the options, and the
// statement ends with the message about the missing right parenthesis.
constexpr int kMaxMenuItems = 15;

}  // namespace

// OutputString | OUTS ( [String =] string-expr [, video] [, font] [, SelectForHorizontalScrolling] [, justify] )
static bool CompileOutputString(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // False means that this is some other statement, and nothing has been emitted yet. From here
    // on the routine returns true even after an error, because the text has been recognized as its
    // own and s.failed carries the error.
    if (!c.MatchSpelling(s, cursor, false, u"OutputString", u"OUTS", u"(")) return false;
    auto word = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        return c.MatchSpelling(s, cursor, false, longWord, shortWord);
    };
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_DISPLAY_OUTPUT, OUT_STRING);

    c.Label(s, cursor, u"String");
    if (!c.CompileStringExpression(s, cursor)) {
        // The expression may have reported an error of its own; the test keeps a second message
        // from being added to it.
        if (!s.failed) c.Report(s, cursor, u"Missing string in Output String statement\r\n");
        return true;
    }
    // True while a comma has been read and no parameter has used it yet. For OUTS("Hi", INV) it is
    // true here, INV uses it up, and no comma follows, so the font and the flags fall back to
    // their defaults.
    bool pending = comma();

    // A comma not followed by a video word stays pending for the font.
    uint8_t video = 0;
    if (pending) {
        const bool labelled = c.Label(s, cursor, u"Video");
        if (word(u"Normal", u"NRM")) {
            pending = comma();
        } else if (word(u"Inverse", u"INV")) {
            video = 1;
            pending = comma();
        } else if (labelled) {
            if (!s.failed) c.Report(s, cursor, u"Missing video mode in Output String statement\r\n");
            return true;
        }
    }
    // After an error every word and comma looks absent, which is also how an omitted parameter
    // looks. This test tells the two apart before a default is emitted.
    if (s.failed) return true;
    c.MarkLine(s, cursor);
    // Written whether or not a video word was given, so the operand keeps its place.
    c.EmitInt8(s, int8_t(video));

    bool fontGiven = false;
    if (pending) {
        const bool labelled = c.Label(s, cursor, u"Font");
        // The label and the message are dealt with here, so the argument is passed without them.
        const HARGUMENT font{HARGUMENT_KIND::IntOrName, {}, {}, {}, g_FontNames};
        if (c.CompileArgument(s, cursor, font)) {
            fontGiven = true;
            pending = comma();
            c.MarkLine(s, cursor);
        } else if (labelled) {
            if (!s.failed) c.Report(s, cursor, u"Missing font in Output String statement\r\n");
            return true;
        }
    }
    if (s.failed) return true;
    // CompileArgument has already emitted a font that was given, so the default goes out just for
    // a missing one.
    if (!fontGiven) c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);

    uint8_t flags = 0;
    if (pending && word(u"SelectForHorizontalScrolling", u"SCLH")) {
        flags = OUT_SCROLL_HORIZONTALLY;
        pending = comma();
    }
    // Left justification is the default and is added to the scrolling flag, not put in its place:
    // 4 becomes 12. RightJustify takes the 8 out again and leaves the 4.
    flags |= OUT_LEFT_JUSTIFIED;
    if (pending) {
        if (word(u"LeftJustify", u"LJ")) {
            pending = comma();
        } else if (word(u"RightJustify", u"RJ")) {
            flags &= uint8_t(~OUT_LEFT_JUSTIFIED);
            pending = comma();
        }
    }
    c.MarkLine(s, cursor);
    c.EmitInt8(s, int8_t(flags));

    // A comma still unused at this point was followed by nothing known, as in OUTS("Hi",).
    if (pending) {
        if (!s.failed)
            c.Report(s, cursor, u"Extraneous comma after end of argument list in Output String statement\r\n");
        return true;
    }
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Output String statement\r\n");
    return true;
}

// DisplayMenu | DMN ( [MenuStart = ( int-expr , int-expr ) ,] [title ,] {MenuItem = item ,} {option ,} )
static bool CompileDisplayMenu(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSpelling(s, cursor, false, u"DisplayMenu", u"DMN", u"(")) return false;
    auto word = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        return c.MatchSpelling(s, cursor, false, longWord, shortWord);
    };
    auto named = [&](std::u16string_view longWord, std::u16string_view shortWord) {
        return c.MatchSpelling(s, cursor, false, longWord, shortWord, u"=");
    };
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    auto number = [&] { return c.CompileNumericExpression(s, cursor); };
    auto text = [&] { return c.CompileStringExpression(s, cursor); };
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) c.Report(s, cursor, message);
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_SPECIAL, SPC_DISPLAY_MENU);

    // Each parameter is looked for only while the one before it was followed
    // by a comma.
    auto body = [&] {
        // The body is a lambda so that an error can leave it from any depth and still reach the
        // MarkLine call after it. The flag starts true because the first parameter needs no comma
        // in front of it.
        bool pending = true;
        // If the long spelling fails part of the way, the cursor is put back, so the short one is
        // tried from the same place.
        if (c.MatchSequence(s, cursor, false, false, u"MenuStart", u"=", u"(") ||
            c.MatchSequence(s, cursor, false, false, u"MNST", u"=", u"(")) {
            if (!number())
                return fail(u"Missing x-coordinate in menu start position of Display Menu "
                            u"statement\r\n");
            if (!comma())
                return fail(u"Missing comma after x-coordinate in menu start position of "
                            u"Display Menu statement\r\n");
            if (!number())
                return fail(u"Missing y-coordinate in menu start position of Display Menu "
                            u"statement\r\n");
            if (!c.Keyword(s, cursor, u")"))
                return fail(u"Missing right parenthesis in menu start position of Display "
                            u"Menu statement\r\n");
            pending = comma();
        } else {
            // Two zeros take the places of the x and y operands. No comma has been used, so the
            // flag stays true for the title.
            c.EmitInt8(s, 0);
            c.EmitInt8(s, 0);
        }

        if (pending && named(u"Title", u"TITL")) {
            if (!text()) return fail(u"Missing title string in Display Menu statement\r\n");
            // Stands unless Scroll is found, so the result of trying NoScroll below can be
            // dropped: that call is there to step over the word. Empty parentheses are accepted as
            // well.
            uint8_t mode = MENU_NO_SCROLL;
            if (c.Keyword(s, cursor, u"(")) {
                if (word(u"Scroll", u"SCLY"))
                    mode = MENU_SCROLL;
                else
                    word(u"NoScroll", u"SCLN");
                if (!c.Keyword(s, cursor, u")"))
                    return fail(u"Missing right parenthesis in title of Display Menu "
                                u"statement\r\n");
            }
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, int8_t(mode));
            pending = comma();
        } else {
            // Without a title the same four operands go out: an empty string, two defaults and the
            // mode. Mode 0 differs from both modes a title can have.
            c.Emit(s, OP_EMPTY_WIDE);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, 0);
        }
        if (s.failed) return;

        c.Emit(s, OP_INT8);
        // The number of items is not known until they have been compiled, so a zero holds its
        // place. The place is kept as an offset and not as a pointer, because the code may move in
        // memory as it grows. If the length is 40 after OP_INT8, the zero lands at offset 40.
        const uint32_t countAt = s.program.CodeLength();
        c.Emit(s, 0);
        int items = 0;
        while (pending && items < kMaxMenuItems && named(u"MenuItem", u"MNIT")) {
            if (!text()) return fail(u"Missing menu item string in Display Menu statement\r\n");
            bool hotkey = false;
            uint8_t selected = 0;
            if (c.Keyword(s, cursor, u"(")) {
                // DefaultSelection may come first in the parentheses, but after a hotkey it needs
                // a comma. Without that comma it is not looked for, and the missing right
                // parenthesis is reported.
                bool selectionAllowed = true;
                if (named(u"Hotkey", u"HOTK")) {
                    if (!text())
                        return fail(u"Missing hotkey string in menu item of Display Menu "
                                    u"statement\r\n");
                    hotkey = true;
                    selectionAllowed = comma();
                }
                if (selectionAllowed && word(u"DefaultSelection", u"DEF")) selected = 1;
                if (!c.Keyword(s, cursor, u")"))
                    return fail(u"Missing right parenthesis in menu item parameter list of "
                                u"Display Menu statement\r\n");
            }
            // A hotkey expression has already emitted its string; otherwise an empty one fills the
            // slot. Each item thus gives five operands: text, hotkey, two defaults and the
            // selection mark.
            if (!hotkey) c.Emit(s, OP_EMPTY_WIDE);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
            c.EmitInt8(s, int8_t(selected));
            ++items;
            pending = comma();
        }
        // An error inside the loop can end it just as a missing item does, so it is sorted out
        // before the items are counted.
        if (s.failed) return;
        if (items < 1) {
            char text8[96];
            std::snprintf(text8, sizeof text8, "Didn't find at least %d menu item in Display Menu statement\r\n", 1);
            return fail(korvo::FromAscii(text8));
        }
        // Fills in the zero left above. The loop and the test before this keep the number between
        // 1 and 15, so it fits the byte.
        s.program.Code().Buffer[countAt] = uint8_t(items);

        // The options are tried once and in this order, so one written out of order is not found
        // and leads to the message about the right parenthesis. The byte is emitted last because
        // QuitOnBackspace, the last of them, can still add its bit.
        uint8_t options = 0;
        if (pending && word(u"WrapOnSelectionScrolling", u"WRP")) {
            options = MENU_WRAP;
            pending = comma();
        }
        if (pending && named(u"MaximumDisplayLinesToUse", u"MXLN")) {
            if (!number())
                return fail(u"Missing maximum number of display lines in Display Menu "
                            u"statement\r\n");
            pending = comma();
        } else {
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        }
        if (pending && named(u"TimeoutOnNoSelection", u"TMOUT")) {
            if (!number()) return fail(u"Missing timeout value in Display Menu statement\r\n");
            pending = comma();
        } else {
            c.EmitInt8(s, KORVO_DEFAULT_CONSTANT);
        }
        if (pending && word(u"QuitOnBackspace", u"BSQ")) {
            options |= MENU_QUIT_ON_BACKSPACE;
            // The result is dropped: a comma before the right parenthesis is allowed here, unlike
            // in OutputString.
            comma();
        }
        if (s.failed) return;
        c.EmitInt8(s, int8_t(options));
        if (!c.Keyword(s, cursor, u")")) fail(u"Missing right parenthesis at end of Display Menu statement\r\n");
    };
    body();
    c.MarkLine(s, cursor);
    return true;
}

// The table is static because the span points into it and is used after the return. A lower place
// is tried earlier, so among the statements LoadImage at 620 comes before OutputString at 670.
// DisplayMenu can also be a number or string operand but not a Boolean one, as it leaves that
// place at 0.
std::span<const HROUTINE_ENTRY> OutputRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"LoadImage", CompileCall<kLoadImage>, {.statement = 620, .boolean = 250}},
        {"OutputString", CompileOutputString, {.statement = 670, .boolean = 300}},
        {"DisplayMenu", CompileDisplayMenu, {.statement = 740, .number = 270, .string = 140}},
    };
    // clang-format on
    return routines;
}
