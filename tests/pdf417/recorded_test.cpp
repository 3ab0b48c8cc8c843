// The encoder's symbols held still: a table of inputs, each drawn under a set of
// options (levels, columns, module sizes, truncation, bar reduction) with and
// without an ECI value, and a generated set of mixed inputs with random options.
// Each group's results (failure, or size and every bit) go into one hash kept in
// recorded/symbols.txt; a change of any bit of any symbol shows as the group
// whose hash moved.
//
// ORV_PDF417_RECORD_WRITE=1 rewrites the file from the encoder as it stands.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/pdf417/SymbolReader.h"
#include "tests/support/RecordedHashes.h"

namespace {

using pdf417test::EncodeOptions;

const std::string kFixture = std::string(ORV_SOURCE_DIR) + "/tests/pdf417/recorded/symbols.txt";

using Hash = test_support::Fnv1aHash;
using Hashes = test_support::RecordedHashes;

struct EciGuard {
    explicit EciGuard(int eci) { SetPDF417_ECI(eci); }
    ~EciGuard() { SetPDF417_ECI(-1); }
};

void AddSymbol(Hash& hash, const std::string& data, const EncodeOptions& o, int eci)
{
    EciGuard guard(eci);
    const auto symbol = pdf417test::Encode(data, o);
    hash.Add(int64_t{symbol.has_value()});
    if (!symbol) return;
    hash.Add(int64_t{symbol->width});
    hash.Add(int64_t{symbol->height});
    hash.Add(symbol->bits.data(), symbol->bits.size());
}

std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

std::string Repeated(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(rng() % 256);
    return s;
}

std::string RandomDigits(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('0' + rng() % 10);
    return s;
}

// Inputs that take each compaction mode, their changes and shifts, and the
// sizes where the planner's estimate and the written codewords part.
std::vector<std::pair<std::string, std::string>> Inputs()
{
    return {
        {"empty", ""},
        {"upper", "ABC"},
        {"lower", "abc"},
        {"pangram", "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"},
        {"mixed-text", "Hello, World! e-mail: user@example.com; cost $12.50 (net) #7"},
        {"command", "KSLMSNTEST."},
        {"settings",
         "232BAD9;232PAR0;232STP0;232DLK0;TRGMOD0;TRGSTO30000;BEPLVL3;BEPGEN1;PREBK2995C80;SUFBK2990D;DLYINT0;"
         "SHWNRM1;KSLMSNTEST.!"},
        {"punctuation", ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'"},
        {"shifts", "aBcDeF!g?h;iJ@k"},
        {"punct-byte-shift", std::string("!!!\x01!!!", 7)},
        {"digits-12", "012345678901"},
        {"digits-44", RandomDigits(44, 1)},
        {"digits-45", RandomDigits(45, 2)},
        {"digits-300", RandomDigits(300, 5)},
        {"digits-in-text", "ID 00123456789012 name 4711 x 99999999999999999999 y"},
        {"bytes-6", "\x80\x81\x82\x83\x84\x85"},
        {"bytes-7", "\x80\x81\x82\x83\x84\x85\x86"},
        {"bytes-300", RandomBytes(300, 5)},
        {"all-bytes", AllBytes()},
        {"zero-bytes", std::string("A\0B\0\0C", 6)},
        {"text-digits-bytes", std::string("ID 00123456789012 ") + "\x01\x02" + " name=Ab\xc3\xa9 ok\r\n"},
        {"long-text", Repeated("PDF417 is a stacked linear barcode format; ", 20)},
        {"too-long", Repeated("\xff\xfe", 1000)},
    };
}

// Every input under each of these, with no ECI, and the first few also with one.
std::vector<EncodeOptions> OptionSets()
{
    return {
        {},
        {.level = 4, .columns = 4},  // the workbench's
        {.level = 0},
        {.level = 2, .columns = 1},
        {.level = 5, .columns = 8, .moduleWidth = 2, .rowHeight = 3},
        {.level = 8, .columns = 30},
        {.level = 3, .columns = 6, .truncated = true},
        {.moduleWidth = 2, .rowHeight = 2, .barReduction = 1},
        {.level = 1, .columns = 3, .moduleWidth = 3, .rowHeight = PDF417_AUTO, .barReduction = 2},
        {.columns = 12, .moduleWidth = 1, .rowHeight = 4, .barReduction = 3},
        {.level = 6, .moduleWidth = 4, .rowHeight = 5, .truncated = true, .barReduction = 5},
    };
}

constexpr int kEciSets = 3;
constexpr int kEcis[] = {26, 0, 899};

Hashes TableHashes()
{
    Hashes hashes;
    const auto options = OptionSets();
    for (const auto& [name, data] : Inputs()) {
        Hash plain;
        for (const auto& o : options)
            AddSymbol(plain, data, o, -1);
        hashes["table/" + name] = plain.Value();
        Hash eci;
        for (int e : kEcis)
            for (int i = 0; i < kEciSets; ++i)
                AddSymbol(eci, data, options[static_cast<size_t>(i)], e);
        hashes["table-eci/" + name] = eci.Value();
    }
    return hashes;
}

// Stretches of one kind of character or random bytes, with random options, in
// groups of 50.
Hashes GeneratedHashes()
{
    std::mt19937 rng(20261216);
    const std::string alphabets[] = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ ",  "abcdefghijklmnopqrstuvwxyz ",        "0123456789",
        "0123456789&\r\t,:#-.$/+%*=^ ", ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'",
    };
    Hashes hashes;
    for (int group = 0; group < 8; ++group) {
        Hash hash;
        for (int i = 0; i < 50; ++i) {
            std::string data;
            const int stretches = 1 + static_cast<int>(rng() % 10);
            for (int s = 0; s < stretches; ++s) {
                const int kind = static_cast<int>(rng() % 7);
                const int length = 1 + static_cast<int>(rng() % (kind == 2 ? 100 : 25));
                for (int k = 0; k < length; ++k)
                    data += kind < 5 ? alphabets[kind][rng() % alphabets[kind].size()] : static_cast<char>(rng() % 256);
            }
            EncodeOptions o;
            o.level = rng() % 3 == 0 ? PDF417_AUTO : static_cast<int>(rng() % 9);
            o.columns = rng() % 2 ? PDF417_AUTO : 1 + static_cast<int>(rng() % 30);
            o.moduleWidth = 1 + static_cast<int>(rng() % 3);
            o.rowHeight = rng() % 4 == 0 ? PDF417_AUTO : 1 + static_cast<int>(rng() % 5);
            o.truncated = rng() % 4 == 0;
            o.barReduction = rng() % 3 == 0 ? static_cast<int>(rng() % 4) : 0;
            const int eci = rng() % 6 == 0 ? static_cast<int>(rng() % 900) : -1;
            AddSymbol(hash, data, o, eci);
        }
        hashes["generated/" + std::to_string(group)] = hash.Value();
    }
    return hashes;
}

const test_support::RecordedFile kRecorded{kFixture, "ORV_PDF417_RECORD_WRITE", "the symbols"};

}  // namespace

TEST(Pdf417Recorded, TableOfInputsAndOptions) { test_support::CheckRecordedHashes(kRecorded, "table", TableHashes()); }
TEST(Pdf417Recorded, GeneratedInputs) { test_support::CheckRecordedHashes(kRecorded, "generated/", GeneratedHashes()); }
