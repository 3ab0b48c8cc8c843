#include "devcomm/Group4Encoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The modified Huffman codes of T.4, written as the standard prints them.
struct CodeText {
    const char* bits;
};

constexpr CodeText kWhiteTerminating[64] = {
    {"00110101"}, {"000111"},   {"0111"},     {"1000"},     {"1011"},     {"1100"},     {"1110"},     {"1111"},
    {"10011"},    {"10100"},    {"00111"},    {"01000"},    {"001000"},   {"000011"},   {"110100"},   {"110101"},
    {"101010"},   {"101011"},   {"0100111"},  {"0001100"},  {"0001000"},  {"0010111"},  {"0000011"},  {"0000100"},
    {"0101000"},  {"0101011"},  {"0010011"},  {"0100100"},  {"0011000"},  {"00000010"}, {"00000011"}, {"00011010"},
    {"00011011"}, {"00010010"}, {"00010011"}, {"00010100"}, {"00010101"}, {"00010110"}, {"00010111"}, {"00101000"},
    {"00101001"}, {"00101010"}, {"00101011"}, {"00101100"}, {"00101101"}, {"00000100"}, {"00000101"}, {"00001010"},
    {"00001011"}, {"01010010"}, {"01010011"}, {"01010100"}, {"01010101"}, {"00100100"}, {"00100101"}, {"01011000"},
    {"01011001"}, {"01011010"}, {"01011011"}, {"01001010"}, {"01001011"}, {"00110010"}, {"00110011"}, {"00110100"},
};

constexpr CodeText kBlackTerminating[64] = {
    {"0000110111"},   {"010"},          {"11"},           {"10"},           {"011"},          {"0011"},
    {"0010"},         {"00011"},        {"000101"},       {"000100"},       {"0000100"},      {"0000101"},
    {"0000111"},      {"00000100"},     {"00000111"},     {"000011000"},    {"0000010111"},   {"0000011000"},
    {"0000001000"},   {"00001100111"},  {"00001101000"},  {"00001101100"},  {"00000110111"},  {"00000101000"},
    {"00000010111"},  {"00000011000"},  {"000011001010"}, {"000011001011"}, {"000011001100"}, {"000011001101"},
    {"000001101000"}, {"000001101001"}, {"000001101010"}, {"000001101011"}, {"000011010010"}, {"000011010011"},
    {"000011010100"}, {"000011010101"}, {"000011010110"}, {"000011010111"}, {"000001101100"}, {"000001101101"},
    {"000011011010"}, {"000011011011"}, {"000001010100"}, {"000001010101"}, {"000001010110"}, {"000001010111"},
    {"000001100100"}, {"000001100101"}, {"000001010010"}, {"000001010011"}, {"000000100100"}, {"000000110111"},
    {"000000111000"}, {"000000100111"}, {"000000101000"}, {"000001011000"}, {"000001011001"}, {"000000101011"},
    {"000000101100"}, {"000001011010"}, {"000001100110"}, {"000001100111"},
};

// Make-up codes for 64, 128, ... 1728.
constexpr CodeText kWhiteMakeUp[27] = {
    {"11011"},     {"10010"},     {"010111"},    {"0110111"},   {"00110110"},  {"00110111"},  {"01100100"},
    {"01100101"},  {"01101000"},  {"01100111"},  {"011001100"}, {"011001101"}, {"011010010"}, {"011010011"},
    {"011010100"}, {"011010101"}, {"011010110"}, {"011010111"}, {"011011000"}, {"011011001"}, {"011011010"},
    {"011011011"}, {"010011000"}, {"010011001"}, {"010011010"}, {"011000"},    {"010011011"},
};

constexpr CodeText kBlackMakeUp[27] = {
    {"0000001111"},    {"000011001000"},  {"000011001001"},  {"000001011011"},  {"000000110011"},  {"000000110100"},
    {"000000110101"},  {"0000001101100"}, {"0000001101101"}, {"0000001001010"}, {"0000001001011"}, {"0000001001100"},
    {"0000001001101"}, {"0000001110010"}, {"0000001110011"}, {"0000001110100"}, {"0000001110101"}, {"0000001110110"},
    {"0000001110111"}, {"0000001010010"}, {"0000001010011"}, {"0000001010100"}, {"0000001010101"}, {"0000001011010"},
    {"0000001011011"}, {"0000001100100"}, {"0000001100101"},
};

// Make-up codes for 1792, 1856, ... 2560, shared by both colours.
constexpr CodeText kExtendedMakeUp[13] = {
    {"00000001000"},  {"00000001100"},  {"00000001101"},  {"000000010010"}, {"000000010011"},
    {"000000010100"}, {"000000010101"}, {"000000010110"}, {"000000010111"}, {"000000011100"},
    {"000000011101"}, {"000000011110"}, {"000000011111"},
};

struct Code {
    uint16_t value;
    uint8_t length;
};

constexpr Code FromText(const char* bits)
{
    Code c{0, 0};
    for (; *bits != 0; ++bits) {
        c.value = static_cast<uint16_t>((c.value << 1) | (*bits == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}

template <size_t N>
struct CodeTable {
    Code codes[N];
    constexpr explicit CodeTable(const CodeText (&texts)[N]) : codes{}
    {
        for (size_t i = 0; i < N; ++i)
            codes[i] = FromText(texts[i].bits);
    }
    constexpr const Code& operator[](size_t i) const { return codes[i]; }
};

constexpr CodeTable kWhiteTerm(kWhiteTerminating);
constexpr CodeTable kBlackTerm(kBlackTerminating);
constexpr CodeTable kWhiteMake(kWhiteMakeUp);
constexpr CodeTable kBlackMake(kBlackMakeUp);
constexpr CodeTable kExtendedMake(kExtendedMakeUp);

constexpr Code kPass = FromText("0001");
constexpr Code kHorizontal = FromText("001");
// Vertical codes by a1 - b1, from -3 to 3.
constexpr Code kVertical[7] = {FromText("0000010"), FromText("000010"), FromText("010"),    FromText("1"),
                               FromText("011"),     FromText("000011"), FromText("0000011")};
constexpr Code kEol = FromText("000000000001");

constexpr unsigned kLongestRun = 2560;
constexpr unsigned kEndMarkers = 3;

// The most bits one coding step writes when its runs are below kLongestRun: the
// horizontal code, the longest white and the longest black run codes.
constexpr unsigned kStepBits = 3 + 9 + 8 + 13 + 12;

// Appends codes most significant bit first into a string that grows as it fills.
// Room is taken ahead for a whole line, so that adding codes neither checks it nor
// branches on how full the accumulator is: every step stores 8 bytes and moves on
// by the whole bytes it holds.
class BitSink {
public:
    explicit BitSink(HSTRING* out) : Out(out), Data(out->Buffer) {}

    // Room for bytes more, and for the 8 that each Flush stores.
    bool Reserve(uint64_t bytes)
    {
        const uint64_t needed = uint64_t(Position) + bytes + 8;
        if (needed <= Out->MaximumSize()) [[likely]]
            return true;
        const uint64_t wanted = std::max(uint64_t(Out->MaximumSize()) * 2, needed) + 1024;
        if (wanted > UINT32_MAX) return false;
        Out->Length = Position;  // Reallocate keeps Length bytes
        const bool grown = Out->Reallocate(unsigned(wanted), false) && needed <= Out->MaximumSize();
        Data = Out->Buffer;
        return grown;
    }

    // Up to 32 bits; between flushes at most 56 bits in all.
    void Add(uint32_t value, unsigned length)
    {
        Bits = Bits << length | value;
        Count += length;
    }
    void Add(Code code) { Add(code.value, code.length); }

    // Stores the whole bytes held, fewer than 8 bits staying. At least one bit
    // was added since the last flush.
    void Flush()
    {
        uint64_t word = Bits << (64 - Count);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(Data + Position, &word, 8);
        Position += Count / 8;
        Count %= 8;
    }

    // Writes what is left, the last byte filled with 0 bits.
    void Finish()
    {
        if (Count != 0) Data[Position++] = static_cast<unsigned char>(Bits << (8 - Count));
        Count = 0;
        Out->Length = Position;
        Data[Position] = 0;
    }

private:
    HSTRING* Out;
    unsigned char* Data;  // Out's buffer, kept here as the stores into it could be Out's own
    uint64_t Bits = 0;    // the low Count bits are the ones held
    unsigned Count = 0;   // below 8 after a flush
    uint32_t Position = 0;
};

// A run's make-up and terminating codes, together in one Add.
struct RunCode {
    uint32_t value;
    uint8_t length;
};

// Runs below kLongestRun of both colours, [0] white and [1] black; longer ones
// start with 2560 make-up codes.
struct RunCodes {
    RunCode codes[2][kLongestRun];
    constexpr RunCodes() : codes{}
    {
        for (unsigned black = 0; black < 2; ++black) {
            const auto& term = black ? kBlackTerm : kWhiteTerm;
            const auto& make = black ? kBlackMake : kWhiteMake;
            for (uint32_t run = 0; run < kLongestRun; ++run) {
                const Code t = term[run % 64];
                Code m{0, 0};
                if (run >= 64) m = run / 64 <= 27 ? make[run / 64 - 1] : kExtendedMake[run / 64 - 28];
                codes[black][run] = {uint32_t(m.value) << t.length | t.value, uint8_t(m.length + t.length)};
            }
        }
    }
};

constexpr RunCodes kRuns;

// Horizontal mode with a run of kLongestRun or more: the 2560 make-up codes one
// by one before each run's own codes.
void PutLongHorizontal(BitSink& sink, uint32_t first, uint32_t second, unsigned black)
{
    sink.Add(kHorizontal);
    sink.Flush();
    for (uint32_t run : {first, second}) {
        for (; run >= kLongestRun; run -= kLongestRun) {
            sink.Add(kExtendedMake[12]);
            sink.Flush();
        }
        sink.Add(kRuns.codes[black][run].value, kRuns.codes[black][run].length);
        sink.Flush();
        black ^= 1;
    }
}

// Positions where the colour changes (the first change is to black), followed
// by the end markers. list has room for width + kEndMarkers entries.
uint32_t FindChanges(const unsigned char* row, uint32_t bytes, uint32_t width, uint32_t* list)
{
    uint32_t* out = list;
    uint64_t last = 0;  // colour of the previous pixel: 0 white, 1 black
    // A set bit in d marks a pixel that differs from the one before it; white
    // and black stretches go 64 pixels at a time.
    auto changes = [&](uint64_t d, uint32_t first) {
        while (d != 0) {
            const unsigned bit = 63u ^ unsigned(__builtin_clzll(d));  // from the right
            *out++ = first + 63 - bit;
            d &= ~(uint64_t(1) << bit);
        }
    };
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, row + i, 8);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
        const uint64_t d = w ^ ((w >> 1) | (last << 63));
        last = w & 1;
        changes(d, i * 8);
    }
    if (i < bytes) {
        const unsigned left = bytes - i;  // 1 .. 7
        uint64_t w = 0;
        for (unsigned k = 0; k < left; ++k)
            w |= uint64_t(row[i + k]) << (56 - 8 * k);
        const uint64_t d = (w ^ ((w >> 1) | (last << 63))) & ~(~uint64_t(0) >> (8 * left));
        changes(d, i * 8);
    }
    const uint32_t n = uint32_t(out - list);
    for (unsigned k = 0; k < kEndMarkers; ++k)
        list[n + k] = width;
    return n;
}

// The changes of cur coded against those of ref. Both lists end in markers at
// width, and ref[-1] is 0, so none of the searches below needs a bound of its own.
// The sink has room for the line.
//
// b1 is the first change of ref right of a0 to the colour opposite a0's: a change
// of the same kind as a1, so at an index of a1's parity (even: to black). The
// changes of that parity before b1's index are at or left of a0, so each search
// goes on, two at a time, from where the last one stopped.
void CodeLine(BitSink& sink, const uint32_t* cur, const uint32_t* ref, uint32_t width)
{
    int32_t a0 = -1;   // the imaginary change before the line at the start
    uint32_t ia1 = 0;  // index of a1 in cur
    int64_t ib1 = 0;   // index of b1 in ref
    for (;;) {
        // Mostly zero or one step: the first without a branch.
        ib1 += 2 * int64_t(int32_t(ref[ib1]) <= a0);
        while (int32_t(ref[ib1]) <= a0)
            ib1 += 2;
        const uint32_t b1 = ref[ib1];
        const uint32_t b2 = ref[ib1 + 1];
        const uint32_t a1 = cur[ia1];
        if (b2 < a1) {
            sink.Add(kPass);
            sink.Flush();
            a0 = int32_t(b2);
            ib1 += 2;
            continue;
        }
        const uint32_t vertical = a1 - b1 + 3;  // 0 .. 6 for a1 - b1 from -3 to 3
        if (vertical <= 6) {
            sink.Add(kVertical[vertical]);
            sink.Flush();
            if (a1 >= width) return;
            a0 = int32_t(a1);
            ++ia1;
            --ib1;  // the other parity: the change just before b1 may lie right of a1
            continue;
        }
        const uint32_t a2 = cur[ia1 + 1];
        const uint32_t first = a1 - uint32_t(a0 < 0 ? 0 : a0), second = a2 - a1;
        const unsigned black = ia1 & 1;
        if (std::max(first, second) < kLongestRun) [[likely]] {
            const RunCode r1 = kRuns.codes[black][first], r2 = kRuns.codes[black ^ 1][second];
            sink.Add(uint32_t(kHorizontal.value) << r1.length | r1.value, kHorizontal.length + r1.length);
            sink.Add(r2.value, r2.length);
            sink.Flush();
        } else {
            PutLongHorizontal(sink, first, second, black);
        }
        if (a2 >= width) return;
        a0 = int32_t(a2);
        ia1 += 2;
    }
}

bool Fail(HSTRING* out)
{
    out->Length = 0;
    out->Buffer[0] = 0;
    return false;
}

}  // namespace

bool G4Encode(const unsigned char* rows, unsigned length, unsigned short width, unsigned short height, HSTRING* out)
{
    out->Length = 0;
    out->Buffer[0] = 0;
    if (width == 0 || width % 8 != 0) return false;
    const uint32_t rowBytes = width / 8u;
    if (uint64_t(rowBytes) * height > length) return false;

    // Room for every change of a line and the end markers, after a 0 that the
    // search for b1 may step back to.
    const size_t entries = 1 + size_t(width) + kEndMarkers;
    std::vector<uint32_t> lineA(entries), lineB(entries);
    uint32_t* ref = lineA.data() + 1;
    uint32_t* cur = lineB.data() + 1;
    for (unsigned k = 0; k < kEndMarkers; ++k)
        ref[k] = width;  // the imaginary all-white line before the first
    uint32_t refChanges = 0;

    BitSink sink(out);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t changes = FindChanges(rows + size_t(y) * rowBytes, rowBytes, width, cur);
        // A step codes at least one change of cur (or the end), or passes one of
        // ref; runs of kLongestRun or more add a 2560 code for each.
        const uint64_t steps = uint64_t(changes) + refChanges + 1;
        if (!sink.Reserve((steps * kStepBits + 12 * (width / kLongestRun)) / 8 + 1)) return Fail(out);
        CodeLine(sink, cur, ref, width);
        std::swap(cur, ref);
        refChanges = changes;
    }
    if (!sink.Reserve(3)) return Fail(out);
    sink.Add(kEol);
    sink.Add(kEol);
    sink.Flush();
    sink.Finish();
    return true;
}
