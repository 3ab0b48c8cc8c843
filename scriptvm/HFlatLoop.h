// A While loop whose condition is a decoded instruction (HDecodedCode.h) and
// whose body holds decoded instructions and blocks, decoded once more into flat
// code that one tight loop runs. Number operations read their operands in
// place (a literal, a variable in the data space, or the slot an earlier
// operation wrote) and write a slot, the number register and, for the
// operation under an assignment, the variable itself; other trees run as
// quick trees (TREE), blocks from their bytes (BYTES).
//
// The decoded statements between two blocks form a segment, counted towards
// the idle call at once when the call lies beyond it, else run statement by
// statement, each counted at once or run as an exact tree:
//
//   head:  SEGMENT  -> guarded 1       count the segment, or take its guarded form
//          <condition's operations>    a compare: false to the fix
//          <statements' operations>
//   rest1: BYTES    block              run from its bytes: it counts itself
//          SEGMENT  -> guarded 2
//          ...
//   restN: JUMP     head
//   guarded 1: GUARD statement ...     per statement: counted, or its exact tree
//          BRANCH                      after the condition: false to END
//          JUMP     rest1
//   fix:   FIX                         the part of segment 1 the condition ended
//   end:   END
//
// Statements run as ExecuteInstruction would run them, in the same order, with
// the same results in the same registers and the same errors at the same
// positions. A statement fails only by ending the run, which ends the loop;
// blocks still count as they close, so the count is put right first.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct HDECODED;
class HDECODED_CODE;
struct HEXECUTION_CONTEXT;

struct HFLAT_OP {
    // clang-format off
    // The operations follow their sub-operations' order, one row a family.
    enum Code : uint8_t {
        SEGMENT, GUARD, FIX, TREE, BYTES, BRANCH, JUMP, END, MOVE,
        ADD, SUB, MUL, DIV, AND, OR, XOR,
        PLUS, NEGATE, COMPLEMENT,
        EQ, LE, GE, LT, GT, NE,
    };
    // clang-format on
    Code code = END;
    uint32_t count = 0;  // SEGMENT, GUARD: the instructions counted; FIX: those given back
    uint32_t jump = 0;   // SEGMENT: its guarded form; GUARD: past the statement; compare, BRANCH: when false
    uint32_t next = 0;   // compare: when true
    uint32_t at = 0;     // BYTES: the block's position
    const HFLAT_OP* jumpTo = nullptr;  // the operations at jump and next, once the code is complete
    const HFLAT_OP* nextTo = nullptr;
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    uint8_t* out = nullptr;
    const HDECODED* tree = nullptr;  // the statement or operation, for its runs and its error position
    // Should the statement end the run: the statement, and what its SEGMENT or
    // GUARD counted from it on, of which the byte interpreter counts only the
    // instructions up to the one that failed.
    const HDECODED* statement = nullptr;
    uint32_t counted = 0;
};

struct HFLAT_LOOP {
    std::vector<HFLAT_OP> ops;
    std::deque<int32_t> slots;  // operation results; a deque keeps their places
    uint32_t height = 0;        // the highest statement tree's operand levels
};

// The flat form of the While whose condition starts at condition and whose body
// ends at end; null when an instruction in it is not decoded.
std::unique_ptr<HFLAT_LOOP> BuildFlatLoop(HDECODED_CODE& decoded, const HEXECUTION_CONTEXT& ctx, uint32_t condition,
                                          uint32_t end);

class HSCRIPT_PROCESSOR;
// Runs the loop to its end, or to the end of the run.
void RunFlatLoop(HSCRIPT_PROCESSOR& processor, HEXECUTION_CONTEXT& ctx, const HFLAT_LOOP& loop);
