// InputNumber and InputString: the instruction, then the stores of its
// results compiled behind it.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace input_rows {

// Bounds expected when a script gives no MIN or MAX. They fill the same two slots as given bounds,
// minimum first: MIN = 1, MAX = 9 puts I32(1), I32(9) there. Dropping one from a row would shift
// the timeout and the stores behind it.
inline const Bytes kNoMinimum = I32(INT32_MIN), kNoMaximum = I32(INT32_MAX);
// Serves as both the missing minimum and the missing maximum length of InputString, so such a row
// lists it twice. InputNumber marks its missing bounds with the ends of the int range instead,
// where -1 would be an ordinary bound.
inline const Bytes kNoLength = I32(-1);
// An omitted timeout goes through I8, a given one through I32, as TMOUT = 100 gives I32(100). It
// holds -1 like kNoLength, but the two are not interchangeable in a row.
inline const Bytes kNoTimeout = I8(-1);

// The count comes first, then the keys in script order: 13 and 27 give I16(2), I32(13), I32(27).
// QuitKeys({}) is still a count of 0 and not an empty sequence, because the flags follow directly.
// The keys must be written out at the call, so a row with computed keys has to build this block by
// hand.
inline Bytes QuitKeys(std::initializer_list<Bytes> keys) { return Cat({I16(int(keys.size())), Cat(keys)}); }

// Writes a call with x as target and the numbers 0 to count - 1 behind it: count 3 gives
// InputNumber(x, 0, 1, 2). The leading 0 becomes the default value of InputNumber, so count is one
// more than the number of quit keys. 257 therefore lands exactly on the limit of 256 keys and 258
// goes one over.
inline std::string WithQuitKeys(const std::string& statement, int count)
{
    std::string text = statement + "(x";
    // The comma goes in front of each number, so none is left before the bracket; a trailing comma
    // has an error report of its own.
    for (int i = 0; i < count; ++i)
        text += ", " + std::to_string(i);
    return text + ")";
}

// Ok pairs a row name and a script with the expected code, Err with the expected report. The
// optional fourth argument of Ok gives the declarations, which NumberArrayTarget uses to add v to
// kVars. The code of an input statement runs in a fixed order: default, quit keys, flags, minimum,
// maximum, timeout, then the store of the result. A new row has to fill each of these slots, with
// the kNo constants where the script leaves a parameter out.
inline std::vector<Row> InputRows()
{
    // Behind the result, InputNumber and InputString with sub-op 3 have one slot for the data
    // source: a store or OP_NOP. Sub-op 6, used once control flags or a delay are given, has
    // three: data source, control flags, delay. A delay alone thus starts with OP_NOP, OP_NOP, and
    // its value is divided by 1000 on the way into the variable. Operators stand before their
    // operands, so the offset of v[a + 1] reads MUL, 4, ADD, a, 1; with a = 1 that is 8.
    return {
        Ok("NumberTargetOnly", "InputNumber(x)",
           Cat({{20, 2},
                I8(0),
                QuitKeys({}),
                I16(0x506),
                kNoMinimum,
                kNoMaximum,
                kNoTimeout,
                SetInt(X),
                kIntRegister,
                {OP_NOP}})),
        Ok("NumberSources", "INN(x, KPD + SCAN)\r\nINN(x, Host)\r\nINN(x, Source = AL)",
           Cat({{20, 2},      I8(0),      QuitKeys({}), I16(0x506), kNoMinimum,   kNoMaximum, kNoTimeout,   SetInt(X),
                kIntRegister, {OP_NOP},   {20, 2},      I8(0),      QuitKeys({}), I16(0x501), kNoMinimum,   kNoMaximum,
                kNoTimeout,   SetInt(X),  kIntRegister, {OP_NOP},   {20, 2},      I8(0),      QuitKeys({}), I16(0x507),
                kNoMinimum,   kNoMaximum, kNoTimeout,   SetInt(X),  kIntRegister, {OP_NOP}})),
        Ok("NumberEveryParameter",
           "InputNumber(Number = x, Source = Keypad, DefaultValue = 5, AKN, QuitOnKey = 13, "
           "QKY = 27, NDQ, CURD, INSL, INNB, REFR, SAV, DataSource = s, MIN = 1, MAX = 9, "
           "TMOUT = 100)",
           Cat({{20, 2},
                I32(5),
                QuitKeys({I32(13), I32(27)}),
                I16(0x12FA),
                I32(1),
                I32(9),
                I32(100),
                SetInt(X),
                kIntRegister,
                SetStr(S),
                kStrRegister})),
        Ok("NumberOptionsCleared",
           "INN(x, 7, UseArrowKeys, ContinueOnNoDecode, CursorOn, FlushBuffer, DataSourceID, "
           "Minimum = 0, Maximum = 5, Timeout = 3)",
           Cat({{20, 2},
                I32(7),
                QuitKeys({}),
                I16(0x126),
                I32(0),
                I32(5),
                I32(3),
                SetInt(X),
                kIntRegister,
                {142},
                kStrRegister})),
        // Inside an expression the stores still follow the instruction.
        Ok("NumberAsValue", "b = InputNumber(a)\r\np = INN(EditCursor)",
           Cat({SetInt(B),  {20, 2},      I8(0),      QuitKeys({}), I16(0x506),   kNoMinimum, kNoMaximum,   kNoTimeout,
                SetInt(A),  kIntRegister, {OP_NOP},   SetBool(P),   {20, 2},      I8(0),      QuitKeys({}), I16(0x506),
                kNoMinimum, kNoMaximum,   kNoTimeout, {130},        kIntRegister, {OP_NOP}})),
        Ok("NumberArrayTarget", "InputNumber(v[a + 1])",
           Cat({{20, 2},
                I8(0),
                QuitKeys({}),
                I16(0x506),
                kNoMinimum,
                kNoMaximum,
                kNoTimeout,
                {OP_SET_INT_ARRAY},
                Addr(42),
                {OP_ARITH, ARITH_MUL},
                I32(4),
                {OP_ARITH, ARITH_ADD},
                GetInt(A),
                I32(1),
                kIntRegister,
                {OP_NOP}}),
           kVars + "  Int v[3]"),
        // The first number is the default value, the rest are quit keys.
        Ok("Number256QuitKeys", WithQuitKeys("InputNumber", 257),
           [] {
               // A lambda called on the spot supplies this code, since a loop cannot stand inside
               // the braces of the table.
               Bytes code = {20, 2};
               // The script spells out the default 0, so it is I32(0) and not the I8(0) of an
               // omitted default. The count of 256 does not include it.
               code = Cat({code, I32(0), I16(256)});
               // Starts at 1 because 0 went to the default, and includes 256; the number of passes
               // must match the count written above.
               for (int i = 1; i <= 256; ++i)
                   code = Cat({code, I32(i)});
               // 0x526 is the 0x506 of the plain rows plus 0x20. That bit is also set in 0x12FA
               // and 0x126, the flags of the other number rows that give a default.
               return Cat({code, I16(0x526), kNoMinimum, kNoMaximum, kNoTimeout, SetInt(X), kIntRegister, {OP_NOP}});
           }()),
        Err("Number257QuitKeys", WithQuitKeys("InputNumber", 258),
            "Too many QuitOnKey definitions in Input Number statement (Maximum 256)\r\n"),
        Err("NumberUndeclaredTarget", "InputNumber(y)", "Missing assignment variable in Input Number statement\r\n"),
        Err("NumberStringTarget", "InputNumber(s)", "Missing assignment variable in Input Number statement\r\n"),
        Err("NumberSourceLabel", "InputNumber(x, Source = )", "Missing input source in Input Number statement\r\n"),
        Err("NumberSourcePlus", "InputNumber(x, KPD + )", "Missing input source in Input Number statement\r\n"),
        Err("NumberDefaultLabel", "InputNumber(x, DEF = )", "Missing default value in Input Number statement\r\n"),
        Err("NumberQuitKeyLabel", "InputNumber(x, 1, QKY = )", "Missing quit key value in Input Number statement\r\n"),
        Err("NumberDataSourceLabel", "InputNumber(x, DataSource = 1)",
            "Missing data source in Input Number statement\r\n"),
        Err("NumberMinimumLabel", "InputNumber(x, MIN = )", "Missing minimum value in Input Number statement\r\n"),
        Err("NumberMaximumLabel", "InputNumber(x, MAX = )", "Missing maximum value in Input Number statement\r\n"),
        Err("NumberTimeoutLabel", "InputNumber(x, TMOUT = )", "Missing timeout value in Input Number statement\r\n"),
        Err("NumberTrailingComma", "InputNumber(x, NDQ,)",
            "Extraneous comma after end of argument list in Input Number statement\r\n"),
        Err("NumberParen", "InputNumber(x\r\n", "Missing right parenthesis at end of Input Number statement\r\n"),

        Ok("StringTargetOnly", "InputString(s)",
           Cat({{20, 3, OP_EMPTY_WIDE},
                QuitKeys({}),
                I16(0x406),
                kNoLength,
                kNoLength,
                kNoTimeout,
                SetStr(S),
                kStrRegister,
                {OP_NOP}})),
        Ok("StringEveryParameter",
           "INS(String = s, SCAN, DEF = \"d\", 27, DMP, LastDecodedMessage, MIN = 1, MAX = 4, 9, "
           "ControlFlags = a, IntermessageDelay = b)",
           Cat({{20, 6},
                Wide("d"),
                QuitKeys({I32(27)}),
                I16(0x024),
                I32(1),
                I32(4),
                I32(9),
                SetStr(S),
                kStrRegister,
                {132},
                kStrRegister,
                SetInt(A),
                kIntRegister,
                SetInt(B),
                {OP_ARITH, ARITH_DIV},
                kIntRegister,
                I16(1000)})),
        // A delay without control flags: the extended form with no control-flags store.
        Ok("StringDelayOnly", "x = InputString(t, DLY = c)",
           Cat({SetInt(X),
                {20, 6, OP_EMPTY_WIDE},
                QuitKeys({}),
                I16(0x406),
                kNoLength,
                kNoLength,
                kNoTimeout,
                SetStr(T),
                kStrRegister,
                {OP_NOP, OP_NOP},
                SetInt(C),
                {OP_ARITH, ARITH_DIV},
                kIntRegister,
                I16(1000)})),
        Ok("StringControlFlagsOnly", "InputString(Host, FLG = EditCursor)",
           Cat({{20, 6, OP_EMPTY_WIDE},
                QuitKeys({}),
                I16(0x406),
                kNoLength,
                kNoLength,
                kNoTimeout,
                {135},
                kStrRegister,
                {OP_NOP, 130},
                kIntRegister,
                {OP_NOP}})),
        Err("StringUndeclaredTarget", "InputString(u)", "Missing assignment variable in Input String statement\r\n"),
        Err("StringSourceLabel", "InputString(s, Source = Nowhere)",
            "Missing input source in Input String statement\r\n"),
        Err("StringDefaultLabel", "InputString(s, DefaultValue = 1)",
            "Missing default value in Input String statement\r\n"),
        Err("StringDataSourceLabel", "InputString(s, DataSource = )",
            "Missing data source in Input String statement\r\n"),
        Err("StringMinimumLabel", "InputString(s, Minimum = )", "Missing minimum length in Input String statement\r\n"),
        Err("StringMaximumLabel", "InputString(s, Maximum = )", "Missing maximum length in Input String statement\r\n"),
        Err("StringTimeoutLabel", "InputString(s, Timeout = )", "Missing timeout value in Input Number statement\r\n"),
        Err("StringQuitKeyLabel", "InputString(s, QuitOnKey = )",
            "Missing quit key value in Input Number statement\r\n"),
        Err("StringControlFlagsLabel", "InputString(s, ControlFlags = s)",
            "Missing control flags value in InputString statement\r\n"),
        Err("StringDelayLabel", "InputString(s, DLY = )",
            "Missing intermessage delay value in InputString statement\r\n"),
        Err("StringTrailingComma", "InputString(s, FLG = a,)",
            "Extraneous comma after end of argument list in Input String statement\r\n"),
        Err("StringParen", "InputString(s, 5", "Missing right parenthesis at end of Input String statement\r\n"),
    };
}
}  // namespace input_rows

using input_rows::InputRows;

}  // namespace statements_test
