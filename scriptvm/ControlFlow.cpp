// Blocks, routines, GoTo and TestRoutine. Block locations are absolute u16
// code offsets; every one is checked against the code before it is used.
#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HFlatLoop.h"
#include "scriptvm/HScriptProcessor.h"
#include "framework/ScopedValue.h"

namespace {

// A block instruction's leading block locations, and the type mask of the
// condition its layout lists after them.
template <uint8_t Opcode>
constexpr unsigned kLocationBytes = 2 * HINSTRUCTION_TYPES::BlockLocations(Opcode);
template <uint8_t Opcode>
constexpr uint32_t kConditionMask = g_OperandKinds[HINSTRUCTION_TYPES::OperandAfterBlockLocations(Opcode)].accepts;

}  // namespace

// On entry ip is just behind the opcode. The layout is the false location, the end location, the
// condition, the true part and the false part. With the opcode at 10 the locations fill 11 to 14
// and the condition starts at 15. An If without a false part has both locations equal.
void HSCRIPT_PROCESSOR::If(HEXECUTION_CONTEXT& ctx)
{
    const ScopedCount nesting(ctx.ifCount);
    if (!RequireBytes(ctx, kLocationBytes<OP_IF>)) return;
    const uint32_t falseAt = ctx.Code16(ctx.ip), end = ctx.Code16(ctx.ip + 2);
    ctx.ip += kLocationBytes<OP_IF>;
    // Together the three tests give ip <= falseAt <= end <= codeSize, so the false location needs
    // no separate test against the code size.
    if (end < falseAt) return Fail(ctx, "If false offset beyond end of If: IP = %08X", ctx.ip);
    if (falseAt < ctx.ip) return Fail(ctx, "If false offset pointer too low: IP = %08X", ctx.ip);
    if (end > ctx.codeSize) return Fail(ctx, "If extends beyond end of format code: IP = %08X", ctx.ip);
    if (!RequireBytes(ctx, 1)) return;
    if (!CheckOperandType(ctx, kConditionMask<OP_IF>))
        return Fail(ctx, "Illegal If conditional instruction: IP = %08X", ctx.ip);
    // A condition that stopped the script leaves ctx.boolean without meaning, so neither part is
    // run.
    if (!ExecuteInstruction(ctx)) return;
    if (ctx.boolean) {
        while (ctx.ip < falseAt)
            if (!ExecuteInstruction(ctx)) break;
    } else {
        ctx.ip = falseAt;
        while (ctx.ip < end)
            if (!ExecuteInstruction(ctx)) break;
    }
    // Skips the false part after the true one, and also gives ip a defined place when either part
    // broke off early.
    ctx.ip = end;
}

// The layout is the end location, the condition and the body. The loop runs either as a decoded
// flat loop or instruction by instruction, and both ways finish with ip at end.
void HSCRIPT_PROCESSOR::While(HEXECUTION_CONTEXT& ctx)
{
    const ScopedCount nesting(ctx.whileCount);
    // ip has already passed the opcode, so this is the offset of the While instruction itself,
    // which the decoded loop is looked up by.
    const uint32_t position = ctx.ip - 1;
    if (!RequireBytes(ctx, kLocationBytes<OP_WHILE>)) return;
    const uint32_t end = ctx.Code16(ctx.ip);
    ctx.ip += kLocationBytes<OP_WHILE>;
    // Equality is refused as well, since at least the condition has to stand before the end.
    if (!(ctx.ip < end))
        return Fail(ctx, "Offset to next instruction beyond While is inside the While: IP = %08X", ctx.ip);
    if (end > ctx.codeSize) return Fail(ctx, "While extends beyond end of format code: IP = %08X", ctx.ip);
    const uint32_t condition = ctx.ip;
    if (!RequireBytes(ctx, 1)) return;
    if (!CheckOperandType(ctx, kConditionMask<OP_WHILE>))
        return Fail(ctx, "Illegal While conditional instruction: IP = %08X", ctx.ip);
    // Stores suppressed or a nesting that could reach the limit: left to the
    // statements' own runs, which handle both.
    if (m_decoding && !m_suppressStores) {
        // A null result means there is no flat form for this loop, and the general loop below runs
        // it.
        const HFLAT_LOOP* loop = ctx.decoded.Loop(ctx, position, condition, end);
        if (loop && ctx.depth + 1 + loop->height <= kMaximumDepth) {
            RunFlatLoop(*this, ctx, *loop);
            ctx.ip = end;
            return;
        }
    }
    for (;;) {
        ctx.ip = condition;
        // The result is tested before ctx.boolean, because a condition that did not complete has
        // not set it.
        if (!ExecuteInstruction(ctx) || !ctx.boolean) break;
        // A break here leaves only the body. The condition at the top is then run again, and its
        // result ends the outer loop.
        while (ctx.ip < end)
            if (!ExecuteInstruction(ctx)) break;
    }
    ctx.ip = end;
}

// The layout is the condition location, the end location, the body and the condition, so the first
// location marks the end of the body.
void HSCRIPT_PROCESSOR::DoWhile(HEXECUTION_CONTEXT& ctx)
{
    const ScopedCount nesting(ctx.doWhileCount);
    if (!RequireBytes(ctx, kLocationBytes<OP_DO_WHILE>)) return;
    const uint32_t condition = ctx.Code16(ctx.ip), end = ctx.Code16(ctx.ip + 2);
    ctx.ip += kLocationBytes<OP_DO_WHILE>;
    if (end < condition) return Fail(ctx, "DoWhile conditional offset beyond end of the DoWhile: IP = %08X", ctx.ip);
    if (condition < ctx.ip) return Fail(ctx, "DoWhile conditional offset pointer too low: IP = %08X", ctx.ip);
    if (end > ctx.codeSize) return Fail(ctx, "DoWhile extends beyond end of format code: IP = %08X", ctx.ip);
    const uint32_t body = ctx.ip;
    if (!RequireBytes(ctx, 1)) return;
    // The condition lies behind the body, so its type is checked at its own offset instead of at
    // ip. This is done before the body has had effects.
    if (!HINSTRUCTION_TYPES::Matches(ctx.code.data(), ctx.codeSize, condition, VT_BOOL))
        return Fail(ctx, "Illegal DoWhile conditional instruction: IP = %08X", ctx.ip);
    do {
        ctx.ip = body;
        while (ctx.ip < condition)
            if (!ExecuteInstruction(ctx)) break;
        // Set explicitly, because the body may have broken off before reaching the condition.
        ctx.ip = condition;
    } while (ExecuteInstruction(ctx) && ctx.boolean);
    ctx.ip = end;
}

void HSCRIPT_PROCESSOR::Forever(HEXECUTION_CONTEXT& ctx)
{
    const ScopedCount nesting(ctx.foreverCount);
    if (!RequireBytes(ctx, kLocationBytes<OP_FOREVER>)) return;
    const uint32_t end = ctx.Code16(ctx.ip);
    ctx.ip += kLocationBytes<OP_FOREVER>;
    // An empty body, with end equal to ip, is accepted here, unlike in While, which needs room for
    // its condition.
    if (end < ctx.ip)
        return Fail(ctx, "Offset to next instruction beyond Forever is inside the Forever: IP = %08X", ctx.ip);
    if (end > ctx.codeSize) return Fail(ctx, "Forever extends beyond end of format code: IP = %08X", ctx.ip);
    const uint32_t body = ctx.ip;
    bool leave = false;
    // No condition ends this loop. It ends on an Exit found in the body or on a flag of the
    // context, which is tested before each round.
    while (!leave && !Flagged(ctx)) {
        ctx.ip = body;
        bool ran = false;
        while (ctx.ip < end) {
            // An Exit standing directly in the body leaves the loop unexecuted.
            if (ctx.code[ctx.ip] == OP_EXIT) {
                leave = true;
                break;
            }
            ran = true;
            if (!ExecuteInstruction(ctx)) break;
        }
        // An empty body runs no instruction; the host still gets its chance to stop it.
        if (!ran && !leave) Idle();
    }
    // An exit request raised inside the body has done its work once this loop ends. Left set, it
    // would reach an enclosing loop too.
    ctx.exit = false;
    ctx.ip = end;
}

// The code behind the opcode is one string instruction, wide or narrow, then the routine's
// location in four bytes, where the block instructions use two. The string becomes the routine's
// edit buffer.
void HSCRIPT_PROCESSOR::Execute(HEXECUTION_CONTEXT& ctx)
{
    if (!RequireBytes(ctx, 1)) return;
    const bool wide = CheckOperandType(ctx, VT_WIDE);
    if (!wide && !CheckOperandType(ctx, VT_STRING))
        return Fail(ctx, "Illegal ExecuteSubroutine command subsequent instruction: IP = %08X", ctx.ip);
    if (!ExecuteInstruction(ctx)) return;
    if (!RequireBytes(ctx, 4)) return;
    const uint32_t routine = ctx.Code32(ctx.ip);
    ctx.ip += 4;
    if (routine >= ctx.codeSize)
        return Fail(ctx, "Subroutine location is beyond end of format code: IP = %08X", ctx.ip);
    const uint32_t returnTo = ctx.ip;
    // The routine works on its own text in the shared edit buffer, so the caller's is copied first
    // and put back after RunBlock, whether or not the routine succeeded.
    HWSTRING saved(&ctx.editBuffer, true, false);
    if (wide)
        ctx.editBuffer.Copy(&ctx.wide);
    else
        ctx.editBuffer.CopyFromHSTRING(&ctx.string);
    ctx.ip = routine;
    RunBlock(ctx);
    ctx.editBuffer.Copy(&saved);
    ctx.ip = returnTo;
}

// Only records the jump. The target is kept apart from ip because enclosing blocks set ip to their
// own end as they unwind, which would otherwise lose it.
void HSCRIPT_PROCESSOR::GoTo(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "go to", HINSTRUCTION_TYPES::Layout(OP_GOTO))) return;
    ctx.gotoTarget = ops.code[0];
    ctx.gotoPending = true;
}

void HSCRIPT_PROCESSOR::TestRoutineInstruction(HEXECUTION_CONTEXT& ctx)
{
    HOPERANDS ops;
    if (!DecodeOperands(ctx, ops, "test routine", HINSTRUCTION_TYPES::Layout(OP_TEST_ROUTINE))) return;
    RunTestRoutine(ops.numbers[0], ops.numbers[1], ctx);
}

// The parameter instructions are run twice. The first pass collects the inputs and makes room for
// the outputs with stores suppressed, then TestRoutine gets one pointer per parameter. If it
// returns true, the second pass runs the same instructions again and the stores write the results.
bool HSCRIPT_PROCESSOR::RunTestRoutine(int routine, int count, HEXECUTION_CONTEXT& ctx)
{
    // The slot and pointer arrays below have seven entries.
    if (count > 7) {
        Fail(ctx, "Too many parameters in TestRoutine: IP = %08X", ctx.ip);
        return false;
    }
    if (count < 0) count = 0;

    // One slot per parameter, of the parameter instruction's kind.
    struct Kind {
        uint32_t mask;
        bool store;
        const char* word;
    };
    static const Kind kinds[] = {
        {VT_BOOL, false, "get boolean"},     {VT_NUMBER, false, "get numeric"},
        {VT_STRING, false, "get string"},    {VT_WIDE, false, "get wide string"},
        {VT_BOOL_VAR, true, "set boolean"},  {VT_NUMBER_VAR, true, "set numeric"},
        {VT_STRING_VAR, true, "set string"}, {VT_WIDE_VAR, true, "set widestring"},
    };
    struct Slot {
        const Kind* kind = nullptr;
        bool boolean = false;
        int32_t number = 0;
        std::unique_ptr<HSTRING> string;
        std::unique_ptr<HWSTRING> wide;
        // The address stays valid until the routine returns, as the slots sit in a fixed local
        // array. It must be taken after a string slot has been filled, since the string pointers
        // are null before that.
        void* Pointer()
        {
            switch (kind->mask) {
            case VT_BOOL:
            case VT_BOOL_VAR: return &boolean;
            case VT_NUMBER:
            case VT_NUMBER_VAR: return &number;
            case VT_STRING:
            case VT_STRING_VAR: return string.get();
            default: return wide.get();
            }
        }
    };
    Slot slots[7];
    void* pointers[7] = {};
    const uint32_t first = ctx.ip;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        Slot& slot = slots[i];
        // The first kind that accepts the instruction wins, so the order of the table matters
        // should two masks overlap.
        for (const Kind& k : kinds)
            if (!slot.kind && CheckOperandType(ctx, k.mask)) slot.kind = &k;
        if (!slot.kind) {
            Fail(ctx, "Illegal TestRoutine parameter:  parameter #%u:  IP = %08X", unsigned(i), ctx.ip);
            ok = false;
            break;
        }
        const bool hadSuppression = m_suppressStores;
        // With stores suppressed the instruction is still run, so that ip moves past it, but the
        // script's variable keeps its value. The previous setting is put back right after, as this
        // call may itself be running under suppression.
        if (slot.kind->store) m_suppressStores = true;
        ok = ExecuteInstruction(ctx);
        m_suppressStores = hadSuppression;
        if (!ok) {
            // An instruction that has already raised a flag has its own cause, so the general
            // message is given only when nothing else was recorded.
            if (!Flagged(ctx))
                Fail(ctx, "Illegal TestRoutine %s parameter:  parameter #%u:  IP = %08X", slot.kind->word, unsigned(i),
                     ctx.ip);
            break;
        }
        switch (slot.kind->mask) {
        case VT_BOOL: slot.boolean = ctx.boolean; break;
        case VT_NUMBER: slot.number = ctx.number; break;
        case VT_STRING: slot.string = std::make_unique<HSTRING>(&ctx.string, true, false); break;
        case VT_WIDE: slot.wide = std::make_unique<HWSTRING>(&ctx.wide, true, false); break;
        // Output strings start empty with room for 3000 characters. Boolean and number outputs
        // need nothing here, as their slots already hold false and 0.
        case VT_STRING_VAR: slot.string = std::make_unique<HSTRING>(3000, true); break;
        case VT_WIDE_VAR: slot.wide = std::make_unique<HWSTRING>(3000, true); break;
        default: break;
        }
        pointers[i] = slot.Pointer();
    }

    bool result = false;
    if (ok) {
        result = TestRoutine(routine, count, pointers);
        if (result) {
            // Run the parameters again, the stores now writing what the routine returned.
            ctx.ip = first;
            for (int i = 0; i < count; ++i) {
                Slot& slot = slots[i];
                switch (slot.kind->mask) {
                // The store instructions take their value from register 0 of their type, so it is
                // loaded just before each one runs.
                case VT_BOOL_VAR: m_boolRegisters[0] = slot.boolean; break;
                case VT_NUMBER_VAR: m_numberRegisters[0] = slot.number; break;
                case VT_STRING_VAR: m_stringRegisters[0]->Copy(slot.string.get()); break;
                case VT_WIDE_VAR: m_wideRegisters[0]->Copy(slot.wide.get()); break;
                // Input parameters are run again too, only to bring ip to the next instruction;
                // their new values are not used.
                default: break;
                }
                if (!ExecuteInstruction(ctx)) {
                    result = false;
                    break;
                }
            }
        }
    }
    // Register 0 is shared by later stores, so the returned texts are not left behind in it.
    m_stringRegisters[0]->Copy("");
    m_wideRegisters[0]->Copy(u"");
    return result;
}
