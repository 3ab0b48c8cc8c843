// The state of one run and the operand record of one instruction; private to
// the processor's source files.
#pragma once

#include "scriptc/Instructions.h"
#include "scriptvm/HDecodedCode.h"
#include "scriptvm/HScriptProcessor.h"
#include "strings/HString.h"
#include "wstrings/HWString.h"

#include <cstdint>
#include <memory>
#include <vector>

// A prefix or suffix: its text and when it is used.
struct HAFFIX {
    HWSTRING text{20, true};
    bool whenNoData = false;
    bool whenData = false;

    void Clear()
    {
        text.Copy(u"");
        whenNoData = whenData = false;
    }
    void CopyFrom(const HAFFIX& other)
    {
        text.Copy(&other.text);
        whenNoData = other.whenNoData;
        whenData = other.whenData;
    }
    bool AppliesTo(bool dataPresent) const { return dataPresent ? whenData : whenNoData; }
};

struct HEXECUTION_CONTEXT {
    // Code and data spaces, each with 5 spare zero bytes past its size. Every
    // access is checked against the size in 64-bit arithmetic before it is made.
    std::vector<uint8_t> code;
    uint32_t codeSize = 0;
    uint32_t ip = 0;
    struct FreeData {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeData> data;
    uint32_t dataSize = 0;

    HWSTRING editBuffer{20, true};
    int32_t cursor = 0;
    int32_t editBufferControlFlags = 0;
    HWSTRING sourceId{20, true};

    // Result registers.
    bool boolean = false;
    int32_t number = 0;
    HSTRING string{3000, true};
    HWSTRING wide{3000, true};
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;

    HAFFIX prefix, suffix, defaultPrefix, defaultSuffix;

    unsigned depth = 0;
    unsigned doWhileCount = 0, foreverCount = 0, ifCount = 0, whileCount = 0;
    bool gotoPending = false;
    uint32_t gotoTarget = 0;
    bool exit = false;
    bool error = false;
    bool caseSensitive = true;

    uint8_t suppressionCount = 0;
    uint8_t suppression[15] = {};
    uint8_t replacementCount = 0;
    uint8_t replacement[15][2] = {};

    // The instructions decoded so far, by position, and the one whose own check
    // ended the run.
    HDECODED_CODE decoded;
    const HDECODED* failed = nullptr;

    bool CodeHas(uint64_t position, uint64_t count) const { return position + count <= codeSize; }
    bool DataHas(int64_t location, uint64_t count) const
    {
        return location >= 0 && uint64_t(location) + count <= dataSize;
    }
    uint16_t Code16(uint32_t at) const { return uint16_t(code[at] | code[at + 1] << 8); }
    uint32_t Code32(uint32_t at) const
    {
        return uint32_t(code[at]) | uint32_t(code[at + 1]) << 8 | uint32_t(code[at + 2]) << 16 |
               uint32_t(code[at + 3]) << 24;
    }
    uint16_t Data16(uint64_t at) const { return uint16_t(data[at] | data[at + 1] << 8); }
    void PutData16(uint64_t at, uint16_t value)
    {
        data[at] = uint8_t(value);
        data[at + 1] = uint8_t(value >> 8);
    }
    bool CursorInside() const { return cursor >= 0 && uint32_t(cursor) < editBuffer.Length; }
};

// Whatever ends the instructions being run: Exit, an error, Stop or a GoTo
// on its way to its label.
inline bool HSCRIPT_PROCESSOR::Flagged(const HEXECUTION_CONTEXT& ctx) const
{
    return ctx.exit || ctx.error || m_stop || ctx.gotoPending;
}

// Executes the instruction at the IP; true means "go on".
inline bool HSCRIPT_PROCESSOR::ExecuteInstruction(HEXECUTION_CONTEXT& ctx)
{
    const unsigned depth = ctx.depth + 1;  // the instruction's nesting depth
    if (Flagged(ctx)) return false;
    if (depth > kMaximumDepth) {
        TooDeep(ctx);
        return false;
    }
    if (ctx.ip >= ctx.codeSize) {
        PastTheEnd(ctx);
        return false;
    }
    if (!m_decoding) return ExecuteFromBytes(ctx, depth);
    const HDECODED& decoded = ctx.decoded.At(ctx, ctx.ip);
    if (decoded.kind == HDECODED::FROM_BYTES) return ExecuteFromBytes(ctx, depth);
    // Most trees neither reach the nesting limit nor the next idle call: they run
    // without counting, and count their instructions at once: all of them, or
    // those the byte interpreter counts when one ends the run (blocks count on
    // as they close, and may reach an idle call).
    bool ok;
    if (m_idleCountdown > decoded.size && depth + decoded.height <= kMaximumDepth) {
        ok = decoded.quickTop(*this, ctx, decoded, depth);
        m_idleCountdown -= ok ? decoded.size : CountedUpTo(decoded, ctx.failed);
    } else {
        ok = decoded.exactTop(*this, ctx, decoded, depth);
    }
    ctx.ip = decoded.end;
    return ok;
}

// The decoded operands of one instruction, in order of appearance per kind.
struct HOPERANDS {
    bool bools[3] = {};
    int32_t numbers[8] = {};
    std::unique_ptr<HSTRING> strings[2];
    std::unique_ptr<HWSTRING> wides[2];
    uint32_t data[2] = {};
    uint32_t code[2] = {};
    uint8_t subOp = 0;
    int32_t ranges[2][2] = {};

    HSTRING& String(unsigned i)
    {
        if (!strings[i]) strings[i] = std::make_unique<HSTRING>(20, true);
        return *strings[i];
    }
    HWSTRING& Wide(unsigned i)
    {
        if (!wides[i]) wides[i] = std::make_unique<HWSTRING>(20, true);
        return *wides[i];
    }
};

// A range read: start and end resolved against a length (negative counts
// from the end); false when either lies outside.
inline bool ResolveRange(int32_t start, int32_t end, uint32_t length, uint32_t* from, uint32_t* to)
{
    int64_t s = start, e = end;
    if (s < 0) s += length;
    if (e < 0) e += length;
    if (s < 0 || e < 0 || s >= int64_t(length) || e >= int64_t(length)) return false;
    *from = uint32_t(s);
    *to = uint32_t(e);
    return true;
}
