// Hand-assembled Korvo code for processor tests: the byte code of an
// instruction sequence with named places for block and routine locations, and
// the compiled image around it (written by the program object, so its CRC and
// sections are the real ones).
#pragma once

#include "scriptc/HScriptProgram.h"
#include "scriptc/Instructions.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvo_asm {

using Bytes = std::vector<uint8_t>;

class Asm {
public:
    Asm& b(std::initializer_list<uint8_t> bytes)
    {
        code.insert(code.end(), bytes);
        return *this;
    }
    Asm& raw(const Bytes& bytes)
    {
        code.insert(code.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Asm& u16(uint16_t v) { return b({uint8_t(v), uint8_t(v >> 8)}); }
    Asm& u32(uint32_t v) { return b({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    // A 16-bit or 32-bit place filled with a mark's position.
    Asm& at16(const std::string& mark)
    {
        fix16.emplace_back(code.size(), mark);
        return u16(0);
    }
    Asm& at32(const std::string& mark)
    {
        fix32.emplace_back(code.size(), mark);
        return u32(0);
    }
    Asm& mark(const std::string& name)
    {
        marks[name] = uint32_t(code.size());
        return *this;
    }
    Asm& i32(int32_t v) { return b({OP_INT32}).u32(uint32_t(v)); }
    Asm& w(std::u16string_view text)
    {
        b({OP_WIDE_LITERAL, uint8_t(text.size())});
        for (char16_t c : text)
            u16(c);
        return *this;
    }
    Asm& w(std::string_view text)
    {
        b({OP_WIDE_LITERAL, uint8_t(text.size())});
        for (char c : text)
            u16(uint8_t(c));
        return *this;
    }
    Asm& s(std::string_view text)
    {
        b({OP_STR_LITERAL, uint8_t(text.size())});
        for (char c : text)
            b({uint8_t(c)});
        return *this;
    }
    Asm& t() { return b({OP_BOOL_CONST, CONST_TRUE}); }
    Asm& f() { return b({OP_BOOL_CONST, CONST_FALSE}); }
    // Host data carrying what follows (a wide-string instruction) to SendToHost.
    Asm& host() { return b({OP_SET_HOST}); }
    Asm& host(std::string_view text) { return host().w(text); }
    // Host data of a number or bool instruction that follows.
    Asm& hostNumber() { return b({OP_SET_HOST, OP_WIDE, W_FROM_INT}); }
    Asm& hostBool() { return b({OP_SET_HOST, OP_WIDE, W_FROM_BOOL}); }
    Asm& getInt(uint32_t at) { return b({OP_GET_INT}).u32(at); }
    Asm& setInt(uint32_t at) { return b({OP_SET_INT}).u32(at); }
    Asm& exit() { return b({OP_EXIT}); }
    uint32_t here() const { return uint32_t(code.size()); }

    Bytes Finish() const
    {
        Bytes out = code;
        for (const auto& [at, name] : fix16) {
            const uint32_t v = marks.at(name);
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        }
        for (const auto& [at, name] : fix32) {
            const uint32_t v = marks.at(name);
            for (int i = 0; i < 4; ++i)
                out[at + i] = uint8_t(v >> (8 * i));
        }
        return out;
    }

    Bytes code;
    std::map<std::string, uint32_t> marks;
    std::vector<std::pair<size_t, std::string>> fix16, fix32;
};

struct Initializer {
    uint32_t location;
    Bytes bytes;
};

// The image of a program: code, main location, data size and initializers.
inline Bytes Image(const Bytes& code, uint32_t dataSize = 0, const std::vector<Initializer>& initializers = {},
                   uint32_t main = 0)
{
    HSCRIPT_PROGRAM program(u"1.14");
    if (!code.empty()) program.Code().Copy(code.data(), unsigned(code.size()));
    program.SetMainLocation(main);
    if (dataSize) program.AddBoolVariable(u"DATA", 0, 1, dataSize, 0, nullptr, u"GLOBAL$");
    for (const Initializer& init : initializers)
        program.AddInitializer(init.bytes.data(), unsigned(init.bytes.size()), init.location);
    HSTRING image(20, true);
    program.WriteImage(&image, 0);
    return Bytes(image.Buffer, image.Buffer + image.Length);
}

inline Bytes Image(const Asm& a, uint32_t dataSize = 0, const std::vector<Initializer>& initializers = {},
                   uint32_t main = 0)
{
    return Image(a.Finish(), dataSize, initializers, main);
}

// The data-space initializer of a wide String * capacity variable.
inline Initializer WideVariable(uint32_t location, uint16_t capacity)
{
    return {location, {uint8_t(capacity), uint8_t(capacity >> 8)}};
}

// The image the processor's fuzz target makes of its input: a header of main
// location (one byte) and data size (two), then the code; the data space holds
// one wide variable. Empty below three bytes.
inline Bytes FuzzInputImage(const uint8_t* data, size_t size)
{
    if (size < 3) return {};
    const uint32_t main = data[0], dataSize = data[1] | uint32_t(data[2]) << 8;
    const Bytes code(data + 3, data + size);
    std::vector<Initializer> inits;
    if (dataSize >= 2) inits.push_back(WideVariable(0, uint16_t(dataSize / 4)));
    return Image(code, dataSize, inits, code.empty() ? 0 : main % code.size());
}

}  // namespace korvo_asm
