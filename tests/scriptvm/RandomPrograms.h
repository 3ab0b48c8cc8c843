// Random programs that mostly make sense: nested expressions over number, bool
// and wide-string variables and arrays, stores, host data that shows values,
// If, While and Forever blocks with counters that end them, and now and then a
// fault (a division by zero, an element outside the data space, a string that
// does not fit, an unknown sub-operation) so that the error paths run too.
#pragma once

#include "KorvoAsm.h"

#include <random>
#include <string>
#include <vector>

namespace korvo_asm {

// Programs are built by recursive descent: Statement picks a statement and calls Number, Bool and
// Wide for its operands, with each operator emitted before its operands. The depth argument ends
// the recursion, because past a fixed depth the picks narrow to cases that soon end. Every choice
// is drawn from m_rng, so adding, removing or reordering a draw changes the program that a given
// seed yields.
class RandomProgram {
public:
    // Data space: numbers at 0..4*kNumbers, bools after them, then wide strings
    // of kWideCapacity characters each.
    static constexpr uint32_t kNumbers = 8, kBools = 4, kWides = 3, kWideCapacity = 12;
    static constexpr uint32_t kBoolsAt = 4 * kNumbers;
    static constexpr uint32_t kWidesAt = kBoolsAt + kBools;
    // Four bytes besides two for each character: 4 + 2 * 12 = 28. The strings therefore start at
    // 36, 64 and 92, and the data space ends at 120.
    static constexpr uint32_t kWideSize = 4 + 2 * kWideCapacity;
    static constexpr uint32_t kDataSize = kWidesAt + kWides * kWideSize;

    explicit RandomProgram(std::mt19937& rng) : m_rng(rng) {}

    Bytes Image()
    {
        Asm a;
        const int statements = 1 + Pick(12);
        for (int i = 0; i < statements; ++i)
            Statement(a, 0);
        std::vector<Initializer> inits;
        for (uint32_t w = 0; w < kWides; ++w)
            inits.push_back(WideVariable(kWidesAt + w * kWideSize, uint16_t(kWideCapacity)));
        // The qualified name is needed because the member Image hides the namespace function.
        return korvo_asm::Image(a, kDataSize, inits);
    }

private:
    // n must be above zero; the result lies in 0..n-1.
    int Pick(int n) { return int(m_rng() % unsigned(n)); }
    bool Rarely() { return Pick(40) == 0; }

    // Draws from all eight numbers, including the last three, which CounterAt hands out to loops.
    uint32_t NumberAt() { return 4 * uint32_t(Pick(kNumbers)); }
    uint32_t BoolAt() { return kBoolsAt + uint32_t(Pick(kBools)); }
    uint32_t WideAt() { return kWidesAt + kWideSize * uint32_t(Pick(kWides)); }

    // An element offset: mostly inside the array, now and then outside.
    void Offset(Asm& a, uint32_t step, uint32_t count, int depth)
    {
        if (Rarely()) return Number(a, depth + 1);
        // Either a constant multiple of step or step * (number & (count - 1)), worked out when the
        // script runs. The mask keeps the element below count whatever the number holds. For the
        // three strings the mask is 2, so the computed form reaches elements 0 and 2, at offsets 0
        // and 56.
        if (Pick(2))
            a.i32(int32_t(step * uint32_t(Pick(int(count)))));
        else
            a.b({OP_ARITH, ARITH_MUL})
                .b({OP_INT8, uint8_t(step)})
                .b({OP_ARITH, ARITH_AND})
                .getInt(NumberAt())
                .b({OP_INT8, uint8_t(count - 1)});
    }

    void Number(Asm& a, int depth)
    {
        // Past depth 4 only cases 0 to 3 remain, and none of them calls another generator.
        const int choice = depth > 4 ? Pick(4) : Pick(10);
        switch (choice) {
        case 0: a.b({OP_INT8, uint8_t(Pick(256))}); return;
        case 1: a.getInt(NumberAt()); return;
        case 2: a.i32(int32_t(m_rng())); return;
        case 3: Pick(2) ? a.b({OP_ZERO}) : a.b({OP_INT16}).u16(uint16_t(m_rng())); return;
        case 4:
        case 5:
        case 6: {
            uint8_t sub = uint8_t(Pick(7));
            // Pick(7) gives 0 to 6, so 9 is outside the usual sub-operations.
            if (Rarely()) sub = 9;
            a.b({OP_ARITH, sub});
            Number(a, depth + 1);
            // Divisions mostly by something other than zero.
            if (sub == ARITH_DIV && Pick(8))
                a.b({OP_INT8, uint8_t(1 + Pick(9))});
            else
                Number(a, depth + 1);
            return;
        }
        case 7: a.b({OP_UNARY, uint8_t(Pick(3))}); return Number(a, depth + 1);
        case 8: a.b({OP_GET_INT_ARRAY}).u32(0); return Offset(a, 4, kNumbers, depth);
        default: a.b({OP_WIDE, W_LENGTH}); return Wide(a, depth + 1);
        }
    }

    void Bool(Asm& a, int depth)
    {
        // Comparisons stay possible past depth 4. The recursion still ends there, because Number
        // is then called at a depth where it emits a single operand.
        switch (depth > 4 ? Pick(3) : Pick(8)) {
        case 0: Pick(2) ? a.t() : a.f(); return;
        case 1: a.b({OP_GET_BOOL}).u32(BoolAt()); return;
        case 2:
        case 3:
        case 4:
            a.b({OP_COMPARE, uint8_t(Rarely() ? 6 : Pick(6))});
            Number(a, depth + 1);
            return Number(a, depth + 1);
        case 5:
            a.b({OP_LOGIC, uint8_t(Pick(2))});
            Bool(a, depth + 1);
            return Bool(a, depth + 1);
        case 6: a.b({OP_NOT, 0}); return Bool(a, depth + 1);
        default: a.b({OP_GET_BOOL_ARRAY}).u32(kBoolsAt); return Offset(a, 1, kBools, depth);
        }
    }

    void Wide(Asm& a, int depth)
    {
        static const char* const texts[] = {"", "a", "xyz", "12-3/4", "longer text"};
        switch (depth > 3 ? Pick(3) : Pick(6)) {
        case 0: a.w(texts[Pick(5)]); return;
        case 1: a.b({OP_WIDE_VAR, WV_GET}).u32(WideAt()); return;
        case 2: a.b({OP_EMPTY_WIDE}); return;
        case 3:
        case 4:
            a.b({OP_CONCAT, CAT_WIDE});
            Wide(a, depth + 1);
            return Wide(a, depth + 1);
        default: a.b({OP_WIDE_VAR, WV_GET_ARRAY}).u32(kWidesAt); return Offset(a, kWideSize, kWides, depth);
        }
    }

    // The counter that ends a loop of this depth: one of the last numbers,
    // counting down from a few passes.
    static uint32_t CounterAt(int depth) { return 4 * (kNumbers - 1 - uint32_t(depth) % 3); }

    void Statement(Asm& a, int depth)
    {
        // Blocks open only at depths 0 to 2, so at most three nest, and CounterAt gives them
        // different counters: the numbers at 28, 24 and 20.
        switch (depth > 2 ? Pick(6) : Pick(10)) {
        case 0: a.setInt(NumberAt()); return Number(a, 1);
        case 1: a.b({OP_SET_BOOL}).u32(BoolAt()); return Bool(a, 1);
        case 2: a.b({OP_WIDE_VAR, WV_SET}).u32(WideAt()); return Wide(a, 1);
        case 3: a.hostNumber(); return Number(a, 1);
        case 4: a.hostBool(); return Bool(a, 1);
        case 5: a.host(); return Wide(a, 1);
        case 6: {
            // f marks the start of the else part and e the end of the block. Without an else part
            // both marks fall on the same place.
            const std::string f = Mark(), e = Mark();
            a.b({OP_IF}).at16(f).at16(e);
            Bool(a, 1);
            Body(a, depth);
            a.mark(f);
            if (Pick(2)) Body(a, depth);
            a.mark(e);
            return;
        }
        case 7: {
            const std::string e = Mark();
            const uint32_t counter = CounterAt(depth);
            a.setInt(counter).b({OP_INT8, uint8_t(Pick(5))});
            // The condition is (counter > 0) AND a random Bool, so a start value of 0 skips the
            // body.
            a.b({OP_WHILE}).at16(e).b({OP_LOGIC, LOGIC_AND, OP_COMPARE, CMP_GT}).getInt(counter).b({OP_ZERO});
            Bool(a, 1);
            // The decrement comes before the random statements, so each pass counts down whatever
            // the body does afterwards.
            a.setInt(counter).b({OP_ARITH, ARITH_SUB}).getInt(counter).b({OP_INT8, 1});
            Body(a, depth);
            a.mark(e);
            return;
        }
        case 8: {
            const std::string e = Mark();
            const uint32_t counter = CounterAt(depth);
            a.setInt(counter).b({OP_INT8, uint8_t(1 + Pick(4))});
            a.b({OP_FOREVER}).at16(e);
            a.setInt(counter).b({OP_ARITH, ARITH_SUB}).getInt(counter).b({OP_INT8, 1});
            Body(a, depth);
            const std::string f = Mark(), g = Mark();
            // The exit test stands at the end of the pass: a start value of 1 drops to 0, runs the
            // body once and leaves. Both marks follow the exit, so this If has no else part.
            a.b({OP_IF}).at16(f).at16(g).b({OP_COMPARE, CMP_LE}).getInt(counter).b({OP_ZERO});
            a.exit().mark(f).mark(g);
            a.mark(e);
            return;
        }
        default:
            a.b({OP_SET_INT_ARRAY}).u32(0);
            Offset(a, 4, kNumbers, 0);
            return Number(a, 1);
        }
    }

    void Body(Asm& a, int depth)
    {
        for (int i = 1 + Pick(3); i > 0; --i)
            Statement(a, depth + 1);
    }

    // The number grows for the life of the object, so nested blocks never share a mark name.
    std::string Mark() { return "m" + std::to_string(m_marks++); }

    // Held by reference: the caller's generator must outlive this object and moves on with each
    // draw.
    std::mt19937& m_rng;
    int m_marks = 0;
};

}  // namespace korvo_asm
