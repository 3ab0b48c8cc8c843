// The run model: building a run's context from an image, the block loop, the
// one instruction method with its dispatch, the operand decoder and errors.
#include "scriptc/HScriptProgram.h"
#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HScriptProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Checks an image and copies its code and initial data into a fresh context, then steps through
// the code until it ends or an instruction reports that the run is over. Control goes from Run to
// RunBlock to ExecuteInstruction, and for instructions run from bytes on through ExecuteFromBytes
// and Dispatch to a handler, which calls DecodeOperands to run its operands the same way one level
// deeper. Values travel back in the context's registers and failures in its error flag, since
// handlers return nothing. The instruction position in the context is shared by all these levels,
// so each must leave it just past what it has consumed.
void HEXECUTION_CONTEXT::FreeData::operator()(uint8_t* p) const { std::free(p); }

// The register accessors dereference these pointers without a test, so every one of the sixteen
// strings and sixteen wide strings has to exist before a script or a derived class can reach them.
HSCRIPT_PROCESSOR::HSCRIPT_PROCESSOR()
{
    for (auto& r : m_stringRegisters)
        r = std::make_unique<HSTRING>(20, true);
    for (auto& r : m_wideRegisters)
        r = std::make_unique<HWSTRING>(20, true);
}

HSCRIPT_PROCESSOR::~HSCRIPT_PROCESSOR() = default;

namespace {

// Builds the context of a run; false when the image cannot run (a bad image
// reads as an empty program, which runs nothing).
bool BuildContext(HEXECUTION_CONTEXT& ctx, const uint8_t* image, unsigned length)
{
    if (!image || length == 0) return false;
    const HSCRIPT_PROGRAM program(image, length);
    const HSTRING& code = program.Code();
    if (code.Length == 0) return false;
    ctx.codeSize = code.Length;
    // The code is copied because program is local to this function, while the context lives for
    // the whole run.
    ctx.code.assign(code.Buffer, code.Buffer + code.Length);
    // Five zero bytes follow the code, but codeSize does not count them: 10 bytes of code give a
    // 15-byte vector and a codeSize of 10. A four-byte read that starts at codeSize still stays
    // inside the vector.
    ctx.code.resize(size_t(code.Length) + 5, 0);
    // The start is not checked here; a location at or beyond codeSize makes the loop in RunBlock
    // end before its first instruction.
    ctx.ip = program.MainLocation();
    ctx.dataSize = program.DataSize();
    // calloc: a large data space costs only the pages the script touches.
    ctx.data.reset(static_cast<uint8_t*>(std::calloc(size_t(ctx.dataSize) + 5, 1)));
    // Thanks to the five extra bytes the request is never for zero bytes, so null means that
    // memory ran out, even for a program without data.
    if (!ctx.data) return false;
    // An initializer outside the data space makes the image bad: nothing runs.
    const std::vector<uint8_t>& bytes = program.InitializerBytes();
    // All initializers are checked before the first is copied. The sum is taken in 64 bits so that
    // it cannot wrap: offset FFFFFFFF with length 2 would come to 1 in 32 bits and pass.
    for (const HINITIALIZER& init : program.Initializers()) {
        if (!ctx.DataHas(init.location, init.length) || uint64_t(init.offset) + init.length > bytes.size())
            return false;
    }
    for (const HINITIALIZER& init : program.Initializers())
        if (init.length) std::memcpy(&ctx.data[init.location], &bytes[init.offset], init.length);
    return true;
}

// The decoder's word for an operand kind in its messages.
const char* KindWord(OperandKind kind) { return g_OperandKinds[kind].word; }

}  // namespace

// Resets what an earlier run may have left in the processor, then runs the main program in a
// context of its own. The inner scope destroys that context before m_running goes back to false.
// An image that cannot be built skips the run without logging anything here.
void HSCRIPT_PROCESSOR::Run(const uint8_t* image, unsigned imageLength, const char16_t* message, unsigned messageLength,
                            const char16_t* sourceId, unsigned sourceIdLength, int32_t editBufferControlFlags)
{
    m_commandWaitCount = 0;
    m_suppressStores = false;
    m_idleCountdown = m_idleInterval;
    m_running = true;
    {
        auto ctx = std::make_unique<HEXECUTION_CONTEXT>();
        if (BuildContext(*ctx, image, imageLength)) {
            // A null text is taken as empty whatever length came with it, so the length is used
            // only with a real pointer.
            ctx->editBuffer.Copy(message ? message : u"", message ? messageLength : 0);
            ctx->sourceId.Copy(sourceId ? sourceId : u"", sourceId ? sourceIdLength : 0);
            ctx->editBufferControlFlags = editBufferControlFlags;
            m_stop = false;
            RunBlock(*ctx);
        }
    }
    m_running = false;
}

// Runs from ctx.ip to the end of the code or to the first instruction that returns false. The
// block counts and the pending jump are set aside and restored, so a nested run starts as if no
// block were open and its jumps do not wait for the caller's blocks. The exit flag is cleared on
// the way out, so an Exit ends this run and not the caller's; the error flag is left set and ends
// both. The instruction position is not restored, which is left to the caller.
void HSCRIPT_PROCESSOR::RunBlock(HEXECUTION_CONTEXT& ctx)
{
    const unsigned saved[4] = {ctx.doWhileCount, ctx.foreverCount, ctx.ifCount, ctx.whileCount};
    const bool savedGoto = ctx.gotoPending;
    ctx.doWhileCount = ctx.foreverCount = ctx.ifCount = ctx.whileCount = 0;
    ctx.gotoPending = false;
    ctx.exit = false;
    while (ctx.ip < ctx.codeSize)
        if (!ExecuteInstruction(ctx)) break;
    ctx.doWhileCount = saved[0];
    ctx.foreverCount = saved[1];
    ctx.ifCount = saved[2];
    ctx.whileCount = saved[3];
    ctx.gotoPending = savedGoto;
    ctx.exit = false;
}

// Runs the instruction at ctx.ip, which must lie inside the code; depth is its own level, 1 for
// the outermost. An operand at level 2 leaves ctx.depth at 1 when it returns, so the handler above
// it finds its own level again.
bool HSCRIPT_PROCESSOR::ExecuteFromBytes(HEXECUTION_CONTEXT& ctx, unsigned depth)
{
    // The run's counter holds the depth while a handler runs (reports at the
    // outermost level, blocks and routines read it).
    ctx.depth = depth;
    const uint32_t at = ctx.ip++;
    Dispatch(ctx, ctx.code[at], at);
    // Counting comes after the handler, so operands count before the instruction that owns them:
    // one with two literal operands takes 3 from the countdown. A failed instruction is counted
    // too.
    CountInstruction();
    // A jump is held back while any block is open. With ifCount and whileCount both 1 it stays
    // pending; the instruction that finishes with all four counts at 0 moves the position to
    // gotoTarget.
    if (ctx.gotoPending && !ctx.doWhileCount && !ctx.foreverCount && !ctx.ifCount && !ctx.whileCount) {
        ctx.gotoPending = false;
        ctx.ip = ctx.gotoTarget;
    }
    ctx.depth = depth - 1;
    return !Flagged(ctx);
}

void HSCRIPT_PROCESSOR::TooDeep(HEXECUTION_CONTEXT& ctx)
{
    Fail(ctx, "Instructions nested too deeply: IP = %08X", ctx.ip);
}

// The text is the one RequireBytes gives for a single missing byte, so the two have to be changed
// together.
void HSCRIPT_PROCESSOR::PastTheEnd(HEXECUTION_CONTEXT& ctx)
{
    Fail(ctx, "Missing %d argument(s) on last instruction: IP = %08X", 1, ctx.ip);
}

// Every opcode's handler, in one place.
void HSCRIPT_PROCESSOR::Dispatch(HEXECUTION_CONTEXT& ctx, uint8_t opcode, uint32_t at)
{
    // On entry ctx.ip is already past the opcode, at the first operand. Opcodes that share a
    // handler are passed on to it so that it can tell them apart.
    switch (opcode) {
    case OP_NOP: return;
    case OP_TIMER: return Timer(ctx);
    case OP_DISPLAY: return Display(ctx);
    case OP_DISPLAY_OUTPUT: return DisplayOutput(ctx);
    case OP_SIGNAL: return Signal(ctx);
    case OP_INPUT: return Input(ctx);
    case OP_COMM: return Communications(ctx);
    case OP_SPECIAL: return Special(ctx);
    case OP_POWER: return Power(ctx);
    case OP_OS_CONFIG: return OsConfiguration(ctx);
    case OP_OS_STATUS: return OsStatus(ctx);
    case OP_ZERO:
    case OP_EMPTY_STRING:
    case OP_EMPTY_WIDE:
    case OP_STR_LITERAL:
    case OP_STR_LITERAL_LONG:
    case OP_WIDE_LITERAL:
    case OP_WIDE_LITERAL_LONG:
    case OP_INT8:
    case OP_INT16:
    case OP_INT32: return Literal(ctx, opcode);
    case OP_NO_PREFIX: return ctx.prefix.Clear();
    case OP_NO_SUFFIX: return ctx.suffix.Clear();
    case OP_IF: return If(ctx);
    case OP_WHILE: return While(ctx);
    case OP_DO_WHILE: return DoWhile(ctx);
    case OP_EXECUTE: return Execute(ctx);
    // Only a flag is set; RunBlock clears it once its loop has ended.
    case OP_EXIT: ctx.exit = true; return;
    case OP_FOREVER: return Forever(ctx);
    case OP_TEST_ROUTINE: return TestRoutineInstruction(ctx);
    case OP_HOST_WAIT: return HostWait(ctx);
    case OP_GOTO: return GoTo(ctx);
    case OP_STR_TO_BOOL:
    case OP_STR_TO_INT:
    case OP_INT_TO_BOOL:
    case OP_INT_TO_STR:
    case OP_BOOL_TO_INT:
    case OP_BOOL_TO_STR:
    case OP_STR_LENGTH:
    case OP_CHAR_TO_INT:
    case OP_INT_TO_CHAR: return Conversion(ctx, opcode);
    case OP_JUSTIFY: return Justify(ctx);
    case OP_SET_STR_LENGTH: return SetStringLength(ctx, false, false);
    case OP_SET_STR_ARRAY_LENGTH: return SetStringLength(ctx, true, false);
    case OP_WIDE: return WideOperation(ctx);
    case OP_FIND: return Find(ctx);
    case OP_SET_BOOL:
    case OP_SET_BOOL_ARRAY:
    case OP_SET_INT:
    case OP_SET_INT_ARRAY:
    case OP_GET_BOOL:
    case OP_GET_BOOL_ARRAY:
    case OP_GET_INT:
    case OP_GET_INT_ARRAY: return BoolOrNumberVariable(ctx, opcode);
    case OP_SET_STR:
    case OP_SET_STR_ARRAY:
    case OP_GET_STR:
    case OP_GET_STR_ARRAY:
    case OP_STR_RANGE:
    case OP_STR_ARRAY_RANGE:
    case OP_SET_STR_RANGE:
    case OP_SET_STR_ARRAY_RANGE: return ByteStringVariable(ctx, opcode);
    case OP_EDIT_RANGE:
    case OP_HOST_RANGE:
    case OP_SOURCE_ID_RANGE: return TextRange(ctx, opcode);
    case OP_SET_CURSOR:
    case OP_GET_CURSOR:
    case OP_SET_EDIT_BUFFER:
    case OP_GET_EDIT_BUFFER:
    case OP_RANGE:
    case OP_SET_HOST:
    case OP_GET_HOST:
    case OP_BOOL_REGISTER:
    case OP_INT_REGISTER:
    case OP_STR_REGISTER:
    case OP_SET_SOURCE_ID:
    case OP_GET_SOURCE_ID: return EditBufferAndRegisters(ctx, opcode);
    case OP_DEFAULT_AFFIX: return DefaultAffix(ctx);
    case OP_AFFIX: return Affix(ctx);
    case OP_WIDE_VAR: return WideVariable(ctx);
    case OP_CONCAT: return Concatenate(ctx);
    case OP_CASE: return ChangeCase(ctx);
    case OP_ARITH: return Arithmetic(ctx);
    case OP_UNARY: return Unary(ctx);
    case OP_COMPARE: return NumberCompare(ctx);
    case OP_LOGIC:
    case OP_NOT:
    case OP_BOOL_CONST: return Logic(ctx, opcode);
    case OP_STR_COMPARE: return StringCompare(ctx);
    case OP_COMPARE_DEFAULT: return CompareDefault(ctx);
    case OP_TOGGLE_AUX: return ToggleAuxiliaryPort();
    case OP_REPLACE_CHARS:
    case OP_NO_REPLACE:
    case OP_CURSOR_AHEAD_TO_NON:
    case OP_CURSOR_BACK_TO_NON:
    case OP_SEND_ALL_BUT_LAST:
    case OP_CURSOR_TO_END:
    case OP_IS_NUMERIC:
    case OP_IS_NON_NUMERIC:
    case OP_FORMAT_DELAY:
    case OP_SEND_TO_END:
    case OP_SEND_N:
    case OP_SEND_TO_CHAR:
    case OP_SEND_CHAR_TIMES:
    case OP_CURSOR_AHEAD:
    case OP_CURSOR_BACK:
    case OP_CURSOR_TO_START:
    case OP_CURSOR_AHEAD_TO:
    case OP_CURSOR_BACK_TO:
    case OP_SUPPRESS_CHARS:
    case OP_NO_SUPPRESS:
    case OP_COMPARE_CHAR: return Formatting(ctx, opcode);
    // The message uses the opcode's own position because ctx.ip has moved on: an illegal opcode at
    // 00000010 is reported there, not at 00000011.
    default: Fail(ctx, "Illegal instruction encountered: IP = %08X", at); return;
    }
}

// DecodeOperands may ask twice about the same instruction with different masks, so the check must
// leave ctx.ip where it is.
bool HSCRIPT_PROCESSOR::CheckOperandType(HEXECUTION_CONTEXT& ctx, uint32_t mask)
{
    return HINSTRUCTION_TYPES::Matches(ctx.code.data(), ctx.codeSize, ctx.ip, mask);
}

// A false result has already been logged, so the caller just returns. The position does not move
// in either case.
bool HSCRIPT_PROCESSOR::RequireBytes(HEXECUTION_CONTEXT& ctx, unsigned n)
{
    if (ctx.CodeHas(ctx.ip, n)) return true;
    Fail(ctx, "Missing %d argument(s) on last instruction: IP = %08X", int(n), ctx.ip);
    return false;
}

// Takes the operands in the order of kinds. Addresses and sub-operations are read straight from
// the code; the others are run as instructions, and results are copied from the context's
// registers into ops before the next operand can overwrite them. For 3 and 4, ctx.number holds
// each in turn and ops.numbers ends as 3, 4. After false the handler must return without acting.
bool HSCRIPT_PROCESSOR::DecodeOperands(HEXECUTION_CONTEXT& ctx, HOPERANDS& ops, const char* name,
                                       std::span<const OperandKind> kinds)
{
    // These counters choose the slot in ops and wrap to stay inside it: a ninth number would land
    // in numbers[0]. They start at 0 on each call, so a second call with the same ops overwrites
    // the first call's values.
    unsigned boolsTaken = 0, numbersTaken = 0, stringsTaken = 0, widesTaken = 0, dataTaken = 0, codeTaken = 0,
             rangesTaken = 0, index = 0;
    for (const OperandKind kind : kinds) {
        const unsigned parameter = index++;
        switch (kind) {
        case OPK_DATA_ADDRESS:
        case OPK_CODE_ADDRESS: {
            const bool isData = kind == OPK_DATA_ADDRESS;
            if (!ctx.CodeHas(ctx.ip, 4)) {
                Fail(ctx,
                     "End of program encountered while looking for %s parameter: "
                     "instruction %s: IP = %08X",
                     KindWord(kind), name, ctx.ip);
                return false;
            }
            const uint32_t location = ctx.Code32(ctx.ip);
            ctx.ip += 4;
            // Only the first byte is checked against the data space. A four-byte value at dataSize
            // - 1 ends at dataSize + 2, which falls in the five spare bytes allocated after the
            // data. The position has already passed the address when this is reported.
            if (isData && location >= ctx.dataSize) {
                Fail(ctx,
                     "Data variable location is beyond end of data space: instruction %s:  "
                     "IP = %08X  Address = %08X",
                     name, ctx.ip, location);
                return false;
            }
            if (!isData && location >= ctx.codeSize) {
                Fail(ctx, "Code location is beyond end of code space: instruction %s:  IP = %08X", name, ctx.ip);
                return false;
            }
            if (isData)
                ops.data[dataTaken++ & 1] = location;
            else
                ops.code[codeTaken++ & 1] = location;
            continue;
        }
        case OPK_SUBOP:
            if (!ctx.CodeHas(ctx.ip, 1)) {
                Fail(ctx,
                     "End of program encountered while looking for %s parameter: "
                     "instruction %s: IP = %08X",
                     KindWord(kind), name, ctx.ip);
                return false;
            }
            // The value is not checked here, and there is one place for it, so a second
            // sub-operation would replace the first.
            ops.subOp = ctx.code[ctx.ip++];
            continue;
        default: break;
        }

        // An operand instruction.
        const HOPERAND_KIND_INFO& info = g_OperandKinds[kind];
        if (ctx.ip >= ctx.codeSize) {
            Fail(ctx,
                 "End of program encountered while looking for %s parameter: instruction "
                 "%s: IP = %08X",
                 info.word, name, ctx.ip);
            return false;
        }
        // direct records whether the operand has the wanted type or only the fallback one, and so
        // decides below whether its text needs converting. A fallback of 0 means that no other
        // type is accepted.
        const bool direct = CheckOperandType(ctx, info.accepts);
        if (!direct && !(info.fallback && CheckOperandType(ctx, info.fallback))) {
            Fail(ctx, "Illegal %s parameter:  parameter #%u:  instruction %s: IP = %08X", info.word, parameter, name,
                 ctx.ip);
            return false;
        }
        // A store of the other width reads the register of its own width.
        if (!direct && kind == OPK_SET_STRING) ctx.wide.CopyFromHSTRING(&ctx.string);
        if (!direct && kind == OPK_SET_WIDE) ctx.wide.CopyToHSTRING(&ctx.string);
        // A store uses its register while it runs, so its text had to be converted before this
        // call; a value that is fetched exists only afterwards and is converted below. False needs
        // no message here, as it comes from an error already logged or from the run being ended.
        if (!ExecuteInstruction(ctx)) return false;
        switch (kind) {
        case OPK_GET_BOOL: ops.bools[boolsTaken++ % 3] = ctx.boolean; break;
        case OPK_GET_NUMBER: ops.numbers[numbersTaken++ % 8] = ctx.number; break;
        case OPK_GET_STRING:
            if (direct)
                ops.String(stringsTaken++ & 1).Copy(&ctx.string);
            else
                ctx.wide.CopyToHSTRING(&ops.String(stringsTaken++ & 1));
            break;
        // The register kinds leave their text in the context instead of copying it to ops, so it
        // lasts only until a later operand writes the same register.
        case OPK_STRING_REGISTER:
            if (!direct) ctx.wide.CopyToHSTRING(&ctx.string);
            break;
        case OPK_GET_WIDE:
            if (direct)
                ops.Wide(widesTaken++ & 1).Copy(&ctx.wide);
            else
                ops.Wide(widesTaken++ & 1).CopyFromHSTRING(&ctx.string);
            break;
        case OPK_WIDE_REGISTER:
            if (!direct) ctx.wide.CopyFromHSTRING(&ctx.string);
            break;
        case OPK_GET_RANGE:
            // The slot index advances only on the second line, so that start and end go to the
            // same range.
            ops.ranges[rangesTaken & 1][0] = ctx.rangeStart;
            ops.ranges[rangesTaken++ & 1][1] = ctx.rangeEnd;
            break;
        default: break;  // stores, prefix, suffix and range returns act by running
        }
    }
    return true;
}

// m_message is shared by all reports and holds 159 characters and the terminator. The next report
// overwrites it, so a device that keeps the text has to copy it.
void HSCRIPT_PROCESSOR::Format(const char* format, va_list args)
{
    // Texts longer than the buffer are cut to fit.
    std::vsnprintf(m_message, sizeof m_message, format, args);
}

// Sets the flag that ends the run, before the device is told. It does not leave the handler, which
// must return by itself after calling it.
void HSCRIPT_PROCESSOR::Fail(HEXECUTION_CONTEXT& ctx, const char* format, ...)
{
    ctx.error = true;
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
    LogError(m_message);
}

// Logs like Fail but leaves the error flag alone, so the run goes on.
void HSCRIPT_PROCESSOR::Warn(HEXECUTION_CONTEXT&, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
    LogError(m_message);
}

// Unless always is set, a report is made only for an instruction at level 1; the same instruction
// used as another's operand runs at level 2 or deeper and stays silent, leaving its result to the
// instruction above. The call through the member pointer still reaches a derived class's override.
void HSCRIPT_PROCESSOR::Report(HEXECUTION_CONTEXT& ctx, void (HSCRIPT_PROCESSOR::*report)(const char*), bool always,
                               const char* format, ...)
{
    if (!always && ctx.depth != 1) return;
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
    (this->*report)(m_message);
}
