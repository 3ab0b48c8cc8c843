// Decoding instructions once (HDecodedCode.h) and running the decoded trees.
// Every executor does what the instruction's handler does when it runs from its
// bytes: the same operands in the same order, the same results in the same
// registers, the same run-time errors at the same positions, one count per
// instruction towards the idle call. What the decoder checked once is not
// checked again.
#include "scriptvm/HDecodedCode.h"

#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HFlatLoop.h"
#include "scriptvm/HScriptProcessor.h"
#include "scriptvm/NumberOperations.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Assembles the value byte by byte, lowest first, so p needs no alignment. The shifts are done
// unsigned because a high byte of 80 or more would not fit a signed int. Bytes 78 56 34 12 give
// 12345678 hex.
int32_t Load32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The inverse of Load32: the lowest byte goes to p[0], so a value stored here reads back the same,
// negative ones included, through the trip to uint32_t.
void Store32(uint8_t* p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// count UTF-16LE units from bytes as the whole text of s.
void SetUnits(HWSTRING& s, const uint8_t* bytes, unsigned count)
{
    // The bytes are copied straight into the units below, which gives the right text only where
    // the host keeps its units little-endian too.
    static_assert(std::endian::native == std::endian::little);
    // Grows the string only when its capacity is short, so a register reused for texts of similar
    // length is seldom reallocated.
    if (s.MaximumSize() < count && !s.Reallocate(count, false)) {
        s.CopyFromBytes(bytes, 2 * count);  // the string's own way to fail
        return;
    }
    std::memcpy(s.Buffer, bytes, 2 * size_t(count));
    s.Length = count;
    // The terminator is not part of Length. count may equal MaximumSize() here, so this relies on
    // Buffer having one unit more than that.
    s.Buffer[count] = 0;
}

}  // namespace

// m_index comes from calloc in Decode, hence free rather than delete. It is still null if nothing
// was decoded, which free accepts. The nodes it points to belong to m_nodes.
HDECODED_CODE::~HDECODED_CODE() { std::free(m_index); }

// Walks top's operands in the order they run, counting each instruction as the
// byte interpreter does: when it returns, whether it failed or not.
static bool CountUpTo(const HDECODED& node, const HDECODED* failed, unsigned& count)
{
    // Operands fill the array from the front, so the first null ends them.
    for (const HDECODED* operand : node.operands) {
        if (!operand) break;
        if (CountUpTo(*operand, failed, count)) {
            // A failing operand still lets its parent finish as a failed instruction, which counts
            // too, while the operands after it never run. If the division in (x / y) + z fails, x,
            // y, the division and the addition count, giving 4, and z does not.
            ++count;
            return true;
        }
    }
    ++count;
    return &node == failed;
}

// Quick runs keep no count of their own, so their count has to be worked out from the tree and the
// failed node. With failed null no node matches and the whole tree is counted.
unsigned CountedUpTo(const HDECODED& top, const HDECODED* failed)
{
    unsigned count = 0;
    CountUpTo(top, failed, count);
    return count;
}

// The executors, with the processor's own state in reach.
struct HDECODED_RUNNER {
    using P = HSCRIPT_PROCESSOR;

    // A node's entry and exit: in exact mode the nesting check of an instruction
    // about to run, and the instruction's count towards the idle call (made
    // after its operands, whether it succeeded or not).
    template <bool Exact>
    static bool Enter(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        // Quick runs skip this check, so they suit only a tree known beforehand to fit below the
        // limit. An instruction refused here returns without Leave and is not counted itself,
        // though its parents are.
        if constexpr (Exact) {
            if (depth > P::kMaximumDepth) {
                ctx.ip = d.start;
                p.Fail(ctx, "Instructions nested too deeply: IP = %08X", ctx.ip);
                return false;
            }
        }
        return true;
    }
    template <bool Exact>
    static bool Leave(P& p, HEXECUTION_CONTEXT& ctx, bool ok)
    {
        if constexpr (Exact) {
            // Operands leave before their parent does, so the countdown falls in the order the
            // instructions finish. It is reset before Idle() is called, so the next interval is
            // already running during the call.
            if (--p.m_idleCountdown == 0) {
                p.m_idleCountdown = p.m_idleInterval;
                p.Idle();
                // The call may have left the context flagged, which turns a successful instruction
                // into a failed one. A failure stays a failure either way.
                return ok && !p.Flagged(ctx);
            }
        }
        return ok;
    }

    template <bool Exact>
    [[gnu::always_inline]] static HDECODED_NUMBER NumberOf(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED* d,
                                                           unsigned depth)
    {
        if constexpr (!Exact) {
            // The commonest operands, without a call.
            if (d->leaf == HDECODED::LITERAL_LEAF) {
                // The number register is set although the value is also returned, because the
                // register must hold what the instruction's handler would have left in it.
                ctx.number = d->value;
                return {d->value, true};
            }
            if (d->leaf == HDECODED::VARIABLE_LEAF) {
                // No range check is needed: Decode marks a node VARIABLE_LEAF only after finding
                // that all 4 bytes at its location lie in the data space.
                ctx.number = Load32(&ctx.data[d->location]);
                return {ctx.number, true};
            }
        }
        // Exact runs take this way for leaves as well, since each literal or variable read is an
        // instruction to be counted. The node must be of kind NUMBER, as SetRuns fills in just the
        // run that matches the executor's type.
        return (Exact ? d->exact.number : d->quick.number)(p, ctx, *d, depth);
    }
    template <bool Exact>
    static HDECODED_FLAG FlagOf(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED* d, unsigned depth)
    {
        return (Exact ? d->exact.flag : d->quick.flag)(p, ctx, *d, depth);
    }
    template <bool Exact>
    static bool Step(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED* d, unsigned depth)
    {
        return (Exact ? d->exact.step : d->quick.step)(p, ctx, *d, depth);
    }

    // Number and bool results, left in their registers as the handlers do.
    template <bool Exact>
    static HDECODED_NUMBER NumberDone(P& p, HEXECUTION_CONTEXT& ctx, int32_t value)
    {
        // The register is written before Leave, so the idle call finds the finished result in it.
        ctx.number = value;
        return {value, Leave<Exact>(p, ctx, true)};
    }
    template <bool Exact>
    static HDECODED_FLAG FlagDone(P& p, HEXECUTION_CONTEXT& ctx, bool value)
    {
        ctx.boolean = value;
        return {value, Leave<Exact>(p, ctx, true)};
    }
    template <bool Exact>
    static HDECODED_NUMBER NumberFailed(P& p, HEXECUTION_CONTEXT& ctx)
    {
        // The number register is left as the operands left it. The failure still passes through
        // Leave because a failed instruction counts.
        return {0, Leave<Exact>(p, ctx, false)};
    }
    template <bool Exact>
    static HDECODED_FLAG FlagFailed(P& p, HEXECUTION_CONTEXT& ctx)
    {
        return {false, Leave<Exact>(p, ctx, false)};
    }

    // The data-space error of a bool or number element, after its operands.
    static void OutsideData(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, int64_t at)
    {
        // The error is placed at the end of the instruction, because its operands have been read
        // by the time the address is known.
        ctx.ip = d.end;
        // Names the node that failed, from which CountedUpTo can tell how many instructions ran.
        // Parents that merely pass a failure on leave this alone.
        ctx.failed = &d;
        // The address is printed as its low 32 bits, so an element at -4 shows as FFFFFFFC.
        p.Fail(ctx,
               "Data variable location is beyond end of data space: instruction %s:  "
               "IP = %08X  Address = %08X",
               d.name, ctx.ip, uint32_t(at));
    }

    // Literals ---------------------------------------------------------------------
    template <bool Exact>
    static HDECODED_NUMBER Literal(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {0, false};
        return NumberDone<Exact>(p, ctx, d.value);
    }
    template <bool Exact>
    static HDECODED_FLAG BoolConstant(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        return FlagDone<Exact>(p, ctx, d.value != 0);
    }
    template <bool Exact>
    static bool WideLiteral(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        // The text was built once by Decode and stays with the node for the next run; the register
        // gets its contents.
        ctx.wide.Copy(d.text.get());
        return Leave<Exact>(p, ctx, true);
    }
    template <bool Exact>
    static bool Nothing(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        // There is no work to do, but in exact mode the instruction still takes part in the
        // nesting check and the count.
        return Leave<Exact>(p, ctx, true);
    }

    // Numbers and logic -------------------------------------------------------------
    // How a binary operation reaches an operand: by its node, or (quick runs
    // only) as the literal or variable whose value or location the operation
    // keeps itself.
    enum Form : uint8_t { BY_NODE, LITERAL, VARIABLE };
    // Form is fixed at compile time, so a literal or variable operand costs no test and no call.
    // The shortcut forms bypass the operand's node and with it Enter and Leave, which is why exact
    // runs must use BY_NODE.
    template <uint8_t Form, bool Exact>
    [[gnu::always_inline]] static HDECODED_NUMBER OperandOf(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d,
                                                            unsigned i, unsigned depth)
    {
        if constexpr (Form == LITERAL) {
            ctx.number = d.leaves[i];
            return {d.leaves[i], true};
        } else if constexpr (Form == VARIABLE) {
            // leaves holds signed numbers, so a location is turned back to unsigned before
            // indexing. Without that a location of 80000000 hex or more would become a negative
            // index.
            const int32_t v = Load32(&ctx.data[uint32_t(d.leaves[i])]);
            ctx.number = v;
            return {v, true};
        } else {
            return NumberOf<Exact>(p, ctx, d.operands[i], depth + 1);
        }
    }

    // Runs operand 0, then operand 1, each one level deeper than d. The first result is kept in a
    // local because the second operand overwrites the number register. A failed operand ends the
    // operation at once, with its own error already recorded.
    template <uint8_t Sub, uint8_t FormA, uint8_t FormB, bool Exact>
    static HDECODED_NUMBER Arithmetic(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {0, false};
        const HDECODED_NUMBER a = OperandOf<FormA, Exact>(p, ctx, d, 0, depth);
        if (!a.ok) return NumberFailed<Exact>(p, ctx);
        const HDECODED_NUMBER b = OperandOf<FormB, Exact>(p, ctx, d, 1, depth);
        if (!b.ok) return NumberFailed<Exact>(p, ctx);
        // Tested after both operands have run, so an error inside either of them comes first. For
        // the other operations Sub settles the test at compile time and it disappears.
        if (Sub == ARITH_DIV && b.value == 0) {
            ctx.ip = d.end;
            ctx.failed = &d;
            p.Fail(ctx, "Division by zero: IP = %08X", ctx.ip);
            return NumberFailed<Exact>(p, ctx);
        }
        const int32_t r = KorvoArithmetic(Sub, a.value, b.value);
        return NumberDone<Exact>(p, ctx, r);
    }
    template <uint8_t Sub, bool Exact>
    static HDECODED_NUMBER Unary(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {0, false};
        const HDECODED_NUMBER a = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!a.ok) return NumberFailed<Exact>(p, ctx);
        return NumberDone<Exact>(p, ctx, KorvoUnary(Sub, a.value));
    }
    // Works as Arithmetic does on its two number operands, but the result goes to the bool
    // register; the number register keeps the value of the second operand.
    template <uint8_t Relation, uint8_t FormA, uint8_t FormB, bool Exact>
    static HDECODED_FLAG Compare(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        const HDECODED_NUMBER a = OperandOf<FormA, Exact>(p, ctx, d, 0, depth);
        if (!a.ok) return FlagFailed<Exact>(p, ctx);
        const HDECODED_NUMBER b = OperandOf<FormB, Exact>(p, ctx, d, 1, depth);
        if (!b.ok) return FlagFailed<Exact>(p, ctx);
        const bool r = KorvoCompare(Relation, a.value, b.value);
        return FlagDone<Exact>(p, ctx, r);
    }
    // Both operands are evaluated, whatever the first gives.
    template <uint8_t Sub, bool Exact>
    static HDECODED_FLAG Logic(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        const HDECODED_FLAG a = FlagOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!a.ok) return FlagFailed<Exact>(p, ctx);
        const HDECODED_FLAG b = FlagOf<Exact>(p, ctx, d.operands[1], depth + 1);
        if (!b.ok) return FlagFailed<Exact>(p, ctx);
        return FlagDone<Exact>(p, ctx, Sub == LOGIC_AND ? a.value && b.value : a.value || b.value);
    }
    template <bool Exact>
    static HDECODED_FLAG Not(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        const HDECODED_FLAG a = FlagOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!a.ok) return FlagFailed<Exact>(p, ctx);
        return FlagDone<Exact>(p, ctx, !a.value);
    }

    // Bool and number variables ---------------------------------------------------------
    template <bool Exact>
    static HDECODED_NUMBER GetNumber(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {0, false};
        return NumberDone<Exact>(p, ctx, Load32(&ctx.data[d.location]));
    }
    // The offset is added to the location as a count of bytes, with no scaling by the size of an
    // element: location 100 and offset 8 read the 4 bytes at 108.
    template <bool Exact>
    static HDECODED_NUMBER GetNumberElement(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {0, false};
        const HDECODED_NUMBER offset = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!offset.ok) return NumberFailed<Exact>(p, ctx);
        // The sum is made in 64 bits so it cannot wrap. Location 100 with offset 2147483647 gives
        // 2147483747, and location 8 with offset -12 gives -4, so the range check sees the true
        // address.
        const int64_t at = int64_t(d.location) + offset.value;
        if (!ctx.DataHas(at, 4)) {
            OutsideData(p, ctx, d, at);
            return NumberFailed<Exact>(p, ctx);
        }
        return NumberDone<Exact>(p, ctx, Load32(&ctx.data[uint64_t(at)]));
    }
    template <bool Exact>
    static HDECODED_FLAG GetBool(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        // Any byte other than 0 reads as true, though the stores here write just 0 or 1. Decode
        // has checked that the location is inside the data space, which is enough for one byte.
        return FlagDone<Exact>(p, ctx, ctx.data[d.location] != 0);
    }
    template <bool Exact>
    static HDECODED_FLAG GetBoolElement(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return {false, false};
        const HDECODED_NUMBER offset = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!offset.ok) return FlagFailed<Exact>(p, ctx);
        const int64_t at = int64_t(d.location) + offset.value;
        if (!ctx.DataHas(at, 1)) {
            OutsideData(p, ctx, d, at);
            return FlagFailed<Exact>(p, ctx);
        }
        return FlagDone<Exact>(p, ctx, ctx.data[uint64_t(at)] != 0);
    }
    template <bool Exact>
    static bool SetNumber(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        const HDECODED_NUMBER v = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!v.ok) return Leave<Exact>(p, ctx, false);
        // With stores suppressed the operand has still run, with its errors and its count; just
        // the write is left out.
        if (!p.m_suppressStores) Store32(&ctx.data[d.location], v.value);
        return Leave<Exact>(p, ctx, true);
    }
    // A number (4 bytes) or bool (1 byte) element: the offset, then the value.
    template <bool IsNumber, bool Exact>
    static bool SetElement(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        const HDECODED_NUMBER offset = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!offset.ok) return Leave<Exact>(p, ctx, false);
        int32_t value;
        if constexpr (IsNumber) {
            const HDECODED_NUMBER v = NumberOf<Exact>(p, ctx, d.operands[1], depth + 1);
            if (!v.ok) return Leave<Exact>(p, ctx, false);
            value = v.value;
        } else {
            const HDECODED_FLAG v = FlagOf<Exact>(p, ctx, d.operands[1], depth + 1);
            if (!v.ok) return Leave<Exact>(p, ctx, false);
            value = v.value ? 1 : 0;
        }
        // This comes before the range check, so a suppressed store does not report an element
        // outside the data space. Both operands have run by now.
        if (p.m_suppressStores) return Leave<Exact>(p, ctx, true);
        const int64_t at = int64_t(d.location) + offset.value;
        // The address is checked after the value has been computed, so an error in the value is
        // reported ahead of a bad offset.
        if (!ctx.DataHas(at, IsNumber ? 4 : 1)) {
            OutsideData(p, ctx, d, at);
            return Leave<Exact>(p, ctx, false);
        }
        if constexpr (IsNumber)
            Store32(&ctx.data[uint64_t(at)], value);
        else
            ctx.data[uint64_t(at)] = uint8_t(value);
        return Leave<Exact>(p, ctx, true);
    }
    template <bool Exact>
    static bool SetBool(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        const HDECODED_FLAG v = FlagOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!v.ok) return Leave<Exact>(p, ctx, false);
        // Stores exactly 1 or 0. Nothing is written to the neighbouring bytes, so bools may lie
        // next to each other.
        if (!p.m_suppressStores) ctx.data[d.location] = v.value ? 1 : 0;
        return Leave<Exact>(p, ctx, true);
    }

    // Wide strings ----------------------------------------------------------------------
    // The text of the wide variable whose header is at, into the wide register.
    static bool ReadWide(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, uint64_t at)
    {
        // A wide variable is a 16-bit capacity, a 16-bit length at +2 and the units from +4. The
        // caller must have made sure that these 4 header bytes are in the data space, as nothing
        // here checks them before reading.
        const uint16_t length = ctx.Data16(at + 2);
        // The length comes from script data and may be anything up to 65535, so the units are
        // checked at each read. A length of 5 needs 4 + 10 = 14 bytes.
        if (!ctx.DataHas(int64_t(at), 4 + 2 * uint64_t(length))) {
            ctx.ip = d.end;
            ctx.failed = &d;
            p.Fail(ctx, "Wide string variable (%d bytes) extends past end of data space: IP = %08X", int(length),
                   ctx.ip);
            return false;
        }
        SetUnits(ctx.wide, &ctx.data[at + 4], length);
        return true;
    }
    // The wide register into the wide variable at, cut to its capacity; false
    // when the run ends (an error, or a host that stops on the warning).
    static bool StoreWide(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, uint64_t at)
    {
        const uint16_t capacity = ctx.Data16(at);
        // The whole capacity must fit in the data space, not just the text being stored. So a
        // variable that runs past the end is refused even for a short or empty text.
        if (!ctx.DataHas(int64_t(at), 4 + 2 * uint64_t(capacity))) {
            ctx.ip = d.end;
            ctx.failed = &d;
            p.Fail(ctx, "Wide string variable (%d max bytes) is outside data space: IP = %08X", int(capacity), ctx.ip);
            return false;
        }
        unsigned n = ctx.wide.Length;
        bool ok = true;
        if (n > capacity) {
            // Text that is too long is a warning, not an error. With capacity 8 and a text of 10
            // units, the first 8 are stored and the length becomes 8, while the wide register
            // keeps its 10.
            ctx.ip = d.end;
            p.Warn(ctx,
                   "Wide string variable (%d max bytes) too small for assignment (%d bytes): "
                   "IP = %08X",
                   int(capacity), int(ctx.wide.Length), ctx.ip);
            n = capacity;
            // The warning may leave the context flagged. The cut text is stored even then, and
            // just the result tells the caller to stop.
            ok = !p.Flagged(ctx);
            if (!ok) ctx.failed = &d;
        }
        std::memcpy(&ctx.data[at + 4], ctx.wide.Buffer, 2 * size_t(n));  // little-endian units
        // Only the length is updated: the capacity at +0 stays as it was, and no terminator is
        // written after the units.
        ctx.PutData16(at + 2, uint16_t(n));
        return ok;
    }
    template <bool Exact>
    static bool GetWide(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        // Decode has checked the 4 header bytes at a fixed location, so ReadWide can be called
        // directly.
        return Leave<Exact>(p, ctx, ReadWide(p, ctx, d, d.location));
    }
    template <bool Exact>
    static bool GetWideElement(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        const HDECODED_NUMBER offset = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!offset.ok) return Leave<Exact>(p, ctx, false);
        const int64_t at = int64_t(d.location) + offset.value;
        // The element's address is known only now, so the header is checked here before ReadWide
        // reads the length from it.
        if (!ctx.DataHas(at, 4)) {
            ctx.ip = d.end;
            ctx.failed = &d;
            p.Fail(ctx, "Wide string variable location is beyond end of data space: IP = %08X", ctx.ip);
            return Leave<Exact>(p, ctx, false);
        }
        return Leave<Exact>(p, ctx, ReadWide(p, ctx, d, uint64_t(at)));
    }
    template <bool Exact>
    static bool SetWide(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        if (!Step<Exact>(p, ctx, d.operands[0], depth + 1)) return Leave<Exact>(p, ctx, false);
        // Leaves before StoreWide, so a suppressed store gives neither its error nor its warning
        // about a text that is too long.
        if (p.m_suppressStores) return Leave<Exact>(p, ctx, true);
        return Leave<Exact>(p, ctx, StoreWide(p, ctx, d, d.location));
    }
    template <bool Exact>
    static bool SetWideElement(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        // The offset is kept in a local, because running the text operand may change the number
        // register.
        const HDECODED_NUMBER offset = NumberOf<Exact>(p, ctx, d.operands[0], depth + 1);
        if (!offset.ok) return Leave<Exact>(p, ctx, false);
        if (!Step<Exact>(p, ctx, d.operands[1], depth + 1)) return Leave<Exact>(p, ctx, false);
        if (p.m_suppressStores) return Leave<Exact>(p, ctx, true);
        const int64_t at = int64_t(d.location) + offset.value;
        if (!ctx.DataHas(at, 4)) {
            ctx.ip = d.end;
            ctx.failed = &d;
            // The header itself is out of reach, so there is no capacity to print and 0 takes its
            // place.
            p.Fail(ctx, "Wide string variable (%d max bytes) is outside data space: IP = %08X", 0, ctx.ip);
            return Leave<Exact>(p, ctx, false);
        }
        return Leave<Exact>(p, ctx, StoreWide(p, ctx, d, uint64_t(at)));
    }
    // Both operands deliver their text in the one wide register, so the first is put aside in
    // d.text while the second runs. For "ab" and "cd" the register holds ab, then cd, while d.text
    // goes from ab to abcd, which is copied back.
    template <bool Exact>
    static bool ConcatenateWide(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        if (!Enter<Exact>(p, ctx, d, depth)) return false;
        if (!Step<Exact>(p, ctx, d.operands[0], depth + 1)) return Leave<Exact>(p, ctx, false);
        HWSTRING& first = *d.text;
        first.Copy(&ctx.wide);
        if (!Step<Exact>(p, ctx, d.operands[1], depth + 1)) return Leave<Exact>(p, ctx, false);
        // The position is set ahead of the check, which is given ctx, so that it already points at
        // the end of this instruction there.
        ctx.ip = d.end;
        if (!p.ConcatenationFits(ctx, first.Length, ctx.wide.Length)) {
            ctx.failed = &d;
            return Leave<Exact>(p, ctx, false);
        }
        first.Append(&ctx.wide);
        ctx.wide.Copy(&first);
        return Leave<Exact>(p, ctx, true);
    }

    // A tree at the top of an instruction run by ExecuteInstruction.
    template <bool Exact>
    static bool Top(P& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
    {
        // The kind decides which signature the node's run has. Wide strings and statements both
        // use the plain bool one, so they share the default.
        switch (d.kind) {
        case HDECODED::NUMBER: return NumberOf<Exact>(p, ctx, &d, depth).ok;
        case HDECODED::FLAG: return FlagOf<Exact>(p, ctx, &d, depth).ok;
        default: return Step<Exact>(p, ctx, &d, depth);
        }
    }
};

// Decoding ----------------------------------------------------------------------------

namespace {

using R = HDECODED_RUNNER;

// A node's top run, whatever its kind.
template <auto Run>
bool AsTop(HSCRIPT_PROCESSOR& p, HEXECUTION_CONTEXT& ctx, const HDECODED& d, unsigned depth)
{
    // Number and flag runs return a value with ok, step runs just a bool. Reducing them to the
    // bool lets one pointer type start a tree of any kind; the value itself stays in its register.
    if constexpr (std::is_same_v<decltype(Run), HDECODED_STEP_RUN>)
        return Run(p, ctx, d, depth);
    else
        return Run(p, ctx, d, depth).ok;
}

template <auto Quick, auto Exact>
void SetRuns(HDECODED& d)
{
    // The type of the executor picks the member to fill: a number, flag or step run. NumberOf,
    // FlagOf and Step read the same members back, so a node's kind must agree with the executor
    // chosen for it.
    if constexpr (std::is_same_v<decltype(Quick), HDECODED_NUMBER_RUN>) {
        d.quick.number = Quick;
        d.exact.number = Exact;
    } else if constexpr (std::is_same_v<decltype(Quick), HDECODED_FLAG_RUN>) {
        d.quick.flag = Quick;
        d.exact.flag = Exact;
    } else {
        d.quick.step = Quick;
        d.exact.step = Exact;
    }
    // The top runs wrap the same two executors, so starting a tree from the top behaves exactly
    // like reaching the node as an operand.
    d.quickTop = &AsTop<Quick>;
    d.exactTop = &AsTop<Exact>;
}

// Both runs of an executor, or of an executor for one sub-operation.
#define KORVO_RUNS(d, executor) SetRuns<&R::executor<false>, &R::executor<true>>(d)
#define KORVO_SUB_RUNS(d, executor, sub) SetRuns<&R::executor<sub, false>, &R::executor<sub, true>>(d)

// A binary operation's runs for its operands' forms: quick runs read literal and
// variable operands in place, exact runs go through every operand's node.
template <template <uint8_t, uint8_t, uint8_t, bool> class Op, uint8_t Sub>
struct Binary {
    template <uint8_t A, uint8_t B>
    static void Set(HDECODED& d)
    {
        // The exact run gets BY_NODE for both operands whatever their forms, so that every leaf
        // passes through its own Enter and Leave and is counted.
        SetRuns<Op<Sub, A, B, false>::Run, Op<Sub, R::BY_NODE, R::BY_NODE, true>::Run>(d);
    }
    static void ForForms(HDECODED& d, uint8_t a, uint8_t b)
    {
        // Turns forms known at decoding into template arguments by reading them as two digits in
        // base 3. A variable (2) and a literal (1) give 2 * 3 + 1 = 7, hence Set<2, 1>. The order
        // of the values in Form must match these cases.
        switch (a * 3 + b) {
        case 0: return Set<0, 0>(d);
        case 1: return Set<0, 1>(d);
        case 2: return Set<0, 2>(d);
        case 3: return Set<1, 0>(d);
        case 4: return Set<1, 1>(d);
        case 5: return Set<1, 2>(d);
        case 6: return Set<2, 0>(d);
        case 7: return Set<2, 1>(d);
        default: return Set<2, 2>(d);
        }
    }
};
template <uint8_t Sub, uint8_t A, uint8_t B, bool Exact>
struct ArithmeticOp {
    // A function template cannot be passed as a template argument, so the executor is wrapped in a
    // struct for Binary to take as Op.
    static constexpr auto Run = &R::Arithmetic<Sub, A, B, Exact>;
};
template <uint8_t Relation, uint8_t A, uint8_t B, bool Exact>
struct CompareOp {
    static constexpr auto Run = &R::Compare<Relation, A, B, Exact>;
};

// The form of operand i of d, keeping a literal's value or a variable's location.
uint8_t FormOf(HDECODED& d, unsigned i)
{
    // Reads d.operands, so it may be called only once the operands are in place.
    const HDECODED* o = d.operands[i];
    if (o->leaf == HDECODED::LITERAL_LEAF) {
        d.leaves[i] = o->value;
        return R::LITERAL;
    }
    if (o->leaf == HDECODED::VARIABLE_LEAF) {
        // The location is kept in a signed slot, bit for bit; OperandOf casts it back to unsigned
        // before use.
        d.leaves[i] = int32_t(o->location);
        return R::VARIABLE;
    }
    return R::BY_NODE;
}

void Arithmetic(HDECODED& d, uint8_t sub)
{
    const uint8_t a = FormOf(d, 0), b = FormOf(d, 1);
    switch (sub) {
    case ARITH_ADD: return Binary<ArithmeticOp, ARITH_ADD>::ForForms(d, a, b);
    case ARITH_SUB: return Binary<ArithmeticOp, ARITH_SUB>::ForForms(d, a, b);
    case ARITH_MUL: return Binary<ArithmeticOp, ARITH_MUL>::ForForms(d, a, b);
    case ARITH_DIV: return Binary<ArithmeticOp, ARITH_DIV>::ForForms(d, a, b);
    case ARITH_AND: return Binary<ArithmeticOp, ARITH_AND>::ForForms(d, a, b);
    case ARITH_OR: return Binary<ArithmeticOp, ARITH_OR>::ForForms(d, a, b);
    // Decode has refused every sub-operation above ARITH_XOR, so what is left for the default is
    // ARITH_XOR itself.
    default: return Binary<ArithmeticOp, ARITH_XOR>::ForForms(d, a, b);
    }
}

void Unary(HDECODED& d, uint8_t sub)
{
    switch (sub) {
    case UN_PLUS: KORVO_SUB_RUNS(d, Unary, UN_PLUS); break;
    case UN_NEGATE: KORVO_SUB_RUNS(d, Unary, UN_NEGATE); break;
    default: KORVO_SUB_RUNS(d, Unary, UN_COMPLEMENT); break;
    }
}

void Compare(HDECODED& d, uint8_t relation)
{
    const uint8_t a = FormOf(d, 0), b = FormOf(d, 1);
    switch (relation) {
    case CMP_EQ: return Binary<CompareOp, CMP_EQ>::ForForms(d, a, b);
    case CMP_LE: return Binary<CompareOp, CMP_LE>::ForForms(d, a, b);
    case CMP_GE: return Binary<CompareOp, CMP_GE>::ForForms(d, a, b);
    case CMP_LT: return Binary<CompareOp, CMP_LT>::ForForms(d, a, b);
    case CMP_GT: return Binary<CompareOp, CMP_GT>::ForForms(d, a, b);
    // Stands for CMP_NE, since Decode lets no higher relation through.
    default: return Binary<CompareOp, CMP_NE>::ForForms(d, a, b);
    }
}

}  // namespace

const HDECODED* HDECODED_CODE::Operand(const HEXECUTION_CONTEXT& ctx, uint32_t position, uint32_t mask,
                                       HDECODED::Kind kind, unsigned level)
{
    // An operand must start inside the code and be an instruction of the wanted type. Null tells
    // the caller to leave its own instruction undecoded as well.
    if (position >= ctx.codeSize || !HINSTRUCTION_TYPES::Matches(ctx.code.data(), ctx.codeSize, position, mask))
        return nullptr;
    // m_index is already there, because Decode creates it before asking for operands. A node found
    // in it is used again, so an instruction reached twice is decoded once.
    HDECODED* d = m_index[position];
    if (!d) d = &Decode(ctx, position, level);
    // done is what sets the kind, so a node that Decode gave up on is not accepted as an operand.
    return d->kind == kind ? d : nullptr;
}

// The shapes decoded below, as the instruction layouts give them: a
// sub-operation byte, then the operand instructions.
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_ARITH, {OPK_SUBOP, OPK_GET_NUMBER, OPK_GET_NUMBER}));
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_COMPARE, {OPK_SUBOP, OPK_GET_NUMBER, OPK_GET_NUMBER}));
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_UNARY, {OPK_SUBOP, OPK_GET_NUMBER}));
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_LOGIC, {OPK_SUBOP, OPK_GET_BOOL, OPK_GET_BOOL}));
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_NOT, {OPK_SUBOP, OPK_GET_BOOL}));
static_assert(HINSTRUCTION_TYPES::LayoutIs(OP_BOOL_CONST, {OPK_SUBOP}));

HDECODED& HDECODED_CODE::Decode(const HEXECUTION_CONTEXT& ctx, uint32_t p, unsigned level)
{
    // A shared node with nothing decoded, returned when the index cannot be allocated. m_index
    // stays null in that case, so the next call tries again.
    static HDECODED fromBytes;
    if (!m_index) {
        // One slot for each byte of code, zeroed so that null means not yet decoded. The size is
        // taken from the first context seen, so the same code must be used with this object
        // afterwards.
        m_index = static_cast<HDECODED**>(std::calloc(ctx.codeSize, sizeof(HDECODED*)));
        if (!m_index) return fromBytes;
    }
    // d stays in use while decoding the operands adds further nodes, so m_nodes must keep its
    // elements in place as it grows.
    HDECODED& d = m_nodes.emplace_back();
    // Entered before the decoding is tried, so an instruction that cannot be decoded is remembered
    // too and Operand does not try it again.
    m_index[p] = &d;
    d.start = p;
    // Deeper than any run may nest: left to the bytes, which report it.
    if (level > HSCRIPT_PROCESSOR::kMaximumDepth) return d;

    const uint8_t* code = ctx.code.data();
    const uint64_t size = ctx.codeSize;
    // The sum is made in 64 bits, so a large count cannot wrap round and appear to fit.
    auto has = [&](uint64_t at, uint64_t count) { return at + count <= size; };
    const unsigned below = level + 1;
    // Completes d as kind, ending at end, over the operands given.
    auto done = [&](HDECODED::Kind kind, uint32_t end, std::initializer_list<const HDECODED*> operands) {
        d.end = end;
        // size counts the node and its whole subtree. An addition of a literal and a product of
        // two literals has 1 + 1 + 3 = 5.
        d.size = 1;
        unsigned i = 0;
        for (const HDECODED* o : operands) {
            d.operands[i++] = o;
            d.size += o->size;
            // The height ends up above that of the tallest operand, and so tells how many levels a
            // run of this tree will nest.
            if (o->height + 1 > d.height) d.height = o->height + 1;
        }
        // Set last, since the kind is what marks the node as usable.
        d.kind = kind;
    };
    // A data address at at, inside the data space.
    auto location = [&](uint32_t at, uint32_t* out) {
        if (!has(at, 4)) return false;
        *out = ctx.Code32(at);
        // This vouches for one byte at the address. Numbers and wide headers take 4, so their
        // cases ask DataHas as well.
        return *out < ctx.dataSize;
    };
    // Each of these asks for the instruction's type in the bytes and for the kind of the decoded
    // node, so an executor can rely on its operand having the run it is going to call.
    auto number = [&](uint32_t at) { return Operand(ctx, at, VT_NUMBER, HDECODED::NUMBER, below); };
    auto flag = [&](uint32_t at) { return Operand(ctx, at, VT_BOOL, HDECODED::FLAG, below); };
    auto wide = [&](uint32_t at) { return Operand(ctx, at, VT_WIDE, HDECODED::WIDE, below); };

    const uint8_t opcode = code[p];
    d.opcode = opcode;
    switch (opcode) {
    case OP_NOP:
        KORVO_RUNS(d, Nothing);
        done(HDECODED::STATEMENT, p + 1, {});
        break;
    case OP_ZERO:
    case OP_INT8:
    case OP_INT16:
    case OP_INT32: {
        const unsigned width = opcode == OP_ZERO ? 0 : opcode == OP_INT8 ? 1 : opcode == OP_INT16 ? 2 : 4;
        if (!has(p + 1, width)) break;
        // Short literals are sign-extended: an OP_INT8 byte FF gives -1 and an OP_INT16 of 8000
        // hex gives -32768. OP_ZERO has no bytes of its own.
        d.value = width == 0   ? 0
                  : width == 1 ? int8_t(code[p + 1])
                  : width == 2 ? int16_t(ctx.Code16(p + 1))
                               : int32_t(ctx.Code32(p + 1));
        KORVO_RUNS(d, Literal);
        d.leaf = HDECODED::LITERAL_LEAF;
        done(HDECODED::NUMBER, p + 1 + width, {});
        break;
    }
    case OP_BOOL_CONST:
        // Any byte beyond the two constants leaves the node undecoded.
        if (!has(p + 1, 1) || code[p + 1] > CONST_FALSE) break;
        d.value = code[p + 1] == CONST_TRUE;
        KORVO_RUNS(d, BoolConstant);
        done(HDECODED::FLAG, p + 2, {});
        break;
    case OP_EMPTY_WIDE:
    case OP_WIDE_LITERAL:
    case OP_WIDE_LITERAL_LONG: {
        const unsigned width = opcode == OP_EMPTY_WIDE ? 0 : opcode == OP_WIDE_LITERAL ? 1 : 2;
        if (!has(p + 1, width)) break;
        const unsigned n = width == 0 ? 0 : width == 1 ? code[p + 1] : ctx.Code16(p + 1);
        // n counts units of 2 bytes. An OP_WIDE_LITERAL of 3 units takes 1 + 1 + 6 = 8 bytes, so
        // the next instruction starts at p + 8.
        if (!has(p + 1 + width, 2 * uint64_t(n))) break;
        d.text = std::make_unique<HWSTRING>(n + 2, true);
        SetUnits(*d.text, &code[p + 1 + width], n);
        KORVO_RUNS(d, WideLiteral);
        done(HDECODED::WIDE, p + 1 + width + 2 * n, {});
        break;
    }
    case OP_ARITH:
    case OP_COMPARE: {
        if (!has(p + 1, 1)) break;
        const uint8_t sub = code[p + 1];
        if (sub > (opcode == OP_ARITH ? unsigned(ARITH_XOR) : unsigned(CMP_NE))) break;
        const HDECODED* a = number(p + 2);
        // Instructions vary in length, so the second operand's position is known only from the end
        // of the first. If the first fails, the second is not tried.
        const HDECODED* b = a ? number(a->end) : nullptr;
        if (!b) break;
        d.sub = sub;
        // Must come before the runs are chosen: Arithmetic and Compare look at the operands' forms
        // through d.operands, which done fills in.
        done(opcode == OP_ARITH ? HDECODED::NUMBER : HDECODED::FLAG, b->end, {a, b});
        if (opcode == OP_ARITH)
            Arithmetic(d, sub);
        else
            Compare(d, sub);
        break;
    }
    case OP_UNARY: {
        if (!has(p + 1, 1) || code[p + 1] > UN_COMPLEMENT) break;
        const HDECODED* a = number(p + 2);
        if (!a) break;
        d.sub = code[p + 1];
        Unary(d, code[p + 1]);
        done(HDECODED::NUMBER, a->end, {a});
        break;
    }
    case OP_LOGIC: {
        if (!has(p + 1, 1) || code[p + 1] > LOGIC_OR) break;
        const HDECODED* a = flag(p + 2);
        const HDECODED* b = a ? flag(a->end) : nullptr;
        if (!b) break;
        if (code[p + 1] == LOGIC_AND)
            KORVO_SUB_RUNS(d, Logic, LOGIC_AND);
        else
            KORVO_SUB_RUNS(d, Logic, LOGIC_OR);
        done(HDECODED::FLAG, b->end, {a, b});
        break;
    }
    case OP_NOT: {
        if (!has(p + 1, 1) || code[p + 1] != NOT_BOOL) break;
        const HDECODED* a = flag(p + 2);
        if (!a) break;
        KORVO_RUNS(d, Not);
        done(HDECODED::FLAG, a->end, {a});
        break;
    }
    case OP_GET_INT:
    case OP_GET_BOOL:
        if (!location(p + 1, &d.location)) break;
        if (opcode == OP_GET_INT) {
            // location has checked the first byte only. The executors read 4 bytes without
            // checking, so a number reaching past the end, such as one at dataSize - 2, must not
            // be decoded.
            if (!ctx.DataHas(d.location, 4)) break;
            KORVO_RUNS(d, GetNumber);
            // Lets a parent's quick run read the variable in place. Bools get no such mark,
            // because the shortcuts load 4-byte numbers.
            d.leaf = HDECODED::VARIABLE_LEAF;
            done(HDECODED::NUMBER, p + 5, {});
        } else {
            KORVO_RUNS(d, GetBool);
            done(HDECODED::FLAG, p + 5, {});
        }
        break;
    case OP_GET_INT_ARRAY:
    case OP_GET_BOOL_ARRAY: {
        // The base must lie in the data space even if the offset would bring the element back
        // inside. The element's own address is checked at each run.
        if (!location(p + 1, &d.location)) break;
        const HDECODED* offset = number(p + 5);
        if (!offset) break;
        if (opcode == OP_GET_INT_ARRAY) {
            // The name goes into the message of OutsideData, which the four array instructions for
            // numbers and bools share.
            d.name = "get number array";
            KORVO_RUNS(d, GetNumberElement);
            done(HDECODED::NUMBER, offset->end, {offset});
        } else {
            d.name = "get bool array";
            KORVO_RUNS(d, GetBoolElement);
            done(HDECODED::FLAG, offset->end, {offset});
        }
        break;
    }
    case OP_SET_INT: {
        const HDECODED* v = location(p + 1, &d.location) ? number(p + 5) : nullptr;
        // The fixed 4 bytes are checked here once, which lets SetNumber store without a check.
        if (!v || !ctx.DataHas(d.location, 4)) break;
        KORVO_RUNS(d, SetNumber);
        done(HDECODED::STATEMENT, v->end, {v});
        break;
    }
    case OP_SET_BOOL: {
        const HDECODED* v = location(p + 1, &d.location) ? flag(p + 5) : nullptr;
        if (!v) break;
        KORVO_RUNS(d, SetBool);
        done(HDECODED::STATEMENT, v->end, {v});
        break;
    }
    case OP_SET_INT_ARRAY:
    case OP_SET_BOOL_ARRAY: {
        const HDECODED* offset = location(p + 1, &d.location) ? number(p + 5) : nullptr;
        if (!offset) break;
        // The value follows the offset in the code, and SetElement runs them in that order.
        const HDECODED* v = opcode == OP_SET_INT_ARRAY ? number(offset->end) : flag(offset->end);
        if (!v) break;
        if (opcode == OP_SET_INT_ARRAY) {
            d.name = "set number array";
            // true selects the 4-byte number store and false, below, the 1-byte bool store. This
            // argument must agree with the kind of the value operand taken above.
            KORVO_SUB_RUNS(d, SetElement, true);
        } else {
            d.name = "set bool array ";
            KORVO_SUB_RUNS(d, SetElement, false);
        }
        done(HDECODED::STATEMENT, v->end, {offset, v});
        break;
    }
    case OP_WIDE_VAR: {
        if (!has(p + 1, 1)) break;
        const uint8_t sub = code[p + 1];
        if (sub > WV_GET_ARRAY || !location(p + 2, &d.location)) break;
        const bool element = sub == WV_SET_ARRAY || sub == WV_GET_ARRAY;
        const HDECODED* offset = element ? number(p + 6) : nullptr;
        if (element && !offset) break;
        // The opcode, the sub-operation and the 4-byte address take 6 bytes; an element has its
        // offset instruction after them.
        const uint32_t next = element ? offset->end : p + 6;
        // For a plain variable the header is checked once here. An element's address depends on
        // its offset, so its executor checks the header at each run.
        if (!element && !ctx.DataHas(d.location, 4)) break;
        if (sub == WV_GET) {
            KORVO_RUNS(d, GetWide);
            done(HDECODED::WIDE, next, {});
        } else if (sub == WV_GET_ARRAY) {
            KORVO_RUNS(d, GetWideElement);
            done(HDECODED::WIDE, next, {offset});
        } else {
            // Both stores take their text from the instruction that follows, which must give a
            // wide string.
            const HDECODED* v = wide(next);
            if (!v) break;
            if (element) {
                KORVO_RUNS(d, SetWideElement);
                done(HDECODED::STATEMENT, v->end, {offset, v});
            } else {
                KORVO_RUNS(d, SetWide);
                done(HDECODED::STATEMENT, v->end, {v});
            }
        }
        break;
    }
    case OP_CONCAT: {
        if (!has(p + 1, 1) || code[p + 1] != CAT_WIDE) break;
        const HDECODED* a = wide(p + 2);
        const HDECODED* b = a ? wide(a->end) : nullptr;
        if (!b) break;
        // The place where ConcatenateWide keeps its left text. Each node has its own, so a
        // concatenation nested in the right operand does not overwrite it.
        d.text = std::make_unique<HWSTRING>(20, true);
        KORVO_RUNS(d, ConcatenateWide);
        done(HDECODED::WIDE, b->end, {a, b});
        break;
    }
    // Other instructions have no tree form here: the node keeps its start and opcode and is not
    // marked complete.
    default: break;
    }
    // Returned whether complete or not, so the caller has to look at the kind before running it.
    return d;
}
