// Values, variables and strings: literals, arithmetic and logic, conversions,
// string operations and comparisons, variables in the data space, ranges, the
// edit buffer, host data, the data-source identifier, registers, prefix and
// suffix. Arithmetic wraps (it is done unsigned); every data-space access is
// checked in 64-bit arithmetic before it is made.
#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HScriptProcessor.h"
#include "scriptvm/NumberOperations.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats through a local buffer that fits any value: the longest, -2147483648, takes 11
// characters and a terminator, so 16 bytes never cut it short.
void SetNumberText(HSTRING& out, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    out.Copy(text);
}

// The decimal digits are made as bytes and then widened one by one. out is emptied first because
// AppendChar adds to what the string already holds.
void SetNumberText(HWSTRING& out, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    out.Copy(u"");
    for (const char* p = text; *p; ++p)
        out.AppendChar(char16_t(*p));
}

// Turns a three-way order, negative, zero or positive, into the truth of a relation. An order of
// -1 makes CMP_LE, CMP_LT and CMP_NE true and the other three false. A code without its own case
// is answered as not equal, which is why StringCompare rejects codes above CMP_NE before it comes
// here.
bool Relation(uint8_t relation, int order)
{
    switch (relation) {
    case CMP_EQ: return order == 0;
    case CMP_LE: return order <= 0;
    case CMP_GE: return order >= 0;
    case CMP_LT: return order < 0;
    case CMP_GT: return order > 0;
    default: return order != 0;
    }
}

// The usual order of two texts from the strings' reversed-sign CompareWhole.
template <typename S>
int Order(const S& a, const S& b, bool caseSensitive)
{
    return -a.CompareWhole(&b, caseSensitive);
}

}  // namespace

// Literals -------------------------------------------------------------------------

void HSCRIPT_PROCESSOR::Literal(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    // On entry ctx.ip stands at the first operand byte. A case with operand bytes checks them with
    // RequireBytes, reads them and then moves ctx.ip past them, so the next instruction is found
    // where the literal ends. Moving ctx.ip before the read would take the wrong bytes. An opcode
    // without its own case is read as a four-byte number.
    switch (opcode) {
    case OP_ZERO: ctx.number = 0; return;
    case OP_EMPTY_STRING: ctx.string.Copy(""); return;
    case OP_EMPTY_WIDE: ctx.wide.Copy(u""); return;
    case OP_STR_LITERAL:
    case OP_STR_LITERAL_LONG: {
        // The short form counts its characters in one byte, so up to 255; the long form uses two,
        // so up to 65535.
        const unsigned width = opcode == OP_STR_LITERAL ? 1 : 2;
        if (!RequireBytes(ctx, width)) return;
        const unsigned n = width == 1 ? ctx.code[ctx.ip] : ctx.Code16(ctx.ip);
        ctx.ip += width;
        // A second check is needed because the first one covered just the count, and the size of
        // the text is not known until the count is read.
        if (!RequireBytes(ctx, n)) return;
        ctx.string.Copy(&ctx.code[ctx.ip], n);
        ctx.ip += n;
        return;
    }
    case OP_WIDE_LITERAL:
    case OP_WIDE_LITERAL_LONG: {
        const unsigned width = opcode == OP_WIDE_LITERAL ? 1 : 2;
        if (!RequireBytes(ctx, width)) return;
        const unsigned n = width == 1 ? ctx.code[ctx.ip] : ctx.Code16(ctx.ip);
        ctx.ip += width;
        // n counts characters of two bytes each, so the check, the copy and the advance use 2 * n.
        // A literal of 3 characters takes 6 bytes; the greatest count, 65535, gives 131070, well
        // within unsigned.
        if (!RequireBytes(ctx, 2 * n)) return;
        ctx.wide.CopyFromBytes(&ctx.code[ctx.ip], 2 * n);
        ctx.ip += 2 * n;
        return;
    }
    case OP_INT8:
        if (!RequireBytes(ctx, 1)) return;
        // The signed cast extends the sign: the byte 0xFE loads -2, not 254. OP_INT16 does the
        // same with its two bytes, so 0xFFFE also loads -2.
        ctx.number = int8_t(ctx.code[ctx.ip]);
        ctx.ip += 1;
        return;
    case OP_INT16:
        if (!RequireBytes(ctx, 2)) return;
        ctx.number = int16_t(ctx.Code16(ctx.ip));
        ctx.ip += 2;
        return;
    default:
        if (!RequireBytes(ctx, 4)) return;
        ctx.number = int32_t(ctx.Code32(ctx.ip));
        ctx.ip += 4;
        return;
    }
}

// Numbers and logic ------------------------------------------------------------------

void HSCRIPT_PROCESSOR::Arithmetic(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "numeric operation", HINSTRUCTION_TYPES::Layout(OP_ARITH))) return;
    // Codes past ARITH_XOR must stop here, since KorvoArithmetic answers any code it does not list
    // with exclusive or.
    if (ops.subOp > ARITH_XOR) return Fail(ctx, "Unrecognized number operation sub-instruction: IP = %08X", ctx.ip);
    // KorvoArithmetic divides without testing for a zero divisor, which C++ leaves undefined, so
    // the test has to come before the call. It applies to ARITH_DIV alone; a zero second operand
    // is normal for the other operations.
    if (ops.subOp == ARITH_DIV && ops.numbers[1] == 0) return Fail(ctx, "Division by zero: IP = %08X", ctx.ip);
    ctx.number = KorvoArithmetic(ops.subOp, ops.numbers[0], ops.numbers[1]);
}

// Works like Arithmetic with a single operand. The limit on subOp matters because KorvoUnary
// treats a code other than plus and negate as complement. Negation wraps: 5 gives -5, while
// -2147483648 gives itself.
void HSCRIPT_PROCESSOR::Unary(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "numeric operation", HINSTRUCTION_TYPES::Layout(OP_UNARY))) return;
    if (ops.subOp > UN_COMPLEMENT)
        return Fail(ctx, "Unrecognized numeric operation sub-instruction: IP = %08X", ctx.ip);
    ctx.number = KorvoUnary(ops.subOp, ops.numbers[0]);
}

// Leaves its answer in ctx.boolean and does not touch ctx.number itself. KorvoCompare falls back
// to not equal, so without the limit on subOp an unknown code would pass as that relation.
void HSCRIPT_PROCESSOR::NumberCompare(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "numeric compare operation", HINSTRUCTION_TYPES::Layout(OP_COMPARE))) return;
    if (ops.subOp > CMP_NE)
        return Fail(ctx, "Unrecognized numeric comparison operation sub-instruction: IP = %08X", ctx.ip);
    ctx.boolean = KorvoCompare(ops.subOp, ops.numbers[0], ops.numbers[1]);
}

// Serves three opcodes that use their operands differently: a constant needs just its
// sub-instruction, OP_NOT one truth value, and the last form two. OP_NOT knows a single
// sub-instruction, so it tests for equality where the others test an upper limit.
void HSCRIPT_PROCESSOR::Logic(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    HOPERANDS ops;
    if (opcode == OP_BOOL_CONST) {
        if (!DecodeOperands(ctx, ops, "logical constant", HINSTRUCTION_TYPES::Layout(OP_BOOL_CONST))) return;
        if (ops.subOp > CONST_FALSE)
            return Fail(ctx, "Unrecognized logical constant sub-instruction: IP = %08X", ctx.ip);
        ctx.boolean = ops.subOp == CONST_TRUE;
        return;
    }
    if (opcode == OP_NOT) {
        if (!DecodeOperands(ctx, ops, "logical operation", HINSTRUCTION_TYPES::Layout(OP_NOT))) return;
        if (ops.subOp != NOT_BOOL)
            return Fail(ctx, "Unrecognized logical operation sub-instruction: IP = %08X", ctx.ip);
        ctx.boolean = !ops.bools[0];
        return;
    }
    if (!DecodeOperands(ctx, ops, "logical operation", HINSTRUCTION_TYPES::Layout(OP_LOGIC))) return;
    if (ops.subOp > LOGIC_OR) return Fail(ctx, "Unrecognized logical operation sub-instruction: IP = %08X", ctx.ip);
    // Both operands were decoded above, so && and || combine finished values and skip no part of
    // the script. True and false give false for LOGIC_AND and true for LOGIC_OR.
    ctx.boolean = ops.subOp == LOGIC_AND ? ops.bools[0] && ops.bools[1] : ops.bools[0] || ops.bools[1];
}

// Conversions --------------------------------------------------------------------------

void HSCRIPT_PROCESSOR::Conversion(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    // After a string-register operand a case reads the text from ctx.string; after a get operand
    // it reads the value from ops. The result then goes to the register of the target type. If
    // decoding fails, the case returns before its result is written.
    HOPERANDS ops;
    switch (opcode) {
    case OP_STR_TO_BOOL:
        if (!DecodeOperands(ctx, ops, "string to bool conversion", {OPK_STRING_REGISTER})) return;
        // Only the length counts: the text "0", and even the "FALSE" that OP_BOOL_TO_STR writes,
        // convert to true, and just the empty text to false.
        ctx.boolean = ctx.string.Length != 0;
        return;
    case OP_STR_TO_INT: {
        if (!DecodeOperands(ctx, ops, "string to int conversion", {OPK_STRING_REGISTER})) return;
        // The operands come in two steps, the text before the conversion and the OPK_SET_NUMBER
        // operand after it. The result waits in value in between, so whatever the second decoding
        // does to ctx.number cannot change it. The converter's used count goes to number register
        // 0 before that decoding, and stays there even if the decoding fails.
        int used = 0;
        const int32_t value = ctx.string.ConvertDecimalToNumber(0, &used);
        m_numberRegisters[0] = used;
        if (!DecodeOperands(ctx, ops, "string to int conversion", {OPK_SET_NUMBER})) return;
        ctx.number = value;
        return;
    }
    case OP_INT_TO_BOOL:
        if (!DecodeOperands(ctx, ops, "int to bool", {OPK_GET_NUMBER})) return;
        ctx.boolean = ops.numbers[0] != 0;
        return;
    case OP_INT_TO_STR:
        if (!DecodeOperands(ctx, ops, "int to string", {OPK_GET_NUMBER})) return;
        SetNumberText(ctx.string, ops.numbers[0]);
        return;
    case OP_BOOL_TO_INT:
        if (!DecodeOperands(ctx, ops, "bool to int", {OPK_GET_BOOL})) return;
        ctx.number = ops.bools[0] ? 1 : 0;
        return;
    case OP_BOOL_TO_STR:
        if (!DecodeOperands(ctx, ops, "bool to string", {OPK_GET_BOOL})) return;
        ctx.string.Copy(ops.bools[0] ? "TRUE" : "FALSE");
        return;
    case OP_STR_LENGTH:
        if (!DecodeOperands(ctx, ops, "length string", {OPK_STRING_REGISTER})) return;
        ctx.number = int32_t(ctx.string.Length);
        return;
    case OP_CHAR_TO_INT:
        if (!DecodeOperands(ctx, ops, "char to int", {OPK_STRING_REGISTER})) return;
        // The first character is taken straight from Buffer, so an empty string has to be refused
        // beforehand: it has no character whose code could be the answer.
        if (ctx.string.Length == 0)
            return Fail(ctx,
                        "String expression must contain at least one character for "
                        "conversion: IP = %08X",
                        ctx.ip);
        ctx.number = ctx.string.Buffer[0];
        return;
    default:  // OP_INT_TO_CHAR
        if (!DecodeOperands(ctx, ops, "int to char", {OPK_GET_NUMBER})) return;
        // The cast keeps the low eight bits: 321 (0x141) gives character 65, and -1 gives
        // character 255.
        ctx.string.CopyChar(uint8_t(ops.numbers[0]));
        return;
    }
}

// Decodes the sub-instruction on its own first, because it decides which operand follows. Many
// cases mirror Conversion with ctx.wide in place of ctx.string; others move text between the two
// registers. An unknown code fails without a result being written.
void HSCRIPT_PROCESSOR::WideOperation(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "wide string operation", {OPK_SUBOP})) return;
    const char* const kEmptyWide =
        "Wide string expression must contain at least one character for conversion: IP = %08X";
    switch (ops.subOp) {
    case W_TO_BOOL:
        if (!DecodeOperands(ctx, ops, "wide string to bool conversion", {OPK_WIDE_REGISTER})) return;
        ctx.boolean = ctx.wide.Length != 0;
        return;
    case W_TO_INT: {
        if (!DecodeOperands(ctx, ops, "wide string to int conversion", {OPK_WIDE_REGISTER})) return;
        int used = 0;
        // As in OP_STR_TO_INT, the value waits in a local while the OPK_SET_NUMBER operand is
        // decoded, and number register 0 receives the used count beforehand.
        const int32_t value = ctx.wide.ConvertDecimalToNumber(0, &used);
        m_numberRegisters[0] = used;
        if (!DecodeOperands(ctx, ops, "wide string to int conversion", {OPK_SET_NUMBER})) return;
        ctx.number = value;
        return;
    }
    case W_TO_STR:
        if (!DecodeOperands(ctx, ops, "wide string to string conversion", {OPK_WIDE_REGISTER})) return;
        ctx.wide.CopyToHSTRING(&ctx.string);
        return;
    case W_FROM_INT:
        if (!DecodeOperands(ctx, ops, "int to wide string", {OPK_GET_NUMBER})) return;
        SetNumberText(ctx.wide, ops.numbers[0]);
        return;
    case W_FROM_BOOL:
        if (!DecodeOperands(ctx, ops, "bool to wide string", {OPK_GET_BOOL})) return;
        ctx.wide.Copy(ops.bools[0] ? u"TRUE" : u"FALSE");
        return;
    case W_FROM_STR:
        if (!DecodeOperands(ctx, ops, "string to wide string conversion", {OPK_STRING_REGISTER})) return;
        ctx.wide.CopyFromHSTRING(&ctx.string);
        return;
    case W_LENGTH:
        if (!DecodeOperands(ctx, ops, "length wide string", {OPK_WIDE_REGISTER})) return;
        ctx.number = int32_t(ctx.wide.Length);
        return;
    // The operands behind the sub-instruction are still unread here. SetStringLength decodes them
    // itself, so this method must not decode any of them first.
    case W_SET_LENGTH: return SetStringLength(ctx, false, true);
    case W_SET_ARRAY_LENGTH: return SetStringLength(ctx, true, true);
    case W_CHAR_TO_INT:
        if (!DecodeOperands(ctx, ops, "wide char to int", {OPK_WIDE_REGISTER})) return;
        if (ctx.wide.Length == 0) return Fail(ctx, kEmptyWide, ctx.ip);
        ctx.number = ctx.wide.Buffer[0];
        return;
    case W_INT_TO_CHAR:
        if (!DecodeOperands(ctx, ops, "int to wide char", {OPK_GET_NUMBER})) return;
        // The cast keeps the low 16 bits, so 65601 (0x10041) gives the single character 0x0041,
        // not a pair of characters.
        ctx.wide.CopyChar(char16_t(ops.numbers[0]));
        return;
    case W_CHAR_TO_NARROW:
        if (!DecodeOperands(ctx, ops, "wide char to char", {OPK_WIDE_REGISTER})) return;
        if (ctx.wide.Length == 0) return Fail(ctx, kEmptyWide, ctx.ip);
        // Narrowing keeps the low byte of the character: 0x00E9 stays 0xE9, but 0x0141 becomes
        // 0x41. The opposite case below widens a byte without loss.
        ctx.string.CopyChar(uint8_t(ctx.wide.Buffer[0]));
        return;
    case W_CHAR_FROM_NARROW:
        if (!DecodeOperands(ctx, ops, "char to wide char", {OPK_STRING_REGISTER})) return;
        if (ctx.string.Length == 0)
            return Fail(ctx,
                        "String expression must contain at least one character for "
                        "conversion: IP = %08X",
                        ctx.ip);
        ctx.wide.CopyChar(char16_t(ctx.string.Buffer[0]));
        return;
    default: Fail(ctx, "Unrecognized wide string operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// Cuts or pads the text of a nested instruction to a fixed length. The header takes four bytes:
// side, fill and a two-byte total. The fifth byte demanded here belongs to the nested instruction,
// so ctx.ip moves by four and stops on it, ready for the type checks and ExecuteInstruction.
void HSCRIPT_PROCESSOR::Justify(HEXECUTION_CONTEXT& ctx)
{
    if (!RequireBytes(ctx, 5)) return;
    const uint8_t side = ctx.code[ctx.ip], fill = ctx.code[ctx.ip + 1];
    const unsigned total = ctx.Code16(ctx.ip + 2);
    ctx.ip += 4;
    // A wide operand is looked for first, then a byte string; any other type clears ctx.boolean
    // and fails before the nested instruction runs. The flag also tells the rest of the method
    // which register holds the text.
    const bool wide = CheckOperandType(ctx, VT_WIDE);
    if (!wide && !CheckOperandType(ctx, VT_STRING)) {
        ctx.boolean = false;
        return Fail(ctx, "Illegal Format command subsequent instruction: IP = %08X", ctx.ip);
    }
    if (!ExecuteInstruction(ctx)) return;
    // Works on either text type. 'R' keeps the right end and 'L' the left: with total 5, "1234567"
    // becomes "34567" or "12345", and "42" with fill '0' becomes "00042" or "42000". A fill of 0
    // turns padding off but not cutting, and any other side letter leaves the text as it is.
    auto format = [&](auto& text) {
        if (side != 'R' && side != 'L') return true;
        const unsigned length = text.Length;
        if (length > total) {
            return side == 'R' ? text.Remove(0, length - total) : text.Remove(total, length - total);
        }
        if (length < total && fill != 0)
            return side == 'R' ? text.PrependChar(fill, total - length) : text.AppendChar(fill, total - length);
        return true;
    };
    if (!(wide ? format(ctx.wide) : format(ctx.string)))
        return Fail(ctx, "Unable to add fill characters to format: IP = %08X", ctx.ip);
    // A byte-string result also stands in the wide register, which is where a
    // wide operand (Justify's own type) reads it.
    if (!wide) ctx.wide.CopyFromHSTRING(&ctx.string);
    // True when something is left after formatting. A total of 0 with side 'R' or 'L' cuts any
    // text to nothing and so gives false.
    ctx.boolean = wide ? ctx.wide.Length != 0 : ctx.string.Length != 0;
}

// Changes just the length field of a string variable. A variable starts with a 16-bit capacity,
// then a 16-bit length at offset 2, then the text from offset 4. The text is not touched, so
// raising the length from 3 to 5 brings two characters into view with whatever the data space
// holds there.
void HSCRIPT_PROCESSOR::SetStringLength(HEXECUTION_CONTEXT& ctx, bool array, bool wide)
{
    HOPERANDS ops;
    const char* name = wide ? (array ? "set wide string array length" : "set wide string length")
                            : (array ? "set string array length" : "set string length");
    const bool decoded = array ? DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_GET_NUMBER})
                               : DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER});
    if (!decoded) return;
    // The array operand is added without scaling, so it is a byte offset from the array's address,
    // not an element number: address 100 with operand 40 gives 140. In the array form the new
    // length is therefore the second number.
    const int64_t at = int64_t(ops.data[0]) + (array ? ops.numbers[0] : 0);
    const int32_t n = array ? ops.numbers[1] : ops.numbers[0];
    const char* outOfRange = wide ? (array ? "New string length is out of wide string array variable size range: "
                                             "IP = %08X"
                                           : "New string length is out of wide string variable size range: IP = %08X")
                                  : (array ? "New string length is out of string array variable size range: IP = %08X"
                                           : "New string length is out of string variable size range: IP = %08X");
    if (!ctx.DataHas(at, 4)) {
        if (wide) return Fail(ctx, outOfRange, ctx.ip);
        return Fail(ctx, "String variable location is beyond end of data space: IP = %08X", ctx.ip);
    }
    // The capacity may be read only now, after the check that the four header bytes exist.
    const uint16_t capacity = ctx.Data16(uint64_t(at));
    // A wide capacity counts characters, so a capacity of 10 needs 4 + 20 = 24 bytes. The byte
    // form has no such test here; ByteStringVariable checks the extent of the text whenever it
    // reads or stores one.
    if (wide && !ctx.DataHas(at, 4 + 2 * uint64_t(capacity))) return Fail(ctx, outOfRange, ctx.ip);
    // A length equal to the capacity is allowed. The test also guarantees that n fits in 16 bits,
    // so the cast in the store below loses nothing.
    if (n < 0 || n > capacity) return Fail(ctx, outOfRange, ctx.ip);
    ctx.PutData16(uint64_t(at) + 2, uint16_t(n));
}

// Strings ------------------------------------------------------------------------------

// A loop that doubles a string would otherwise exhaust memory within a few dozen
// passes; no variable could hold the result anyway.
bool HSCRIPT_PROCESSOR::ConcatenationFits(HEXECUTION_CONTEXT& ctx, uint64_t first, uint64_t second)
{
    // The parameters are 64 bits wide, so the sum of two string lengths cannot wrap to a small
    // number and pass. Fail is called here, so a caller that gets false just returns.
    if (first + second <= kMaximumStringLength) return true;
    Fail(ctx, "String too long for concatenation (%u characters at most): IP = %08X", kMaximumStringLength, ctx.ip);
    return false;
}

// Joins two texts of the same kind into that kind's register. The size is checked before the copy,
// so a pair that is too long fails before this method changes the register.
void HSCRIPT_PROCESSOR::Concatenate(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "two operand string operation", {OPK_SUBOP})) return;
    if (ops.subOp == CAT_STR) {
        if (!DecodeOperands(ctx, ops, "concatenate strings", {OPK_GET_STRING, OPK_GET_STRING})) return;
        if (!ConcatenationFits(ctx, ops.String(0).Length, ops.String(1).Length)) return;
        // Copy replaces the register before Append reads the second text, so the second operand
        // must not be the register itself; otherwise the first text would be joined to itself. The
        // wide branch depends on the same rule.
        ctx.string.Copy(&ops.String(0));
        ctx.string.Append(&ops.String(1));
    } else if (ops.subOp == CAT_WIDE) {
        if (!DecodeOperands(ctx, ops, "concatenate wide strings", {OPK_GET_WIDE, OPK_GET_WIDE})) return;
        if (!ConcatenationFits(ctx, ops.Wide(0).Length, ops.Wide(1).Length)) return;
        ctx.wide.Copy(&ops.Wide(0));
        ctx.wide.Append(&ops.Wide(1));
    } else {
        Fail(ctx, "Unrecognized two operand string operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// Changes case in place: the decoded operand stands in ctx.string or ctx.wide, and the same
// register is the result. The sub-instruction picks both the register and the direction.
void HSCRIPT_PROCESSOR::ChangeCase(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "one operand string operation", {OPK_SUBOP})) return;
    switch (ops.subOp) {
    case CASE_UPPER_STR:
    case CASE_LOWER_STR: {
        const bool upper = ops.subOp == CASE_UPPER_STR;
        if (!DecodeOperands(ctx, ops, upper ? "string to upper case" : "string to lower case", {OPK_STRING_REGISTER}))
            return;
        upper ? ctx.string.UpperCase() : ctx.string.LowerCase();
        return;
    }
    case CASE_UPPER_WIDE:
    case CASE_LOWER_WIDE: {
        const bool upper = ops.subOp == CASE_UPPER_WIDE;
        if (!DecodeOperands(ctx, ops, upper ? "wide string to upper case" : "wide string to lower case",
                            {OPK_WIDE_REGISTER}))
            return;
        upper ? ctx.wide.UpperCase() : ctx.wide.LowerCase();
        return;
    }
    default: Fail(ctx, "Unrecognized one operand string operation sub-instruction: IP = %08X", ctx.ip);
    }
}

// Searches a wide text for another from a given position, forwards or backwards. The result
// appears three times: ctx.boolean tells whether there was a match, and number register 0 and
// ctx.number give its position, or -1.
void HSCRIPT_PROCESSOR::Find(HEXECUTION_CONTEXT& ctx)
{
    enum : uint8_t { WILDCARD = 1, CASE_SENSITIVE = 2, DEFAULT_CASE = 4, FORWARD = 8 };
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "find string", {OPK_SUBOP, OPK_GET_WIDE, OPK_GET_WIDE, OPK_GET_NUMBER})) return;
    const uint8_t flags = ops.subOp;
    // DEFAULT_CASE outranks CASE_SENSITIVE. Flags of 10 (2 + 8) search forwards with case
    // respected, while flags of 14 search forwards with the setting that CompareDefault left in
    // ctx.caseSensitive.
    const bool caseSensitive = (flags & DEFAULT_CASE) ? ctx.caseSensitive : (flags & CASE_SENSITIVE) != 0;
    const HWSTRING& needle = ops.Wide(0);
    const HWSTRING& text = ops.Wide(1);
    const int32_t position = ops.numbers[0];
    bool found = false;
    unsigned at = 0;
    // A negative position is not an error; it skips the search and reports a miss.
    if (position >= 0) {
        const uint32_t from = uint32_t(position);
        if (flags & FORWARD) {
            // A position equal to the length is accepted and leaves an empty rest to search; the
            // test also keeps the subtraction from wrapping below zero.
            if (from <= text.Length) {
                const unsigned rest = text.Length - from;
                found = (flags & WILDCARD) ? needle.WildcardFindInText(text.Buffer + from, rest, caseSensitive, 1, &at)
                                           : needle.FindInText(text.Buffer + from, rest, caseSensitive, 1, &at);
                // The search began at from, so its offset is relative to that point: from 3 with a
                // hit at offset 2 is position 5. On a miss the sum is not used, because found
                // selects -1 below.
                at += from;
            }
        } else {
            // Searching backwards, the position is the last character included: position 4 in a
            // text of 10 searches the first 5 characters. A position at or past the end takes the
            // whole text.
            const unsigned within = from < text.Length ? from + 1 : text.Length;
            found = (flags & WILDCARD) ? needle.WildcardFindInText(text.Buffer, within, caseSensitive, -1, &at)
                                       : needle.FindInText(text.Buffer, within, caseSensitive, -1, &at);
        }
    }
    ctx.boolean = found;
    // Register 0 is set before the OPK_SET_NUMBER operand is decoded, and ctx.number is read back
    // from it afterwards.
    m_numberRegisters[0] = found ? int32_t(at) : -1;
    if (!DecodeOperands(ctx, ops, "find string", {OPK_SET_NUMBER})) return;
    ctx.number = m_numberRegisters[0];
}

// Compares two texts in one of twelve forms. The plain forms carry a relation code before the
// texts; the wildcard forms have none, because their answer is just match or no match.
void HSCRIPT_PROCESSOR::StringCompare(HEXECUTION_CONTEXT& ctx)
{
    static const char* const kNames[12] = {
        "case sensitive string compare operation",
        "case insensitive string compare operation",
        "default case sensitivity string compare operation",
        "case sensitive string wildcard compare operation",
        "case insensitive string wildcard compare operation",
        "default case sensitivity string wildcard compare operation",
        "case sensitive wide string compare operation",
        "case insensitive wide string compare operation",
        "default case sensitivity wide string compare operation",
        "case sensitive wide string wildcard compare operation",
        "case insensitive string wildcard compare operation",
        "default case sensitivity wide string wildcard compare operation",
    };
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "string comparison operation", {OPK_SUBOP})) return;
    const uint8_t sub = ops.subOp;
    // The limit must be tested before kNames is indexed, since the table has one name for each
    // valid code and nothing beyond.
    if (sub > SC_WILD_WIDE_DEFAULT)
        return Fail(ctx, "Unrecognized string comparison operation sub-instruction: IP = %08X", ctx.ip);
    const char* name = kNames[sub];
    const bool wideForm = sub >= SC_WIDE_SENSITIVE;
    // The remainders rely on the codes running in the order of kNames: byte strings before wide
    // ones, plain before wildcard in each half, and the three case modes in each group. Code 9
    // gives 9 % 6 = 3, a wildcard form, and 9 % 3 = 0, case sensitive. A new code in the middle
    // would break this arithmetic.
    const bool wildcard = (sub % 6) >= 3;
    const unsigned mode = sub % 3;  // 0 sensitive, 1 insensitive, 2 default
    const bool caseSensitive = mode == 0 ? true : mode == 1 ? false : ctx.caseSensitive;
    if (wildcard) {
        if (wideForm) {
            if (!DecodeOperands(ctx, ops, name, {OPK_GET_WIDE, OPK_GET_WIDE})) return;
            ctx.boolean = ops.Wide(0).WildcardCompareWhole(&ops.Wide(1), caseSensitive);
        } else {
            if (!DecodeOperands(ctx, ops, name, {OPK_GET_STRING, OPK_GET_STRING})) return;
            ctx.boolean = ops.String(0).WildcardCompareWhole(&ops.String(1), caseSensitive);
        }
        return;
    }
    // This decoding puts the relation into ops.subOp over the first sub-instruction, which is why
    // sub was taken out before.
    if (!DecodeOperands(ctx, ops, name, {OPK_SUBOP})) return;
    const uint8_t relation = ops.subOp;
    if (relation > CMP_NE)
        return Fail(ctx,
                    wideForm ? "Unrecognized case sensitive wide string comparison operation "
                               "sub-instruction: IP = %08X"
                             : "Unrecognized case sensitive string comparison operation "
                               "sub-instruction: IP = %08X",
                    ctx.ip);
    if (wideForm) {
        if (!DecodeOperands(ctx, ops, name, {OPK_GET_WIDE, OPK_GET_WIDE})) return;
        ctx.boolean = Relation(relation, Order(ops.Wide(0), ops.Wide(1), caseSensitive));
    } else {
        if (!DecodeOperands(ctx, ops, name, {OPK_GET_STRING, OPK_GET_STRING})) return;
        ctx.boolean = Relation(relation, Order(ops.String(0), ops.String(1), caseSensitive));
    }
}

// Sets the default that Find uses under DEFAULT_CASE and StringCompare in its default modes. It is
// kept in ctx, so comparisons already made are not affected, and later ones follow it until it is
// set again.
void HSCRIPT_PROCESSOR::CompareDefault(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "comparison defaults", {OPK_SUBOP})) return;
    if (ops.subOp > CDEF_INSENSITIVE)
        return Fail(ctx, "Unrecognized comparison default sub-instruction: IP = %08X", ctx.ip);
    ctx.caseSensitive = ops.subOp == CDEF_SENSITIVE;
}

// Variables --------------------------------------------------------------------------

void HSCRIPT_PROCESSOR::BoolOrNumberVariable(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    // Reduces the eight opcodes to three flags, so that decoding, address check and transfer are
    // written once. An opcode without its own case is taken as a read from a number array.
    struct Shape {
        const char* name;
        bool array, store, number;
    };
    Shape s{};
    switch (opcode) {
    case OP_SET_BOOL: s = {"set bool", false, true, false}; break;
    case OP_SET_BOOL_ARRAY: s = {"set bool array ", true, true, false}; break;
    case OP_SET_INT: s = {"set number", false, true, true}; break;
    case OP_SET_INT_ARRAY: s = {"set number array", true, true, true}; break;
    case OP_GET_BOOL: s = {"get bool", false, false, false}; break;
    case OP_GET_BOOL_ARRAY: s = {"get bool array", true, false, false}; break;
    case OP_GET_INT: s = {"get number", false, false, true}; break;
    default: s = {"get number array", true, false, true}; break;
    }
    HOPERANDS ops;
    const OperandKind value = s.number ? OPK_GET_NUMBER : OPK_GET_BOOL;
    bool decoded;
    if (s.store)
        decoded = s.array ? DecodeOperands(ctx, ops, s.name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, value})
                          : DecodeOperands(ctx, ops, s.name, {OPK_DATA_ADDRESS, value});
    else
        decoded = s.array ? DecodeOperands(ctx, ops, s.name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER})
                          : DecodeOperands(ctx, ops, s.name, {OPK_DATA_ADDRESS});
    if (!decoded) return;
    // Suppression takes effect after decoding, so the operands have been consumed and the next
    // instruction is still found. The address is not checked in that case, and the data space
    // stays as it was.
    if (s.store && m_suppressStores) return;
    // The array operand is a byte offset, not scaled by the element size: the third number of an
    // array lies at offset 8, the third truth value at offset 2.
    const int64_t at = int64_t(ops.data[0]) + (s.array ? ops.numbers[0] : 0);
    const unsigned size = s.number ? 4 : 1;
    if (!ctx.DataHas(at, size))
        return Fail(ctx,
                    "Data variable location is beyond end of data space: instruction %s:  "
                    "IP = %08X  Address = %08X",
                    s.name, ctx.ip, uint32_t(at));
    uint8_t* p = &ctx.data[uint64_t(at)];
    if (s.store) {
        if (s.number) {
            // An array store has its offset in numbers[0], so the value is numbers[1]. A truth
            // value is in bools[0] in either form, because the offset is not a bool.
            const uint32_t v = uint32_t(ops.numbers[s.array ? 1 : 0]);
            // Numbers are stored low byte first, whatever the host's byte order or the address's
            // alignment: 0x12345678 becomes 78 56 34 12. The read below puts the bytes together in
            // the same order, and the two must stay in step.
            for (int i = 0; i < 4; ++i)
                p[i] = uint8_t(v >> (8 * i));
        } else {
            p[0] = ops.bools[0] ? 1 : 0;
        }
    } else if (s.number) {
        ctx.number = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    } else {
        // Stores write 0 or 1, but a read takes any nonzero byte as true.
        ctx.boolean = p[0] != 0;
    }
}

namespace {

// The two overloads let the template below clear a text of either kind, since their empty literals
// differ in character type.
void Empty(HSTRING& s) { s.Copy(""); }
void Empty(HWSTRING& s) { s.Copy(u""); }

// Reads a range of a text into out; true when the result is not empty.
template <typename S>
bool ReadRange(const S& text, int32_t start, int32_t end, S& out)
{
    // A range that ResolveRange refuses leaves out empty instead of failing the program, so a
    // caller sees false just as for a range that selects nothing. text and out should be different
    // strings, because out is overwritten.
    uint32_t from = 0, to = 0;
    if (!ResolveRange(start, end, text.Length, &from, &to)) {
        Empty(out);
        return false;
    }
    out.CopyRange(&text, from, to);
    return out.Length != 0;
}

}  // namespace

void HSCRIPT_PROCESSOR::ByteStringVariable(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    // Three flags describe the eight opcodes: whether an offset is added, whether data is written,
    // and whether a part of the text is meant. A new opcode must be entered in each flag it needs
    // as well as in the name switch.
    const bool array = opcode == OP_SET_STR_ARRAY || opcode == OP_GET_STR_ARRAY || opcode == OP_STR_ARRAY_RANGE ||
                       opcode == OP_SET_STR_ARRAY_RANGE;
    const bool store = opcode == OP_SET_STR || opcode == OP_SET_STR_ARRAY || opcode == OP_SET_STR_RANGE ||
                       opcode == OP_SET_STR_ARRAY_RANGE;
    const bool range = opcode == OP_STR_RANGE || opcode == OP_STR_ARRAY_RANGE || opcode == OP_SET_STR_RANGE ||
                       opcode == OP_SET_STR_ARRAY_RANGE;
    const char* name = "";
    switch (opcode) {
    case OP_SET_STR: name = "set string"; break;
    case OP_SET_STR_ARRAY: name = "set string array"; break;
    case OP_GET_STR: name = "get string"; break;
    case OP_GET_STR_ARRAY: name = "get string array"; break;
    case OP_STR_RANGE: name = "data in range"; break;
    case OP_STR_ARRAY_RANGE: name = "array data in range"; break;
    case OP_SET_STR_RANGE: name = "set data in range"; break;
    default: name = "set array data in range"; break;
    }
    HOPERANDS ops;
    bool decoded = false;
    // The operands come in a fixed order: address, array offset, range, text. A plain store takes
    // its text from ctx.string, a range store from ops.String(0).
    if (array) {
        if (range && store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_GET_RANGE, OPK_GET_STRING});
        else if (range)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_GET_RANGE});
        else if (store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_STRING_REGISTER});
        else
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER});
    } else {
        if (range && store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_RANGE, OPK_GET_STRING});
        else if (range)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_RANGE});
        else if (store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_STRING_REGISTER});
        else
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS});
    }
    if (!decoded) return;
    if (store && m_suppressStores) return;
    const int64_t at = int64_t(ops.data[0]) + (array ? ops.numbers[0] : 0);
    if (!ctx.DataHas(at, 4))
        return Fail(ctx,
                    array && range && !store ? "String array variable location is beyond end of data space: IP = %08X"
                                             : "String variable location is beyond end of data space: IP = %08X",
                    ctx.ip);
    // The header holds the capacity and then the current length, 16 bits each, with the text from
    // offset 4. The four bytes were checked above, but neither number is trusted yet: the lambdas
    // check the text's extent before they touch it.
    const uint64_t header = uint64_t(at);
    const uint16_t capacity = ctx.Data16(header);
    const uint16_t length = ctx.Data16(header + 2);

    // Copies out the variable's current text. A length of 12 needs 16 bytes from the start of the
    // variable. On failure it has already called Fail, so its callers just return.
    auto readText = [&](HSTRING& out) {
        if (!ctx.DataHas(at, 4 + uint64_t(length))) {
            Fail(ctx,
                 array && range && !store ? "String array variable (%d bytes) extends past end of data space: IP = %08X"
                                          : "String variable (%d bytes) extends past end of data space: IP = %08X",
                 int(length), ctx.ip);
            return false;
        }
        out.Copy(&ctx.data[header + 4], length);
        return true;
    };
    // A text that is too long is cut with a warning, not refused: 11 bytes into a capacity of 8
    // store the first 8 and set the length to 8. reported is the length the warning names, which
    // for a range store is that of the replacement, not of the merged text.
    auto storeText = [&](const HSTRING& value, unsigned reported) {
        unsigned n = value.Length;
        if (n > capacity) {
            Warn(ctx,
                 "String variable (%d max bytes) too small for assignment (%d bytes): "
                 "IP = %08X",
                 int(capacity), int(reported), ctx.ip);
            n = capacity;
        }
        if (!ctx.DataHas(at, 4 + uint64_t(n)))
            return Fail(ctx, "String variable (%d bytes) extends past end of data space: IP = %08X", int(n), ctx.ip);
        // An empty text skips the copy, so its Buffer is not used, and the store just sets the
        // length to 0.
        if (n) std::memcpy(&ctx.data[header + 4], value.Buffer, n);
        ctx.PutData16(header + 2, uint16_t(n));
    };

    // Reading a whole variable sets ctx.string alone; reading a range also sets ctx.boolean, which
    // tells whether the range gave any text.
    if (!store) {
        if (!range) {
            readText(ctx.string);
            return;
        }
        HSTRING text(length + 2u, true);
        if (!readText(text)) return;
        ctx.boolean = ReadRange(text, ops.ranges[0][0], ops.ranges[0][1], ctx.string);
        return;
    }
    if (!range) return storeText(ctx.string, ctx.string.Length);
    // A range store reads the whole text, changes the range in this copy and writes the result
    // back. If the merged text outgrows the capacity, storeText cuts it at the end.
    HSTRING text(length + 2u, true);
    if (!readText(text)) return;
    const HSTRING& value = ops.String(0);
    // Positions past what any capacity can hold are as invalid as a reversed one.
    const uint32_t from = uint32_t(ops.ranges[0][0]), to = uint32_t(ops.ranges[0][1]);
    // The larger position is tested, so one bad end is enough to refuse the range. A negative
    // position fails as well: -1 becomes 4294967295 as unsigned. The size test comes first, so
    // OverwriteRange never sees such a position.
    if ((from > to ? from : to) > 0xFFFF || !text.OverwriteRange(from, to, &value))
        return Fail(ctx, "Range in SetRange is invalid : IP = %08X", ctx.ip);
    storeText(text, value.Length);
}

// The wide counterpart of ByteStringVariable, chosen by a sub-instruction instead of the opcode.
// Capacity and length count characters here, so the extent of the text in bytes is twice the
// number.
void HSCRIPT_PROCESSOR::WideVariable(HEXECUTION_CONTEXT& ctx)
{
    static const char* const kNames[9] = {
        "set wide string",       "set wide string array", "get wide string",
        "get wide string array", "data in range",         "set array data in range",
        "array data in range",   "set data in range",     "wide string register",
    };
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "wide string variable operation", {OPK_SUBOP})) return;
    const uint8_t sub = ops.subOp;
    if (sub > WV_REGISTER)
        return Fail(ctx, "Unrecognized wide string variable operation sub-instruction: IP = %08X", ctx.ip);
    const char* name = kNames[sub];
    // The register form has to leave before the flags are worked out: its code is the highest, so
    // the test sub >= WV_RANGE would take it for a range. A register number beyond the last gives
    // an empty text, not a failure.
    if (sub == WV_REGISTER) {
        if (!RequireBytes(ctx, 1)) return;
        const uint8_t n = ctx.code[ctx.ip++];
        if (n < KORVO_REGISTER_COUNT)
            ctx.wide.Copy(m_wideRegisters[n].get());
        else
            ctx.wide.Copy(u"");
        return;
    }
    const bool array = sub == WV_SET_ARRAY || sub == WV_GET_ARRAY || sub == WV_SET_ARRAY_RANGE || sub == WV_ARRAY_RANGE;
    const bool store = sub == WV_SET || sub == WV_SET_ARRAY || sub == WV_SET_ARRAY_RANGE || sub == WV_SET_RANGE;
    const bool range = sub >= WV_RANGE;
    bool decoded = false;
    if (array) {
        if (range && store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_GET_RANGE, OPK_GET_WIDE});
        else if (range)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_GET_RANGE});
        else if (store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER, OPK_WIDE_REGISTER});
        else
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_NUMBER});
    } else {
        if (range && store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_RANGE, OPK_GET_WIDE});
        else if (range)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_GET_RANGE});
        else if (store)
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS, OPK_WIDE_REGISTER});
        else
            decoded = DecodeOperands(ctx, ops, name, {OPK_DATA_ADDRESS});
    }
    if (!decoded) return;
    if (store && m_suppressStores) return;
    const int64_t at = int64_t(ops.data[0]) + (array ? ops.numbers[0] : 0);
    const bool arrayRead = array && range && !store;
    if (!ctx.DataHas(at, 4)) {
        // The header itself is out of reach here, so there is no capacity to report and the
        // message gets 0.
        if (store) return Fail(ctx, "Wide string variable (%d max bytes) is outside data space: IP = %08X", 0, ctx.ip);
        return Fail(ctx,
                    arrayRead ? "Wide string array variable location is beyond end of data space: "
                                "IP = %08X"
                              : "Wide string variable location is beyond end of data space: IP = %08X",
                    ctx.ip);
    }
    const uint64_t header = uint64_t(at);
    const uint16_t capacity = ctx.Data16(header);
    const uint16_t length = ctx.Data16(header + 2);
    // A store demands room for the whole capacity, not just for the text at hand: a capacity of 20
    // needs 44 bytes. Since storeText never writes more than the capacity, it needs no check of
    // its own. The byte version instead checks the bytes it is about to write.
    if (store && !ctx.DataHas(at, 4 + 2 * uint64_t(capacity)))
        return Fail(ctx, "Wide string variable (%d max bytes) is outside data space: IP = %08X", int(capacity), ctx.ip);

    auto readText = [&](HWSTRING& out) {
        if (!ctx.DataHas(at, 4 + 2 * uint64_t(length))) {
            Fail(ctx,
                 arrayRead ? "Wide string array variable (%d bytes) extends past end of data "
                             "space: IP = %08X"
                           : "Wide string variable (%d bytes) extends past end of data space: "
                             "IP = %08X",
                 int(length), ctx.ip);
            return false;
        }
        out.CopyFromBytes(&ctx.data[header + 4], 2u * length);
        return true;
    };
    auto storeText = [&](const HWSTRING& value, unsigned reported) {
        unsigned n = value.Length;
        if (n > capacity) {
            Warn(ctx,
                 "Wide string variable (%d max bytes) too small for assignment (%d bytes): "
                 "IP = %08X",
                 int(capacity), int(reported), ctx.ip);
            n = capacity;
        }
        // Characters are written low byte first, independent of the host's byte order: 0x20AC is
        // stored as AC 20.
        uint8_t* p = &ctx.data[header + 4];
        for (unsigned i = 0; i < n; ++i) {
            p[2 * i] = uint8_t(value.Buffer[i]);
            p[2 * i + 1] = uint8_t(value.Buffer[i] >> 8);
        }
        ctx.PutData16(header + 2, uint16_t(n));
    };

    if (!store) {
        if (!range) {
            readText(ctx.wide);
            return;
        }
        HWSTRING text(length + 2u, true);
        if (!readText(text)) return;
        ctx.boolean = ReadRange(text, ops.ranges[0][0], ops.ranges[0][1], ctx.wide);
        return;
    }
    if (!range) return storeText(ctx.wide, ctx.wide.Length);
    // As with byte strings, the range is changed in a copy of the text, which is then stored
    // whole.
    HWSTRING text(length + 2u, true);
    if (!readText(text)) return;
    const HWSTRING& value = ops.Wide(0);
    const uint32_t from = uint32_t(ops.ranges[0][0]), to = uint32_t(ops.ranges[0][1]);
    if ((from > to ? from : to) > 0xFFFF || !text.OverwriteRange(from, to, &value))
        return Fail(ctx, "Range in SetRange is invalid : IP = %08X", ctx.ip);
    storeText(text, value.Length);
}

// Reads a range of the edit buffer, the host text or the source identifier into ctx.wide, and
// reports in ctx.boolean whether any text came out.
void HSCRIPT_PROCESSOR::TextRange(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    HOPERANDS ops;
    const char* name = opcode == OP_EDIT_RANGE   ? "data in edit buffer range"
                       : opcode == OP_HOST_RANGE ? "data in host range"
                                                 : "data in data source ID range";
    if (opcode == OP_HOST_RANGE) {
        // The extra element is for the terminator written at Length. GetHostW must therefore
        // return a count from 0 to KORVO_RESULT_ROOM. The text is fetched before the range is
        // decoded and has to stay in ctx.wide until it is copied below.
        ctx.wide.Reallocate(KORVO_RESULT_ROOM + 1, false);
        ctx.wide.Length = unsigned(GetHostW(ctx.wide.Buffer));
        ctx.wide.Buffer[ctx.wide.Length] = 0;
    }
    if (!DecodeOperands(ctx, ops, name, {OPK_GET_RANGE})) return;
    const int32_t start = ops.ranges[0][0], end = ops.ranges[0][1];
    if (opcode == OP_HOST_RANGE) {
        // ReadRange writes into ctx.wide, where the host text stands, so a copy serves as the
        // source. The edit buffer and the source identifier are strings of their own and need
        // none.
        HWSTRING host(&ctx.wide, true, false);
        ctx.boolean = ReadRange(host, start, end, ctx.wide);
    } else {
        ctx.boolean = ReadRange(opcode == OP_EDIT_RANGE ? ctx.editBuffer : ctx.sourceId, start, end, ctx.wide);
    }
}

// Edit buffer, host, source identifier, registers ----------------------------------------

void HSCRIPT_PROCESSOR::EditBufferAndRegisters(HEXECUTION_CONTEXT& ctx, uint8_t opcode)
{
    HOPERANDS ops;
    switch (opcode) {
    case OP_SET_CURSOR:
        // The operand is decoded before suppression is tested, here and in the other setters, so
        // it is consumed either way. When suppressed, this case leaves the cursor, ctx.number and
        // ctx.boolean alone.
        if (!DecodeOperands(ctx, ops, "set cursor", {OPK_GET_NUMBER}) || m_suppressStores) return;
        ctx.cursor = ops.numbers[0];
        ctx.number = ctx.cursor;
        // A position outside the edit buffer is stored all the same; ctx.boolean is how the
        // program learns of it.
        ctx.boolean = ctx.CursorInside();
        return;
    case OP_GET_CURSOR: ctx.number = ctx.cursor; return;
    case OP_SET_EDIT_BUFFER:
        if (!DecodeOperands(ctx, ops, "set edit buffer string", {OPK_WIDE_REGISTER}) || m_suppressStores) return;
        ctx.editBuffer.Copy(&ctx.wide);
        return;
    case OP_GET_EDIT_BUFFER: ctx.wide.Copy(&ctx.editBuffer); return;
    case OP_RANGE:
        if (!DecodeOperands(ctx, ops, "set range", {OPK_GET_NUMBER, OPK_GET_NUMBER})) return;
        // The two positions are kept as given, without a check of order or sign, and the result is
        // true for any pair.
        ctx.rangeStart = ops.numbers[0];
        ctx.rangeEnd = ops.numbers[1];
        ctx.boolean = true;
        return;
    case OP_SET_HOST:
        if (!DecodeOperands(ctx, ops, "set host", {OPK_WIDE_REGISTER}) || m_suppressStores) return;
        m_sendSourceId.Copy(u"9]Z9");
        // The record points into ctx.wide and m_sendSourceId without owning either text, so its
        // text pointer is good only until ctx.wide changes. The result of SendToHost is ignored
        // here, so a refusal does not reach the program.
        m_sendRecord = HSEND_RECORD{ctx.wide.Buffer,           int32_t(ctx.wide.Length), m_sendSourceId.Buffer, 0, 0,
                                    ctx.editBufferControlFlags};
        SendToHost(&m_sendRecord);
        return;
    case OP_GET_HOST:
        ctx.wide.Reallocate(KORVO_RESULT_ROOM + 1, false);
        ctx.wide.Length = unsigned(GetHostW(ctx.wide.Buffer));
        ctx.wide.Buffer[ctx.wide.Length] = 0;
        return;
    case OP_BOOL_REGISTER:
    case OP_INT_REGISTER:
    case OP_STR_REGISTER: {
        if (!RequireBytes(ctx, 1)) return;
        const uint8_t n = ctx.code[ctx.ip++];
        // A register number out of range is not an error; it reads as false, 0 or an empty text.
        // String registers hold wide text, so this opcode converts to bytes, while WideVariable
        // reads the same registers unconverted.
        const bool valid = n < KORVO_REGISTER_COUNT;
        if (opcode == OP_BOOL_REGISTER)
            ctx.boolean = valid && m_boolRegisters[n];
        else if (opcode == OP_INT_REGISTER)
            ctx.number = valid ? m_numberRegisters[n] : 0;
        else if (valid)
            m_wideRegisters[n]->CopyToHSTRING(&ctx.string);
        else
            ctx.string.Copy("");
        return;
    }
    case OP_SET_SOURCE_ID:
        if (!DecodeOperands(ctx, ops, "set data source ID string", {OPK_WIDE_REGISTER}) || m_suppressStores) return;
        ctx.sourceId.Copy(&ctx.wide);
        return;
    default:  // OP_GET_SOURCE_ID
        ctx.wide.Copy(&ctx.sourceId);
        return;
    }
}

// Prefix and suffix --------------------------------------------------------------------

void HSCRIPT_PROCESSOR::DefaultAffix(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "prefix / suffix default operation", {OPK_SUBOP})) return;
    const uint8_t sub = ops.subOp;
    if (sub > DEF_SUFFIX_IF_NO_DATA)
        return Fail(ctx,
                    "Unrecognized prefix / suffix default operation sub-instruction: "
                    "IP = %08X",
                    ctx.ip);
    static const char* const kNames[6] = {
        "define default prefix always", "define default prefix if data", "define default prefix if no data",
        "define default suffix always", "define default suffix if data", "define default suffix if no data",
    };
    if (!DecodeOperands(ctx, ops, kNames[sub], {OPK_WIDE_REGISTER})) return;
    // The codes run from 0 to 5, the three for the prefix first, and the remainder gives the
    // condition. Code 4 selects the suffix, and 4 % 3 = 1 makes it apply with data only. Both
    // flags are assigned each time, so nothing of an earlier definition remains.
    HAFFIX& affix = sub < DEF_SUFFIX_ALWAYS ? ctx.defaultPrefix : ctx.defaultSuffix;
    const unsigned condition = sub % 3;  // 0 always, 1 if data, 2 if no data
    affix.text.Copy(&ctx.wide);
    affix.whenData = condition != 2;
    affix.whenNoData = condition != 1;
}

// Sets the prefix or suffix in ctx, either from the default that DefaultAffix defined or from a
// text given in the instruction. The defaults themselves are not changed.
void HSCRIPT_PROCESSOR::Affix(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "prefix / suffix operation", {OPK_SUBOP})) return;
    const uint8_t sub = ops.subOp;
    // The two default forms take no text operand, so they must return before the wide operand is
    // decoded. That is also why the first two entries of kNames are empty.
    if (sub == AFX_DEFAULT_PREFIX) return ctx.prefix.CopyFrom(ctx.defaultPrefix);
    if (sub == AFX_DEFAULT_SUFFIX) return ctx.suffix.CopyFrom(ctx.defaultSuffix);
    if (sub > AFX_SUFFIX_IF_NO_DATA)
        return Fail(ctx, "Unrecognized prefix / suffix operation sub-instruction: IP = %08X", ctx.ip);
    static const char* const kNames[8] = {
        "",
        "",
        "immediate prefix always",
        "immediate prefix if data",
        "immediate prefix if no data",
        "immediate suffix always",
        "immediate suffix if data",
        "immediate suffix if no data",
    };
    if (!DecodeOperands(ctx, ops, kNames[sub], {OPK_WIDE_REGISTER})) return;
    HAFFIX& affix = sub < AFX_SUFFIX_ALWAYS ? ctx.prefix : ctx.suffix;
    // Codes 0 and 1 are the default forms, so 2 is subtracted before the remainder is taken: code
    // 6 gives (6 - 2) % 3 = 1, a suffix that applies with data only.
    const unsigned condition = (sub - 2) % 3;
    affix.text.Copy(&ctx.wide);
    affix.whenData = condition != 2;
    affix.whenNoData = condition != 1;
}
