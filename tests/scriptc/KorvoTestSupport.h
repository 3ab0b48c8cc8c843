// Compiling Korvo source in tests: every compilation is checked against the
// compiler's invariants (references sit in 4-byte fields after an opcode that
// takes one; line-map code spans are contiguous and inside the code).
#pragma once

#include "scriptc/HScriptCompiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvo_test {

using Bytes = std::vector<uint8_t>;

// A file of tests/scriptc/golden, whole.
inline std::string GoldenText(const std::string& name)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, so a wrong name shows up later as a mismatch.
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/scriptc/golden/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Anything outside ASCII becomes '?', so different non-ASCII texts can narrow to the same string.
inline std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

inline std::string Narrow(const HWSTRING& text) { return Narrow(std::u16string_view(text.Buffer, text.Length)); }

inline std::u16string Widen(std::string_view text)
{
    std::u16string out;
    // Without the cast to unsigned char, a byte such as 0xE9 would be sign-extended to 0xFFE9
    // where char is signed.
    for (char c : text)
        out.push_back(char16_t(static_cast<unsigned char>(c)));
    return out;
}

inline void CheckInvariants(const HSCRIPT_PROGRAM& program, const HLINE_MAP& lineMap, bool linked)
{
    const HSTRING& code = program.Code();
    const uint8_t* c = code.Buffer;
    for (const HSYMBOL& r : program.References().Entries()) {
        const std::string what = "reference " + Narrow(r.name);
        // The sum is made in 64 bits, so a location near the top of the 32-bit range cannot wrap
        // round and pass.
        ASSERT_LE(uint64_t(r.location) + 4, code.Length) << what;
        if (r.kind & (SYM_BOOL | SYM_INT | SYM_STRING)) {
            // Three encodings may precede a variable's field: a one-byte get or set opcode, or a
            // prefix byte with a second opcode. The location tests keep the look back inside the
            // code.
            const bool plain =
                r.location >= 1 && ((c[r.location - 1] >= OP_SET_BOOL && c[r.location - 1] <= OP_SET_INT_ARRAY) ||
                                    (c[r.location - 1] >= OP_GET_BOOL && c[r.location - 1] <= OP_GET_INT_ARRAY));
            const bool wide = r.location >= 2 && c[r.location - 2] == OP_WIDE_VAR && c[r.location - 1] <= WV_SET_RANGE;
            const bool length = r.location >= 2 && c[r.location - 2] == OP_WIDE &&
                                (c[r.location - 1] == W_SET_LENGTH || c[r.location - 1] == W_SET_ARRAY_LENGTH);
            EXPECT_TRUE(plain || wide || length) << what << " at " << r.location;
        } else if (r.kind & SYM_LABEL) {
            ASSERT_GE(r.location, 9u) << what;
            // A label's field must directly follow this nine-byte sequence, hence the minimum
            // location of 9.
            const Bytes expected = {OP_GOTO, 170, 0, 170, 0, 170, 0, 170, 0};
            EXPECT_EQ(Bytes(c + r.location - 9, c + r.location), expected) << what;
        } else if (r.kind & SYM_ROUTINE) {
            bool execute = false;
            // Looks for the opcode anywhere before the field, since its distance is not fixed
            // here.
            for (uint32_t p = 0; p < r.location && !execute; ++p)
                execute = c[p] == OP_EXECUTE;
            EXPECT_TRUE(execute) << what;
        }
        if (linked) {
            const int s = program.Symbols().Find(r.name, r.kind & SYM_KIND_BITS);
            ASSERT_GE(s, 0) << what;
            uint32_t value = 0;
            code.ReadLongAt(r.location, 4, &value);
            // For a label the symbol must exist, but its stored value is not compared with the
            // symbol's location.
            if (!(r.kind & SYM_LABEL)) {
                EXPECT_EQ(value, program.Symbols()[unsigned(s)].location);
            }
        }
    }
    // Each entry must start where the one before ended, the first at 0: after a start of 0 and a
    // length of 5, the next start has to be 5.
    uint32_t end = 0;
    for (const HLINE_MAP_ENTRY& e : lineMap.Entries()) {
        EXPECT_EQ(e.codeStart, end) << "line map gap or overlap";
        end = e.codeStart + e.codeLength;
    }
    EXPECT_LE(end, code.Length);
    if (linked) {
        EXPECT_EQ(end, code.Length) << "the listing's last entry ends the code";
    }
}

// Holds copies of the results, so a test can examine them after the compiler, a local of Compile,
// is gone.
struct Compiled {
    bool ok = false;
    Bytes code;
    std::string error;
    std::string listing;
    HSTRING image{20, true};
    uint32_t mainLocation = 0;
    uint32_t dataSize = 0;
    std::vector<HSYMBOL> symbols;
    std::vector<HSYMBOL> references;
    std::vector<HINITIALIZER> initializers;
};

inline Compiled Compile(std::string_view source, uint32_t flags = IMAGE_HOST_ROUTINES)
{
    Compiled out;
    HSCRIPT_COMPILER compiler;
    compiler.SetFlags(flags);
    compiler.SetObserver([&](const HSCRIPT_PROGRAM& program, const HLINE_MAP& lineMap) {
        out.code.assign(program.Code().Buffer, program.Code().Buffer + program.CodeLength());
        out.mainLocation = program.MainLocation();
        out.dataSize = program.DataSize();
        out.symbols = program.Symbols().Entries();
        out.references = program.References().Entries();
        out.initializers = program.Initializers();
        // Empty error text stands for a linked program; after an error the checks on resolved
        // values and on full line-map coverage are left out.
        CheckInvariants(program, lineMap, compiler.ErrorText().Length == 0);
    });
    const std::u16string wide = Widen(source);
    HWSTRING text(wide.data(), unsigned(wide.size()), true, false);
    HWSTRING listing(20, true);
    unsigned codeSize = 0, dataSize = 0;
    out.ok = compiler.Compile(text, &out.image, &codeSize, &dataSize, &listing);
    out.error = Narrow(compiler.ErrorText());
    out.listing = Narrow(listing);
    // Compares the sizes the compiler reports with those the observer saw, on success only.
    if (out.ok) {
        EXPECT_EQ(codeSize, out.code.size());
        EXPECT_EQ(dataSize, out.dataSize);
    }
    return out;
}

// Little-endian helpers for expected byte tables.
inline void Put32(Bytes& b, uint32_t v)
{
    // The lowest byte goes first: 0x12345678 is appended as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace korvo_test
