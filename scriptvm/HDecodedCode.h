// The code of a run decoded once, beside the code itself.
//
// An instruction of a fixed shape whose operands are all such instructions is
// decoded at its first run into a tree: every check that depends on the code
// alone (sub-operation numbers, operand types, locations inside the spaces,
// enough bytes left) is made once, and running it calls each node's executor
// directly. Each node still leaves its value in its result register, exactly
// where the instruction read from its bytes would, so the instructions that
// still run from their bytes (blocks, device and host operations, everything
// of another shape) read their operands as before. An instruction that fails a
// check is not decoded: it runs from its bytes and reports what it reports.
#pragma once

#include "scriptvm/HFlatLoop.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class HSCRIPT_PROCESSOR;
class HWSTRING;
struct HEXECUTION_CONTEXT;
struct HDECODED;

// A number operand's value, and false when the instruction ended the run.
struct HDECODED_NUMBER {
    int32_t value;
    bool ok;
};
struct HDECODED_FLAG {
    bool value;
    bool ok;
};

// depth is the node's own nesting depth, as the run's depth counter would be.
using HDECODED_NUMBER_RUN = HDECODED_NUMBER (*)(HSCRIPT_PROCESSOR&, HEXECUTION_CONTEXT&, const HDECODED&,
                                                unsigned depth);
using HDECODED_FLAG_RUN = HDECODED_FLAG (*)(HSCRIPT_PROCESSOR&, HEXECUTION_CONTEXT&, const HDECODED&, unsigned depth);
// Wide-string values (in the wide register) and statements: false when the run ends.
using HDECODED_STEP_RUN = bool (*)(HSCRIPT_PROCESSOR&, HEXECUTION_CONTEXT&, const HDECODED&, unsigned depth);

struct HDECODED {
    enum Kind : uint8_t { FROM_BYTES, NUMBER, FLAG, WIDE, STATEMENT };
    union Run {
        HDECODED_NUMBER_RUN number;
        HDECODED_FLAG_RUN flag;
        HDECODED_STEP_RUN step;
    };

    Kind kind = FROM_BYTES;
    uint8_t opcode = 0, sub = 0;  // the instruction and, of an operation, its sub-operation
    uint32_t start = 0, end = 0;  // the instruction's bytes, operands included
    uint32_t size = 0;            // instructions in the tree
    uint32_t height = 0;          // operand levels below the node
    // quick: no depth checks and no idle counting, for a tree that can neither
    // reach the nesting limit nor the next idle call; exact: both, per node.
    Run quick{}, exact{};
    // The same, for the node at the top of an instruction: whatever its kind,
    // false when the run ends.
    HDECODED_STEP_RUN quickTop = nullptr, exactTop = nullptr;
    // A number literal or variable, which its users read in place.
    enum Leaf : uint8_t { NO_LEAF, LITERAL_LEAF, VARIABLE_LEAF } leaf = NO_LEAF;
    int32_t value = 0;      // a literal's number or bool
    uint32_t location = 0;  // a variable's data location
    const HDECODED* operands[3] = {};
    // Of a binary operation: its literal operands' values and its variable
    // operands' locations, for the quick runs that read them in place.
    int32_t leaves[2] = {};
    const char* name = "";           // the instruction's word in messages
    std::unique_ptr<HWSTRING> text;  // a wide literal's text; a concatenation's first part
    // Of a While: its flat form (HFlatLoop.h), once tried.
    const HFLAT_LOOP* loop = nullptr;
    bool loopTried = false;
};

// The instructions of the tree top that the byte interpreter counts when failed
// ends the run in it: those run before failed, failed itself and the ones it
// stands in. All of them when failed is not in the tree.
unsigned CountedUpTo(const HDECODED& top, const HDECODED* failed);

// Decoded instructions by code position, built as runs reach them.
class HDECODED_CODE {
public:
    HDECODED_CODE() = default;
    HDECODED_CODE(const HDECODED_CODE&) = delete;
    HDECODED_CODE& operator=(const HDECODED_CODE&) = delete;
    ~HDECODED_CODE();

    // position must lie inside the context's code.
    const HDECODED& At(const HEXECUTION_CONTEXT& ctx, uint32_t position)
    {
        HDECODED* d = m_index ? m_index[position] : nullptr;
        return d ? *d : Decode(ctx, position, 0);
    }

    // The flat form of the While at position (its condition at condition, its
    // body ending at end), built at its first run; null when it has none.
    const HFLAT_LOOP* Loop(const HEXECUTION_CONTEXT& ctx, uint32_t position, uint32_t condition, uint32_t end);

private:
    HDECODED& Decode(const HEXECUTION_CONTEXT& ctx, uint32_t position, unsigned level);
    const HDECODED* Operand(const HEXECUTION_CONTEXT& ctx, uint32_t position, uint32_t mask, HDECODED::Kind kind,
                            unsigned level);

    // calloc'd, one pointer per code byte: a large code costs only the pages
    // that decoded positions touch.
    HDECODED** m_index = nullptr;
    std::deque<HDECODED> m_nodes;
    std::vector<std::unique_ptr<HFLAT_LOOP>> m_loops;
};
