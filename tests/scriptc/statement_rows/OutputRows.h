// OutputString, LoadImage and DisplayMenu: the defaults filled in for what is
// left out, and every report.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace output_rows {

inline const Bytes kFF = I8(-1);

// OutputString "a" with video, font and flags.
inline Bytes OutputCode(Bytes text, int video, Bytes font, int flags)
{
    // The font arrives as finished code because it may be an expression: BOLDLARGE is I8(5), a
    // variable is GetInt(A). The rows show how the flags add up: 8 for left justification, which
    // applies unless RightJustify is given, and 4 for horizontal scrolling. RJ therefore gives 0,
    // and SCLH alone gives 8 + 4 = 12.
    return Cat({{18, 1}, text, I8(video), font, I8(flags)});
}

// A menu item without hotkey or default selection.
inline Bytes Item(std::string_view text, int selected = 0)
{
    // An absent hotkey keeps its slot as OP_EMPTY_WIDE. Passing 1 for selected stands for the
    // DefaultSelection word, as in Item("b", 1). An item with a hotkey cannot be made here; its
    // row spells out the same five parts with Wide("h") in second place.
    return Cat({Wide(text), {OP_EMPTY_WIDE}, kFF, kFF, I8(selected)});
}
// Start position without MenuStart, x before y. MenuStart = (1, 2) puts I32(1), I32(2) in the same
// two slots.
inline const Bytes kNoStart = Cat({I8(0), I8(0)});
// Has the same four parts as a real title, so the item count behind it keeps its place. The last
// part is 0 without a title, 2 for a title that does not scroll and 3 with Scroll. Empty brackets
// after the title count as not scrolling.
inline const Bytes kNoTitle = Cat({{OP_EMPTY_WIDE}, kFF, kFF, I8(0)});

// Three layouts share this table: {18, 1} for text, {18, 0} for images and {22, 0} for menus. Text
// and menus fill gaps with defaults, while an image needs its picture, x and y with a comma after
// each of the first two. Where a result is assigned, the store comes first and the statement's own
// code stays the same. OutputVideoLabel passes 4 as last argument of Err because its script breaks
// the line before the faulty label.
inline std::vector<Row> OutputRows()
{
    // Script for MenuSixteenItems. Too many items end in the report of a missing right
    // parenthesis, not in a message about their number as with quit keys.
    std::string sixteen = "DMN(";
    // Each pass leaves a comma behind its item, so another argument has to follow the loop.
    for (int i = 0; i < 16; ++i)
        sixteen += "MenuItem = \"i\", ";
    // BSQ takes up the last comma and the bracket is closed, so the expected report can come only
    // from the number of items.
    sixteen += "BSQ)";
    // Behind the title, a menu lists the item count, the items, the line limit, the timeout and
    // the flags. BSQ alone gives flags 2 and WRP with BSQ 3. In MenuEveryParameter the I8(3),
    // I8(2) after "T" are thus a scrolling title and two items. A named image is 170 and a number,
    // 38 for Warning, whereas Image = 7 is plain I32(7).
    return {
        Ok("OutputTextOnly", "OutputString(\"a\")", OutputCode(Wide("a"), 0, kFF, 8)),
        Ok("OutputInverse", "OutputString(\"a\", INV)", OutputCode(Wide("a"), 1, kFF, 8)),
        Ok("OutputRightJustified", "OUTS(\"a\", RJ)", OutputCode(Wide("a"), 0, kFF, 0)),
        Ok("OutputScrolling", "OUTS(\"a\", SCLH)", OutputCode(Wide("a"), 0, kFF, 12)),
        Ok("OutputEveryLabel",
           "OutputString(String = s, Video = Normal, Font = BOLDLARGE, "
           "SelectForHorizontalScrolling, LeftJustify)",
           OutputCode(GetStr(S), 0, I8(5), 12)),
        Ok("OutputFontNumber", "OUTS(\"a\", Inverse, a, RightJustify)", OutputCode(Wide("a"), 1, GetInt(A), 0)),
        Ok("OutputFontWithoutVideo", "OUTS(\"a\", VCM)", OutputCode(Wide("a"), 0, I8(1), 8)),
        Ok("OutputAsBoolean", "p = OUTS(\"a\")", Cat({SetBool(P), OutputCode(Wide("a"), 0, kFF, 8)})),
        Err("OutputNoText", "OutputString()", "Missing string in Output String statement\r\n"),
        Err("OutputVideoLabel", "OUTS(\"a\",\r\n Video = )", "Missing video mode in Output String statement\r\n", 4),
        Err("OutputFontLabel", "OUTS(\"a\", Font = )", "Missing font in Output String statement\r\n"),
        // Two commas in a row do not skip the video mode.
        Err("OutputTwoCommas", "OUTS(\"a\", , INV)",
            "Extraneous comma after end of argument list in Output String statement\r\n"),
        Err("OutputTrailingComma", "OUTS(\"a\", RJ,)",
            "Extraneous comma after end of argument list in Output String statement\r\n"),
        Err("OutputParen", "OUTS(\"a\"", "Missing right parenthesis at end of Output String statement\r\n"),

        // LoadImage: "Warning" here is the picture, not the statement.
        Ok("ImageByName", "LoadImage(Warning, 1, 2)", Cat({{18, 0, 170, 38}, I32(1), I32(2)})),
        Ok("ImageShortName", "LDG(G01, x = a, y = b)", Cat({{18, 0, 170, 1}, GetInt(A), GetInt(B)})),
        Ok("ImageLabelAndNumber", "LDG(Image = 7, 0, 0)", Cat({{18, 0}, I32(7), I32(0), I32(0)})),
        Ok("ImageAsBoolean", "p = LDG(ButtonOK, 0, 0)", Cat({SetBool(P), {18, 0, 170, 24}, I32(0), I32(0)})),
        Err("ImageOneDigitShortName", "LDG(G1, 0, 0)", "Missing image in Load Image statement\r\n"),
        Err("ImageNoComma", "LDG(Busy 0, 0)", "Missing comma after image in Load Image statement\r\n"),
        Err("ImageNoX", "LDG(Busy, , 0)", "Missing X-coordinate in Load Image statement\r\n"),
        Err("ImageNoCommaAfterX", "LDG(Busy, 0)", "Missing comma after X-coordinate in Load Image statement\r\n"),
        Err("ImageNoY", "LDG(Busy, 0, y = )", "Missing Y-coordinate in Load Image statement\r\n"),
        Err("ImageParen", "LDG(Busy, 0, 0", "Missing right parenthesis at end of Load Image statement\r\n"),

        // DisplayMenu.
        Ok("MenuOneItem", "DisplayMenu(MenuItem = \"a\")",
           Cat({{22, 0}, kNoStart, kNoTitle, I8(1), Item("a"), kFF, kFF, I8(0)})),
        Ok("MenuEveryParameter",
           "DMN(MenuStart = (1, 2), Title = \"T\" (Scroll), MenuItem = \"a\" (Hotkey = \"h\", DEF),"
           " MNIT = \"b\" (DefaultSelection), WRP, MXLN = 3, TMOUT = 4, BSQ)",
           Cat({{22, 0},
                I32(1),
                I32(2),
                Wide("T"),
                kFF,
                kFF,
                I8(3),
                I8(2),
                Wide("a"),
                Wide("h"),
                kFF,
                kFF,
                I8(1),
                Item("b", 1),
                I32(3),
                I32(4),
                I8(3)})),
        Ok("MenuTitleWithoutScrollWord", "DMN(TITL = \"T\" (), MNIT = \"a\" (HOTK = \"h\"))",
           Cat({{22, 0},
                kNoStart,
                Wide("T"),
                kFF,
                kFF,
                I8(2),
                I8(1),
                Wide("a"),
                Wide("h"),
                kFF,
                kFF,
                I8(0),
                kFF,
                kFF,
                I8(0)})),
        Ok("MenuTitleNoScroll", "DMN(Title = \"T\" (SCLN), MenuItem = \"a\", QuitOnBackspace)",
           Cat({{22, 0}, kNoStart, Wide("T"), kFF, kFF, I8(2), I8(1), Item("a"), kFF, kFF, I8(2)})),
        Ok("MenuAsNumber", "x = DMN(MenuItem = \"a\")",
           Cat({SetInt(X), {22, 0}, kNoStart, kNoTitle, I8(1), Item("a"), kFF, kFF, I8(0)})),
        Ok("MenuAsString", "s = DMN(MenuItem = \"a\")",
           Cat({SetStr(S), {22, 0}, kNoStart, kNoTitle, I8(1), Item("a"), kFF, kFF, I8(0)})),
        Err("MenuSixteenItems", sixteen, "Missing right parenthesis at end of Display Menu statement\r\n"),
        Err("MenuNoItem", "DMN(Title = \"T\")", "Didn't find at least 1 menu item in Display Menu statement\r\n"),
        Err("MenuStartNoX", "DMN(MenuStart = ( ))",
            "Missing x-coordinate in menu start position of Display Menu statement\r\n"),
        Err("MenuStartNoComma", "DMN(MNST = (1 2))",
            "Missing comma after x-coordinate in menu start position of Display Menu statement\r\n"),
        Err("MenuStartNoY", "DMN(MNST = (1, ))",
            "Missing y-coordinate in menu start position of Display Menu statement\r\n"),
        Err("MenuStartParen", "DMN(MNST = (1, 2, MNIT = \"a\")",
            "Missing right parenthesis in menu start position of Display Menu statement\r\n"),
        Err("MenuNoTitle", "DMN(Title = , MNIT = \"a\")", "Missing title string in Display Menu statement\r\n"),
        Err("MenuTitleParen", "DMN(Title = \"T\" (Scroll, MNIT = \"a\")",
            "Missing right parenthesis in title of Display Menu statement\r\n"),
        Err("MenuNoItemText", "DMN(MenuItem = )", "Missing menu item string in Display Menu statement\r\n"),
        Err("MenuNoHotkey", "DMN(MenuItem = \"a\" (Hotkey = ))",
            "Missing hotkey string in menu item of Display Menu statement\r\n"),
        Err("MenuItemParen", "DMN(MenuItem = \"a\" (DEF, MXLN = 2)",
            "Missing right parenthesis in menu item parameter list of Display Menu statement\r\n"),
        Err("MenuHotkeyThenParen", "DMN(MenuItem = \"a\" (Hotkey = \"h\" DEF))",
            "Missing right parenthesis in menu item parameter list of Display Menu statement\r\n"),
        Err("MenuNoLines", "DMN(MNIT = \"a\", MXLN = )",
            "Missing maximum number of display lines in Display Menu statement\r\n"),
        Err("MenuNoTimeout", "DMN(MNIT = \"a\", TMOUT = )", "Missing timeout value in Display Menu statement\r\n"),
        Err("MenuParen", "DMN(MNIT = \"a\" WRP)", "Missing right parenthesis at end of Display Menu statement\r\n"),
    };
}
}  // namespace output_rows

using output_rows::OutputRows;

}  // namespace statements_test
