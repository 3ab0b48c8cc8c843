// The compiler's whole output held still: every source the tests and fixtures
// hold, each cut short at every position, and a generated set of programs over
// declarations, expressions, comparisons and blocks, compiled with and without
// compression. Each group's image, sizes, listing and error text go into one
// hash kept in conformance/outputs.txt; a change to any byte of any of them
// shows as the group whose hash moved.
//
// ORV_CONFORMANCE_WRITE=1 rewrites the file from the compiler as it stands.
#include "statement_rows/ConversionRows.h"
#include "statement_rows/DisplayRows.h"
#include "statement_rows/EditBufferRows.h"
#include "statement_rows/FormattingRows.h"
#include "statement_rows/HostRows.h"
#include "statement_rows/InputRows.h"
#include "statement_rows/OutputRows.h"
#include "statement_rows/SendRows.h"
#include "statement_rows/SignalRows.h"

#include "tests/support/RecordedHashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFixture = std::string(ORV_SOURCE_DIR) + "/tests/scriptc/conformance/outputs.txt";

using Hash = test_support::Fnv1aHash;
using Hashes = test_support::RecordedHashes;

// Everything the compiler hands back for one source.
void AddCompilation(Hash& hash, const std::string& source, uint32_t flags)
{
    HSCRIPT_COMPILER compiler;
    compiler.SetFlags(flags);
    const std::u16string wide = korvo_test::Widen(source);
    HWSTRING text(wide.data(), unsigned(wide.size()), true, false);
    HWSTRING listing(20, true);
    HSTRING image(20, true);
    unsigned codeSize = 0, dataSize = 0;
    const bool ok = compiler.Compile(text, &image, &codeSize, &dataSize, &listing);
    hash.Add(uint64_t(ok));
    hash.Add(std::string(reinterpret_cast<const char*>(compiler.ErrorText().Buffer),
                         2 * size_t(compiler.ErrorText().Length)));
    hash.Add(std::string(reinterpret_cast<const char*>(image.Buffer), image.Length));
    hash.Add(uint64_t(codeSize));
    hash.Add(uint64_t(dataSize));
    hash.Add(std::string(reinterpret_cast<const char*>(listing.Buffer), 2 * size_t(listing.Length)));
}

// A source whole and cut short at every step-th position from from on (its
// errors and their lines), compiled without compression; whole, also with it.
uint64_t GroupHash(const std::string& source, size_t from = 0, size_t step = 1)
{
    Hash hash;
    AddCompilation(hash, source, IMAGE_HOST_ROUTINES);
    AddCompilation(hash, source, IMAGE_HOST_ROUTINES | IMAGE_DEFLATE);
    for (size_t cut = from; cut < source.size(); cut += step)
        AddCompilation(hash, source.substr(0, cut), IMAGE_HOST_ROUTINES);
    return hash.Value();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Statements of the kinds the statement tables leave to other tests, over the
// globals below: right, and wrong in the ways their messages name.
const char* const kGlobals = "Int a, b, c, x, v [4], m [2] [3]\r\nBoolean p, q, z, f [3]\r\n"
                             "String s * 10, t * 4, u * 2 [3]\r\n";
const size_t kBodyStart = std::string_view(kGlobals).size() + 9;  // after "Program\r\n"
const char* const kFragments[] = {
    "NOP",
    "x = 1",
    "x = a * b + c",
    "x = a + b * c - 7",
    "x = (a + b) * c",
    "x = - a",
    "x = ~a | 1",
    "x = -5",
    "x = 999999999",
    "x = a / b & c ^ 3",
    "x = v [2]",
    "x = m [1] [2]",
    "v [1] = 5",
    "m [a] [b] = c",
    "f [2] = TRUE",
    "p = q AND z OR p",
    "p = NOT q AND z",
    "p = (a = 1) AND (b <> 2)",
    "p = (a <= b) OR (a >= c) OR (a < b) OR (a > c)",
    "p = f [1]",
    "t = \"abc\" + s + t",
    "s = S'A\\x00B'",
    "s = \"\\u20AC\\41\\\\\"",
    "s = 'a\"b'",
    "s(1, 2) = \"ab\"",
    "t = u[1](0, -1)",
    "SetLength(s, 3)",
    "SetLength(u[1], 0)",
    "If (a <= b) (NOP)",
    "If (s = \"x\") { }",
    "p = CaseInsensitiveCompare(\"a\" = \"b\")",
    "p = CaseSensitiveCompare(\"a\" > \"b\")",
    "p = WildcardCompare(\"a*\", \"ab\")",
    "p = CaseSensitiveWildcardCompare(s, \"a?\")",
    "p = CaseInsensitiveWildcardCompare(\"A*\", t)",
    "x = Find(\"a\", \"b\")",
    "x = WildcardFind(\"a\", \"b\", , Backward)",
    "x = Find(SearchString = \"a\", StringToSearch = \"b\", SearchStartPosition = 2, "
    "CaseSensitive, Forward, StringPosition = a)",
    "x = Find(\"a\", \"b\", 0, CaseInsensitive, , EditCursor)",
    "StringComparisonsAreCaseSensitiveByDefault",
    "StringComparisonsAreCaseInsensitiveByDefault",
    "If (p) Then (NOP) Else (Exit)",
    "If (p) (NOP) (Exit)",
    "If (TRUE) (NOP)",
    "While (p) Do { NOP )",
    "Do { NOP } While (p)",
    "Forever ( Exit )",
    "( NOP { NOP } )",
    "Top: GoTo Top",
    "Execute(R)",
    "Execute(R, \"go\")",
    "Execute(H, s + t)",
    "While (x < 10) ( x = x + 1 If (x = 5) (Exit) )",
    "If (s = t) (If (p) (NOP) Else (x = 2)) Else (Do (x = x - 1) While (x > 0))",
    "x = (2 + 3",
    "x = 2 *",
    "x = TRUE",
    "x 5",
    "p = (p",
    "If (a = 1 AND b = 2) ()",
    "If (s = \"a\" NOP",
    "Do (NOP) While p",
    "GoTo 1abc",
    "If () ()",
    "s = \"\\x4\"",
    "x = v",
    "SetLength(3, 4)",
    "SetLength(s 4)",
    "t = s(1 2)",
    "t = s(1, 2",
    "Execute(R, \"a\"",
    "x = Find(\"a\", \"b\",)",
    "p = WildcardCompare(\"a\",)",
    "p = CaseSensitiveCompare(\"a\")",
    "Execute(Nowhere)",
    "GoTo Nowhere",
    ")",
    "Beeep(1)",
    "If (TRUE) (\r\nL1: NOP)",
    "x = Remaining",
    "REM a remark\r\nNOP",
};
const char* const kTails[] = {
    "",
    "Routine R\r\nL: GoTo L\r\nEnd\r\nHost Routine H\r\nNOP\r\nEnd\r\n",
    "Routine R\r\nInt local\r\nlocal = 1\r\nEnd\r\nRoutine H\r\nEnd\r\n",
};
const char* const kDeclarationErrors[] = {
    "Int a[1][1][1][1][1][1]\r\nProgram\r\nEnd",
    "String s 10\r\nProgram\r\nEnd",
    "String s *\r\nProgram\r\nEnd",
    "String s * 1234567890\r\nProgram\r\nEnd",
    "String s * 65536\r\nProgram\r\nEnd",
    "Int a[0]\r\nProgram\r\nEnd",
    "Int a\r\n",
    "Program\r\nEnd\r\nProgram\r\nEnd",
    "NOP\r\nEnd\r\nRoutine R\r\nEnd",
    "Routine R\r\nEnd\r\nNOP",
    "Routine\r\n(",
    "Int count\r\nProgram\r\nEnd\r\nRoutine Count\r\nEnd",
    "Program\r\nL: NOP\r\nL: NOP\r\nEnd",
    "Int x\r\nx = 1\r\nx = 2",
    "Int Ending\r\nProgram\r\nEnding = 1\r\nEnd",
    "Boolean b = TRUE, c [2] = FALSE\r\nInt i = -3, j [2] = 7\r\nString w * 5 = \"hi\"\r\n"
    "Program\r\nEnd",
};

// A deterministic mixer of the fragments: each program has a few of them, now
// and then inside a block.
std::vector<std::string> GeneratedSources()
{
    std::vector<std::string> out;
    uint32_t state = 12345;
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    const uint32_t fragments = uint32_t(std::size(kFragments));
    for (uint32_t i = 0; i < fragments; ++i)
        out.push_back(std::string(kGlobals) + "Program\r\n" + kFragments[i] + "\r\nEnd\r\n" + kTails[1]);
    for (int i = 0; i < 80; ++i) {
        std::string body;
        const uint32_t count = 1 + next(4);
        for (uint32_t k = 0; k < count; ++k) {
            const char* fragment = kFragments[next(fragments)];
            switch (next(5)) {
            case 0: body += std::string("If (p) (") + fragment + ")\r\n"; break;
            case 1: body += std::string("While (x < 3) {") + fragment + "}\r\n"; break;
            default: body += std::string(fragment) + "\r\n"; break;
            }
        }
        out.push_back(std::string(kGlobals) + "Program\r\n" + body + "End\r\n" +
                      kTails[next(uint32_t(std::size(kTails)))]);
    }
    for (const char* source : kDeclarationErrors)
        out.emplace_back(source);
    return out;
}

// The statement tables by name.
struct RowTable {
    const char* name;
    std::vector<statements_test::Row> (*rows)();
};
const RowTable kRowTables[] = {
    {"Conversion", statements_test::conversion_rows::ConversionRows},
    {"Display", statements_test::display_rows::DisplayRows},
    {"EditBuffer", statements_test::editbuffer_rows::EditBufferRows},
    {"Formatting", statements_test::formatting_rows::FormattingRows},
    {"Host", statements_test::host_rows::HostRows},
    {"Input", statements_test::input_rows::InputRows},
    {"Output", statements_test::output_rows::OutputRows},
    {"Send", statements_test::send_rows::SendRows},
    {"Signal", statements_test::signal_rows::SignalRows},
};

void PrintTo(const RowTable& table, std::ostream* out) { *out << table.name; }

// One table's rows cut inside their bodies: their globals are much the same.
Hashes RowHashes(const RowTable& table)
{
    Hashes hashes;
    for (const statements_test::Row& row : table.rows())
        hashes[std::string("row/") + table.name + "/" + row.name] =
            GroupHash(statements_test::SourceOf(row), row.globals.size() + 11);
    return hashes;
}

// The kept files: the long one at every seventh cut. The fuzz corpus grows and
// shrinks as its runs are merged: of it, the files kept here and still there
// are compared.
Hashes FileHashes()
{
    Hashes hashes;
    for (const char* dir : {"/tests/scriptc/golden", "/tests/scriptc/fuzz/corpus/compiler"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ORV_SOURCE_DIR) + dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".listing") != std::string::npos) continue;
            const std::string text = FileText(entry.path().string());
            hashes["file/" + entry.path().parent_path().filename().string() + "/" + name] =
                GroupHash(text, 0, text.size() > 1000 ? 7 : 1);
        }
    }
    return hashes;
}

// The generated programs in slices of ten, "generated/NN" holding programs
// NN0 to NN9.
constexpr size_t kSlice = 10;

Hashes GeneratedHashes(size_t slice)
{
    Hashes hashes;
    const std::vector<std::string> generated = GeneratedSources();
    for (size_t i = slice * kSlice; i < generated.size() && i < (slice + 1) * kSlice; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "generated/%03zu", i);
        hashes[name] = GroupHash(generated[i], i < std::size(kFragments) + 80 ? kBodyStart : 0);
    }
    return hashes;
}

std::string SlicePrefix(size_t slice)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "generated/%02zu", slice);
    return prefix;
}

// The corpus's groups come and go (FileHashes).
const test_support::RecordedFile kRecorded{
    kFixture, "ORV_CONFORMANCE_WRITE", "the compiler's output",
    [](const std::string& group) { return group.rfind("file/compiler/", 0) == 0; }};

// The rows and the generated programs take minutes under the sanitizers; in
// parts, a busy machine runs them side by side, each well within its time-out.
class ConformanceRows : public testing::TestWithParam<RowTable> {};
TEST_P(ConformanceRows, CompileAsRecorded)
{
    test_support::CheckRecordedHashes(kRecorded, std::string("row/") + GetParam().name + "/", RowHashes(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Tables, ConformanceRows, testing::ValuesIn(kRowTables),
                         [](const testing::TestParamInfo<RowTable>& table) { return std::string(table.param.name); });

class ConformanceGenerated : public testing::TestWithParam<size_t> {};
TEST_P(ConformanceGenerated, CompileAsRecorded)
{
    test_support::CheckRecordedHashes(kRecorded, SlicePrefix(GetParam()), GeneratedHashes(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Slices, ConformanceGenerated,
                         testing::Range(size_t(0), (GeneratedSources().size() + kSlice - 1) / kSlice));

// What the parts cannot see: a kept group of a table or a slice that is no
// longer there.
TEST(Conformance, EveryKeptGroupHasItsPart)
{
    const size_t generated = GeneratedSources().size();
    for (const auto& [group, hash] : test_support::ReadRecordedHashes(kFixture)) {
        if (group.rfind("generated/", 0) == 0) {
            EXPECT_LT(std::strtoul(group.c_str() + 10, nullptr, 10), generated) << group << ": no longer made";
        } else if (group.rfind("row/", 0) == 0) {
            const std::string table = group.substr(4, group.find('/', 4) - 4);
            EXPECT_TRUE(std::any_of(std::begin(kRowTables), std::end(kRowTables),
                                    [&](const RowTable& t) { return table == t.name; }))
                << group << ": no such table";
        }
    }
}
TEST(Conformance, KeptFiles) { test_support::CheckRecordedHashes(kRecorded, "file/", FileHashes()); }

}  // namespace
