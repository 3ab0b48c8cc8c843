#include "devcomm/Group4Encoder.h"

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

// Appends codes most significant bit first into a string that grows as it fills.
class BitSink {
public:
    explicit BitSink(HSTRING* out) : Out(out) {}

    bool Put(Code code)
    {
        Bits = (Bits << code.length) | code.value;
        Count += code.length;
        return Count < 32 || Drain();
    }

    // Writes what is left, the last byte filled with 0 bits.
    bool Finish()
    {
        if (Count % 8 != 0) {
            const unsigned pad = 8 - Count % 8;
            Bits <<= pad;
            Count += pad;
        }
        if (!Drain()) return false;
        Out->Length = Position;
        Out->Buffer[Position] = 0;
        return true;
    }

private:
    bool Drain()
    {
        const unsigned bytes = Count / 8;
        if (uint64_t(Position) + bytes > Out->MaximumSize() && !Grow(bytes)) return false;
        unsigned char* at = Out->Buffer + Position;
        for (unsigned i = 0; i < bytes; ++i) {
            Count -= 8;
            at[i] = static_cast<unsigned char>(Bits >> Count);
        }
        Position += bytes;
        return true;
    }

    bool Grow(unsigned bytes)
    {
        const uint64_t wanted = uint64_t(Out->MaximumSize()) * 2 + bytes + 1024;
        if (wanted > UINT32_MAX) return false;
        Out->Length = Position;  // Reallocate keeps Length bytes
        return Out->Reallocate(unsigned(wanted), false) && uint64_t(Position) + bytes <= Out->MaximumSize();
    }

    HSTRING* Out;
    uint64_t Bits = 0;
    unsigned Count = 0;  // bits held in Bits, below 32 between calls
    uint32_t Position = 0;
};

bool PutRun(BitSink& sink, uint32_t run, bool black)
{
    const auto& term = black ? kBlackTerm : kWhiteTerm;
    const auto& make = black ? kBlackMake : kWhiteMake;
    for (; run >= kLongestRun; run -= kLongestRun)
        if (!sink.Put(kExtendedMake[12])) return false;
    if (run >= 64) {
        const uint32_t multiple = run / 64;  // 1 .. 39
        const Code code = multiple <= 27 ? make[multiple - 1] : kExtendedMake[multiple - 28];
        if (!sink.Put(code)) return false;
    }
    return sink.Put(term[run % 64]);
}

// Positions where the colour changes (the first change is to black), followed
// by the end markers. list has room for width + kEndMarkers entries.
uint32_t FindChanges(const unsigned char* row, uint32_t bytes, uint32_t width, uint32_t* list)
{
    uint32_t n = 0;
    unsigned last = 0;  // colour of the previous pixel: 0 white, 1 black
    for (uint32_t i = 0; i < bytes; ++i) {
        const unsigned b = row[i];
        // A set bit in d marks a pixel that differs from the one before it.
        unsigned d = b ^ ((b >> 1) | (last << 7));
        last = b & 1;
        while (d != 0) {
            const unsigned lead = unsigned(__builtin_clz(d)) - 24;
            list[n++] = i * 8 + lead;
            d &= ~(0x80u >> lead);
        }
    }
    for (unsigned k = 0; k < kEndMarkers; ++k)
        list[n + k] = width;
    return n;
}

bool CodeLine(BitSink& sink, const uint32_t* cur, const uint32_t* ref, uint32_t width)
{
    int64_t a0 = -1;
    bool black = false;  // colour of the current run
    uint32_t ia1 = 0;    // index of a1 in cur
    uint32_t ir = 0;     // first change of ref to the right of a0
    while (a0 < int64_t(width)) {
        while (int64_t(ref[ir]) <= a0 && ref[ir] < width)
            ++ir;
        // b1 changes to the colour opposite to the current one: to black at even
        // indices, to white at odd ones; end markers serve either way.
        uint32_t ib1 = ir;
        if (ref[ib1] < width && (ib1 % 2 == 1) != black) ++ib1;
        const uint32_t b1 = ref[ib1];
        const uint32_t b2 = ref[ib1 + 1];
        const uint32_t a1 = cur[ia1];
        if (b2 < a1) {
            if (!sink.Put(kPass)) return false;
            a0 = b2;
            continue;
        }
        const int64_t d = int64_t(a1) - int64_t(b1);
        if (d >= -3 && d <= 3) {
            if (!sink.Put(kVertical[d + 3])) return false;
            a0 = a1;
            black = !black;
            ++ia1;
            continue;
        }
        const uint32_t a2 = cur[ia1 + 1];
        const uint32_t start = a0 < 0 ? 0 : uint32_t(a0);
        if (!sink.Put(kHorizontal) || !PutRun(sink, a1 - start, black) || !PutRun(sink, a2 - a1, !black)) return false;
        a0 = a2;
        ia1 += 2;
    }
    return true;
}

}  // namespace

bool G4Encode(const unsigned char* rows, unsigned length, unsigned short width, unsigned short height, HSTRING* out)
{
    out->Length = 0;
    out->Buffer[0] = 0;
    if (width == 0 || width % 8 != 0) return false;
    const uint32_t rowBytes = width / 8u;
    if (uint64_t(rowBytes) * height > length) return false;

    // Room for every change of a line, the end markers and the index overshoot of
    // b1/b2 past the last change.
    const size_t entries = size_t(width) + kEndMarkers + 2;
    std::vector<uint32_t> lineA(entries), lineB(entries);
    uint32_t* ref = lineA.data();
    uint32_t* cur = lineB.data();
    for (unsigned k = 0; k < kEndMarkers; ++k)
        ref[k] = width;  // the imaginary all-white line before the first

    BitSink sink(out);
    for (uint32_t y = 0; y < height; ++y) {
        FindChanges(rows + size_t(y) * rowBytes, rowBytes, width, cur);
        if (!CodeLine(sink, cur, ref, width)) return false;
        std::swap(cur, ref);
    }
    if (!sink.Put(kEol) || !sink.Put(kEol) || !sink.Finish()) {
        out->Length = 0;
        return false;
    }
    return true;
}
