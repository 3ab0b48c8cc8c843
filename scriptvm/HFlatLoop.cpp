// Building a While's flat code (HFlatLoop.h) from its decoded statements, and
// the loop that runs it.
#include "scriptvm/HFlatLoop.h"

#include "scriptvm/HDecodedCode.h"
#include "scriptvm/HExecutionContext.h"
#include "scriptvm/HScriptProcessor.h"
#include "scriptvm/NumberOperations.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

// Compiles a While into one array of operations and runs it, so that an iteration need not look up
// and dispatch each statement again. BuildFlatLoop gathers the condition and the body's
// statements, Builder lays out their operations, and HDECODED_CODE::Loop keeps the result for
// later runs of the same While. HFLAT_RUNNER then follows the array until the condition fails or
// the run ends. Operations hold raw addresses into the data space, the decoded trees and the
// loop's own slots, so none of these may move while the flat form exists.
static_assert(std::endian::native == std::endian::little);
// Builder gets an operation's code by adding the sub-operation number to the first code of its
// group, for example ADD + ARITH_XOR for XOR. These checks hold the two numberings together;
// reordering either one would select the wrong operation.
static_assert(HFLAT_OP::ADD + int(ARITH_XOR) == HFLAT_OP::XOR && HFLAT_OP::ADD + int(ARITH_DIV) == HFLAT_OP::DIV);
static_assert(HFLAT_OP::PLUS + int(UN_COMPLEMENT) == HFLAT_OP::COMPLEMENT);
static_assert(HFLAT_OP::EQ + int(CMP_NE) == HFLAT_OP::NE);

// Jump targets placed last, filled in when the code is complete.
constexpr uint32_t kFix = UINT32_MAX - 1, kEnd = UINT32_MAX;

// A statement of the loop: a decoded tree, or a block run from its bytes.
struct Item {
    // Points into the decoded code, whose nodes stay where they are while further instructions are
    // decoded.
    const HDECODED* tree;  // null for a block
    uint32_t at;
};

// Lays out each segment twice. The fast form pays for all its instructions at once in the SEGMENT
// operation; the guarded form, placed after the loop's closing jump, pays statement by statement
// and is taken when the next idle call may fall inside the segment. Blocks appear once, between
// the fast forms, and both forms continue at the same operation behind the segment.
class Builder {
public:
    Builder(HFLAT_LOOP& loop, const HEXECUTION_CONTEXT& ctx) : m_loop(loop), m_ctx(ctx) {}

    // items[0] is the condition; the decoded items between two blocks form a segment.
    void Build(const std::vector<Item>& items)
    {
        struct Segment {
            size_t first, last;  // items
            size_t op, rest;     // its SEGMENT, and the operation after its fast form
        };
        std::vector<Segment> segments;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].tree) {
                Emit(HFLAT_OP::BYTES, nullptr).at = items[i].at;
                continue;
            }
            Segment segment{i, i, m_loop.ops.size(), 0};
            uint32_t count = 0;
            for (; i < items.size() && items[i].tree; ++i) {
                count += items[i].tree->size;
                // The greatest height is kept for the whole loop, because the quick trees and flat
                // operations check no nesting depth while they run.
                m_loop.height = std::max(m_loop.height, items[i].tree->height);
            }
            // Steps back to the segment's last item, since the outer loop's increment moves on to
            // the block that ended it.
            segment.last = --i;
            Emit(HFLAT_OP::SEGMENT, nullptr).count = count;
            for (size_t k = segment.first; k <= segment.last; ++k) {
                // Records what is still paid for from this statement on. With statements of 3, 4
                // and 2 instructions, SEGMENT takes 9 and the statements record 9, 6 and 2, which
                // is what a failure needs to give back the part that did not run.
                Counting(*items[k].tree, count);
                Fast(*items[k].tree, k == 0);
                count -= items[k].tree->size;
            }
            segment.rest = m_loop.ops.size();
            segments.push_back(segment);
        }
        // Operation 0 is the SEGMENT that starts with the condition, so jumping there begins the
        // next iteration, payment included.
        Emit(HFLAT_OP::JUMP, nullptr).jump = 0;
        for (const Segment& segment : segments) {
            m_loop.ops[segment.op].jump = uint32_t(m_loop.ops.size());
            for (size_t k = segment.first; k <= segment.last; ++k) {
                Counting(*items[k].tree, items[k].tree->size);
                Guarded(*items[k].tree, k == 0);
            }
            Emit(HFLAT_OP::JUMP, nullptr).jump = uint32_t(segment.rest);
        }
        const uint32_t fix = uint32_t(m_loop.ops.size());
        Counting(*items[0].tree, 0);
        // A condition that turns false in the fast form has already paid for the statements after
        // it in its segment. If that segment counts 9 and the condition is 3 of them, FIX returns
        // 6 and then runs on into END.
        Emit(HFLAT_OP::FIX, nullptr).count = m_loop.ops[0].count - items[0].tree->size;
        const uint32_t end = uint32_t(m_loop.ops.size());
        Emit(HFLAT_OP::END, nullptr);
        for (HFLAT_OP& op : m_loop.ops) {
            for (uint32_t* target : {&op.jump, &op.next}) {
                if (*target == kFix) *target = fix;
                if (*target == kEnd) *target = end;
            }
            // Addresses are taken only now because the array may move whenever an operation is
            // added. Nothing may be added to it after this pass.
            op.jumpTo = m_loop.ops.data() + op.jump;
            op.nextTo = m_loop.ops.data() + op.next;
        }
    }

private:
    // The statement the operations that follow belong to, and what was counted from it on.
    void Counting(const HDECODED& statement, uint32_t counted)
    {
        m_statement = &statement;
        m_counted = counted;
    }

    // A statement counted with its segment; a false condition gives back the
    // rest of the segment.
    void Fast(const HDECODED& d, bool condition)
    {
        const size_t compare = Statement(d);
        if (compare != SIZE_MAX) {
            // A comparison has two exits. As the condition it goes on when true and to FIX when
            // false; as a plain statement both exits lead to the next operation, as only its
            // registers matter.
            m_loop.ops[compare].next = uint32_t(compare + 1);
            m_loop.ops[compare].jump = condition ? kFix : uint32_t(compare + 1);
        } else if (condition) {
            // A condition without a flat comparison leaves its result in the bool register, so a
            // separate operation has to test it.
            Emit(HFLAT_OP::BRANCH, &d).jump = kFix;
        }
    }
    // A statement counted by itself, or run as its exact tree.
    void Guarded(const HDECODED& d, bool condition)
    {
        const size_t guard = m_loop.ops.size();
        Emit(HFLAT_OP::GUARD, &d).count = d.size;
        const size_t compare = Statement(d);
        uint32_t after = uint32_t(m_loop.ops.size());
        if (condition) {
            Emit(HFLAT_OP::BRANCH, &d).jump = kEnd;
            // After the exact tree has run, the guard continues at the BRANCH, which reads the
            // bool register. A flat comparison has already chosen its way and goes past the
            // BRANCH. A false condition leads straight to END here, not to FIX, because only the
            // condition itself was paid for.
            m_loop.ops[guard].jump = after++;
        } else {
            m_loop.ops[guard].jump = after;
        }
        if (compare != SIZE_MAX) {
            m_loop.ops[compare].next = after;
            m_loop.ops[compare].jump = condition ? kEnd : after;
        }
    }

    // The statement's operations, or its quick tree; the compare at its top, if any.
    size_t Statement(const HDECODED& d)
    {
        // Operands may already have emitted operations when a later one turns out to have no flat
        // form. Cutting back to this mark removes them, and the whole statement runs as its quick
        // tree instead. Slots already handed out just stay unused.
        const size_t mark = m_loop.ops.size();
        size_t compare = SIZE_MAX;
        bool flat = false;
        switch (d.opcode) {
        case OP_SET_INT: {
            uint8_t* variable = Data(d.location);
            const HDECODED& value = *d.operands[0];
            // A literal or variable yields no operation that could write the target, so it needs a
            // MOVE. Any other value has its topmost operation write straight into the variable: x
            // = x + 1 becomes a single ADD with x as both operand and output.
            if (value.leaf != HDECODED::NO_LEAF) {
                const uint8_t* from = Number(value, nullptr);
                HFLAT_OP& move = Emit(HFLAT_OP::MOVE, &d);
                move.a = from;
                move.out = variable;
                flat = true;
            } else {
                flat = Number(value, variable) != nullptr;
            }
            break;
        }
        case OP_ARITH:
        case OP_UNARY: flat = Number(d, nullptr) != nullptr; break;
        case OP_COMPARE: {
            const uint8_t* a = Number(*d.operands[0], nullptr);
            const uint8_t* b = a ? Number(*d.operands[1], nullptr) : nullptr;
            if (!b) break;
            compare = m_loop.ops.size();
            HFLAT_OP& op = Emit(HFLAT_OP::Code(HFLAT_OP::EQ + d.sub), &d);
            op.a = a;
            op.b = b;
            flat = true;
            break;
        }
        default: break;
        }
        if (!flat) {
            m_loop.ops.resize(mark);
            Emit(HFLAT_OP::TREE, &d);
            return SIZE_MAX;
        }
        return compare;
    }

    HFLAT_OP& Emit(HFLAT_OP::Code code, const HDECODED* tree)
    {
        // The reference returned is good only until the next Emit, which may move the array;
        // callers therefore work out operand addresses first.
        HFLAT_OP& op = m_loop.ops.emplace_back();
        op.code = code;
        op.tree = tree;
        op.statement = m_statement;
        op.counted = m_counted;
        return op;
    }
    uint8_t* Data(uint32_t location) const { return m_ctx.data.get() + location; }
    uint8_t* Slot()
    {
        // Operations keep this address, so the container must not move its elements when it grows.
        m_loop.slots.push_back(0);
        return reinterpret_cast<uint8_t*>(&m_loop.slots.back());
    }

    // Where a number operand's value is once its operations have run (out, when
    // given, for an operation); null when it has no flat form.
    const uint8_t* Number(const HDECODED& d, uint8_t* out)
    {
        if (d.leaf == HDECODED::LITERAL_LEAF) return reinterpret_cast<const uint8_t*>(&d.value);
        if (d.leaf == HDECODED::VARIABLE_LEAF) return Data(d.location);
        HFLAT_OP::Code code;
        const uint8_t* a = nullptr;
        const uint8_t* b = nullptr;
        if (d.opcode == OP_ARITH) {
            // Operands are emitted before their operation and from left to right, so values are
            // ready when read and a division by zero in the left operand ends the run before the
            // right one is evaluated.
            a = Number(*d.operands[0], nullptr);
            b = a ? Number(*d.operands[1], nullptr) : nullptr;
            if (!b) return nullptr;
            code = HFLAT_OP::Code(HFLAT_OP::ADD + d.sub);
        } else if (d.opcode == OP_UNARY) {
            a = Number(*d.operands[0], nullptr);
            if (!a) return nullptr;
            code = HFLAT_OP::Code(HFLAT_OP::PLUS + d.sub);
        } else {
            return nullptr;
        }
        // Only the outermost operation gets the caller's target. For x = (x + 1) * (x + 2) both
        // sums go to slots, so x keeps its old value until the product is stored.
        uint8_t* const to = out ? out : Slot();
        HFLAT_OP& op = Emit(code, &d);
        op.a = a;
        op.b = b;
        op.out = to;
        return to;
    }

    HFLAT_LOOP& m_loop;
    const HEXECUTION_CONTEXT& m_ctx;
    const HDECODED* m_statement = nullptr;
    uint32_t m_counted = 0;
};

// Copies bytes because a data location need not be aligned for an int32_t. The data space is
// little-endian, and with a little-endian host the same load also serves literals and slots.
int32_t Load(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

// Returns null when the condition is not decoded as a flag or when the body holds an instruction
// that is neither decoded nor a block. One such instruction leaves the entire While without a flat
// form.
std::unique_ptr<HFLAT_LOOP> BuildFlatLoop(HDECODED_CODE& decoded, const HEXECUTION_CONTEXT& ctx, uint32_t condition,
                                          uint32_t end)
{
    const HDECODED& test = decoded.At(ctx, condition);
    if (test.kind != HDECODED::FLAG) return nullptr;
    std::vector<Item> items{{&test, condition}};
    for (uint32_t at = test.end; at < end;) {
        const HDECODED& d = decoded.At(ctx, at);
        if (d.kind != HDECODED::FROM_BYTES) {
            items.push_back({&d, at});
            at = d.end;
            continue;
        }
        // Of the instructions not decoded, only blocks: each ends at its end
        // location unless it ends the run.
        const uint8_t opcode = ctx.code[at];
        if (opcode != OP_IF && opcode != OP_WHILE && opcode != OP_DO_WHILE && opcode != OP_FOREVER) return nullptr;
        const unsigned locations = HINSTRUCTION_TYPES::BlockLocations(opcode);
        if (!ctx.CodeHas(uint64_t(at) + 1, 2 * locations)) return nullptr;
        // The 16-bit locations follow the opcode byte and the last one is the block's end. With
        // two locations it is read from at + 3.
        const uint32_t blockEnd = ctx.Code16(at + 1 + 2 * (locations - 1));
        // The walk must move forward: an end at or before the block's own start would make it go
        // round forever.
        if (blockEnd <= at) return nullptr;
        items.push_back({nullptr, at});
        at = blockEnd;
    }
    auto loop = std::make_unique<HFLAT_LOOP>();
    Builder(*loop, ctx).Build(items);
    return loop;
}

const HFLAT_LOOP* HDECODED_CODE::Loop(const HEXECUTION_CONTEXT& ctx, uint32_t position, uint32_t condition,
                                      uint32_t end)
{
    At(ctx, position);
    if (!m_index || !m_index[position]) return nullptr;
    HDECODED& d = *m_index[position];
    if (!d.loopTried) {
        // Set before building, so that a While without a flat form is tried once and afterwards
        // answers null at once. The node only points to the loop; m_loops owns it.
        d.loopTried = true;
        if (auto loop = BuildFlatLoop(*this, ctx, condition, end)) {
            d.loop = loop.get();
            m_loops.push_back(std::move(loop));
        }
    }
    return d.loop;
}

struct HFLAT_RUNNER {
    using P = HSCRIPT_PROCESSOR;

    template <uint8_t Sub>
    [[gnu::always_inline]] static void Arithmetic(HEXECUTION_CONTEXT& ctx, const HFLAT_OP& op)
    {
        const int32_t r = KorvoArithmetic(Sub, Load(op.a), Load(op.b));
        // Both operands are loaded before the store, so the output may be the same variable as
        // either of them. The number register is updated too, because instructions run from their
        // bytes may read it next.
        Store(op.out, r);
        ctx.number = r;
    }
    template <uint8_t Sub>
    [[gnu::always_inline]] static void Unary(HEXECUTION_CONTEXT& ctx, const HFLAT_OP& op)
    {
        const int32_t r = KorvoUnary(Sub, Load(op.a));
        Store(op.out, r);
        ctx.number = r;
    }
    // The bool register gets the result and the number register the second
    // operand, the last number the comparison read.
    template <uint8_t Relation>
    [[gnu::always_inline]] static bool Compare(HEXECUTION_CONTEXT& ctx, const HFLAT_OP& op)
    {
        const int32_t b = Load(op.b);
        const bool r = KorvoCompare(Relation, Load(op.a), b);
        ctx.number = b;
        ctx.boolean = r;
        return r;
    }

    // Nothing is returned: a false condition and an ended run both leave through END, and the
    // context's flags tell them apart. The caller must have made sure that loop.height still fits
    // below the nesting limit. Flat operations do not advance the IP; only steps that call out of
    // this function set it.
    static void Run(P& p, HEXECUTION_CONTEXT& ctx, const HFLAT_LOOP& loop)
    {
        // Threaded: each operation ends in its own jump to the next one's code.
        // clang-format off
        static const void* const kCode[] = {
            &&segment, &&guard, &&fix, &&tree, &&bytes, &&branch, &&jump, &&end, &&move,
            &&add, &&sub, &&mul, &&div, &&and_, &&or_, &&xor_,
            &&plus, &&negate, &&complement,
            &&eq, &&le, &&ge, &&lt, &&gt, &&ne,
        };
        // clang-format on
        static_assert(std::size(kCode) == HFLAT_OP::NE + 1);
// The table is indexed by operation code, so labels must stand in the order of the enumerators.
// The assertion above compares only the number of entries.
#define KORVO_NEXT goto* kCode[op->code]
// A branch, not a selected address: the next operation's address then waits
// on no loaded value.
#define KORVO_BRANCH(taken)                                                                                            \
    if (taken) {                                                                                                       \
        op = op->nextTo;                                                                                               \
        KORVO_NEXT;                                                                                                    \
    }                                                                                                                  \
    op = op->jumpTo;                                                                                                   \
    KORVO_NEXT

        const unsigned depth = ctx.depth + 1;  // the statements' nesting depth
        // Kept in a local while only operations run: their stores may alias anything.
        unsigned countdown = p.m_idleCountdown;
        const HFLAT_OP* op = loop.ops.data();
        KORVO_NEXT;

    segment:
        // Strictly greater, so the countdown never reaches zero in the fast form. For a segment of
        // 9, a countdown of 10 pays and leaves 1, while 9 goes to the guarded form. With three
        // statements of 3 there, the first two pay, leaving 3, and the last runs as its exact
        // tree.
        if (countdown > op->count) {
            countdown -= op->count;
            ++op;
        } else {
            op = op->jumpTo;
        }
        KORVO_NEXT;
    guard:
        if (countdown > op->count) {
            countdown -= op->count;
            ++op;
            KORVO_NEXT;
        } else {
            const HDECODED& d = *op->tree;
            // The exact tree counts down by itself and may make the idle call, so the member must
            // be current before it runs and read again afterwards.
            p.m_idleCountdown = countdown;
            const bool ok = d.exactTop(p, ctx, d, depth);
            countdown = p.m_idleCountdown;
            ctx.ip = d.end;
            if (!ok || p.Flagged(ctx)) goto end;
            op = op->jumpTo;
            KORVO_NEXT;
        }
    fix:
        countdown += op->count;
        ++op;
        KORVO_NEXT;
    tree : {
        const HDECODED& d = *op->tree;
        p.m_idleCountdown = countdown;
        const bool ok = d.quickTop(p, ctx, d, depth);
        countdown = p.m_idleCountdown;
        ctx.ip = d.end;
        if (!ok) {
            // Replaces the advance payment by what really ran. If 6 were paid from this statement
            // on and it failed at its second counted instruction, 4 are returned.
            countdown += op->counted - CountedUpTo(d, ctx.failed);
            goto end;
        }
        if (p.Flagged(ctx)) goto end;
        ++op;
        KORVO_NEXT;
    }
    bytes : {
        p.m_idleCountdown = countdown;
        // ExecuteInstruction finds the block through the IP and does its own counting, so both the
        // IP and the countdown are handed over first.
        ctx.ip = op->at;
        const bool ok = p.ExecuteInstruction(ctx);
        countdown = p.m_idleCountdown;
        if (!ok) goto end;
        ++op;
        KORVO_NEXT;
    }
    branch:
        if (ctx.boolean) {
            ++op;
            KORVO_NEXT;
        }
        op = op->jumpTo;
        KORVO_NEXT;
    jump:
        op = op->jumpTo;
        KORVO_NEXT;
    move : {
        const int32_t v = Load(op->a);
        ctx.number = v;
        Store(op->out, v);
        ++op;
        KORVO_NEXT;
    }
    div:
        if (Load(op->b) == 0) {
            p.m_idleCountdown = countdown;
            // The IP must stand behind the division before Fail is called, as the message prints
            // it. The zero test comes before the operation, so nothing is stored.
            ctx.ip = op->tree->end;
            ctx.failed = op->tree;
            p.Fail(ctx, "Division by zero: IP = %08X", ctx.ip);
            // The failing node may lie deep inside its statement, so the count is taken over the
            // statement's whole tree, up to that node.
            countdown = p.m_idleCountdown + op->counted - CountedUpTo(*op->statement, ctx.failed);
            goto end;
        }
        Arithmetic<ARITH_DIV>(ctx, *op++);
        KORVO_NEXT;
    add:
        Arithmetic<ARITH_ADD>(ctx, *op++);
        KORVO_NEXT;
    sub:
        Arithmetic<ARITH_SUB>(ctx, *op++);
        KORVO_NEXT;
    mul:
        Arithmetic<ARITH_MUL>(ctx, *op++);
        KORVO_NEXT;
    and_:
        Arithmetic<ARITH_AND>(ctx, *op++);
        KORVO_NEXT;
    or_:
        Arithmetic<ARITH_OR>(ctx, *op++);
        KORVO_NEXT;
    xor_:
        Arithmetic<ARITH_XOR>(ctx, *op++);
        KORVO_NEXT;
    plus:
        Unary<UN_PLUS>(ctx, *op++);
        KORVO_NEXT;
    negate:
        Unary<UN_NEGATE>(ctx, *op++);
        KORVO_NEXT;
    complement:
        Unary<UN_COMPLEMENT>(ctx, *op++);
        KORVO_NEXT;
    eq:
        KORVO_BRANCH(Compare<CMP_EQ>(ctx, *op));
    le:
        KORVO_BRANCH(Compare<CMP_LE>(ctx, *op));
    ge:
        KORVO_BRANCH(Compare<CMP_GE>(ctx, *op));
    lt:
        KORVO_BRANCH(Compare<CMP_LT>(ctx, *op));
    gt:
        KORVO_BRANCH(Compare<CMP_GT>(ctx, *op));
    ne:
        KORVO_BRANCH(Compare<CMP_NE>(ctx, *op));
#undef KORVO_NEXT
#undef KORVO_BRANCH
    end:
        // Every exit passes here, because the local countdown would otherwise be lost and the next
        // idle call would come at the wrong time.
        p.m_idleCountdown = countdown;
    }
};

void RunFlatLoop(HSCRIPT_PROCESSOR& processor, HEXECUTION_CONTEXT& ctx, const HFLAT_LOOP& loop)
{
    HFLAT_RUNNER::Run(processor, ctx, loop);
}
