// The compiled image: golden bytes of hand-built programs, every reader result
// bit from crafted images, and the two compressed envelopes (the deflate one
// checked by zlib itself).
#include "scriptc/HScriptProgram.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An independent bitwise CRC-16 (0x1021, start 0, MSB first, no final XOR).
uint16_t Crc(const uint8_t* p, size_t n)
{
    // Each byte enters at the top of the register and is shifted out bit by bit; a 1 leaving the
    // top folds in 0x1021. The single byte 0x01 starts as 0x0100, reaches 0x8000 after seven
    // shifts, and the eighth gives 0x1021.
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Numbers are stored low byte first, so 0x1021 becomes 0x21, 0x10.
void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
Bytes U32(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}
// Widens character by character, which is right for ASCII. The cast to an unsigned byte keeps a
// negative char from spreading its sign into the high byte.
Bytes Utf16(std::string_view s)
{
    Bytes b;
    for (char c : s)
        Put16(b, uint8_t(c));
    return b;
}
// The length counts bytes, not characters: "s" gives 2, 0, 0, 0, 's', 0.
Bytes LengthAndUtf16(std::string_view s)
{
    Bytes b = U32(uint32_t(s.size() * 2));
    Bytes t = Utf16(s);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// In the image a section is its tag in two bytes, the payload length in four, then the payload.
struct Section {
    uint16_t tag;
    Bytes payload;
};

// The length goes in first because the CRC covers everything from byte 2 on, the length field
// included. A test that edits a built image has to call this again, or the reader reports the CRC
// instead of the fault under test. The image must already hold its six header bytes.
void Seal(Bytes& image)
{
    const uint32_t length = uint32_t(image.size());
    for (int i = 0; i < 4; ++i)
        image[2 + i] = uint8_t(length >> (8 * i));
    const uint16_t crc = Crc(image.data() + 2, image.size() - 2);
    image[0] = uint8_t(crc);
    image[1] = uint8_t(crc >> 8);
}

// The layout is CRC at 0, length at 2, magic at 6, type at 10 and the first section at 18. The
// type is written as given, so it must be eight characters long, or empty to leave the field out.
Bytes Build(const std::vector<Section>& sections, std::string_view type = "UNCMPRES")
{
    // Six blanks hold the place of the CRC and the length until Seal fills them in.
    Bytes image(6, ' ');
    image.insert(image.end(), {'V', 'L', 'T', 'L'});
    image.insert(image.end(), type.begin(), type.end());
    for (const Section& s : sections) {
        Put16(image, s.tag);
        Put32(image, uint32_t(s.payload.size()));
        image.insert(image.end(), s.payload.begin(), s.payload.end());
    }
    Seal(image);
    return image;
}

// A string variable s (capacity 10) written by a wide store, one reference.
const Bytes kCode = {145, 0, 0, 0, 0, 0, 68, 84};

// The sections agree with one another, and the tests below lean on that. Symbol and reference
// columns that hold numbers open with the width of an entry, here 4, followed by the entries. The
// string of capacity 10 takes 24 bytes, four and two per character, which is also the whole data
// size. Its initializer puts the two bytes 10, 0 at location 0. Section 106 holds a width and no
// entry, since the symbol has no dimensions. The whole image comes to 312 bytes.
std::vector<Section> ValidSections()
{
    return {
        {0, Utf16("1.1")},
        {1, U32(0)},
        {2, kCode},
        {3, U32(24)},
        {4, Utf16("1.14")},
        {100, U32(1)},
        {101, LengthAndUtf16("s")},
        {102, Join({U32(4), U32(0)})},
        {103, Join({U32(4), U32(0x20)})},
        {104, Join({U32(4), U32(24)})},
        {105, Join({U32(4), U32(0)})},
        {106, U32(4)},
        {107, LengthAndUtf16("GLOBAL$")},
        {200, U32(1)},
        {201, LengthAndUtf16("s")},
        {202, Join({U32(4), U32(2)})},
        {203, Join({U32(4), U32(0x20)})},
        {204, LengthAndUtf16("GLOBAL$")},
        {300, U32(1)},
        {301, U32(0)},
        {302, U32(2)},
        {303, U32(0)},
        {304, {10, 0}},
    };
}

// Has to describe the same program as ValidSections, or the golden comparisons fail. No
// initializer is added by hand: declaring the string is enough to produce the one holding its
// capacity. The reference at 2 names the four zero bytes in kCode, the location of s.
void BuildValidProgram(HSCRIPT_PROGRAM& p)
{
    p.AddStringVariable(u"s", 0, 10, 1, 0, nullptr, u"GLOBAL$");
    p.Code().Append(kCode.data(), unsigned(kCode.size()));
    p.AddStringReference(u"s", 2);
}

HSTRING ToHString(const Bytes& b) { return HSTRING(b.data(), unsigned(b.size()), true, false, false); }

// Gives the result bits alone, for tests that do not look at the program afterwards.
uint32_t Read(const Bytes& image)
{
    HSCRIPT_PROGRAM p;
    return p.ReadImage(image.data(), unsigned(image.size()));
}

TEST(ImageWriter, GoldenImageWithEverySection)
{
    HSCRIPT_PROGRAM p(u"1.14");
    BuildValidProgram(p);
    HSTRING image(20, true);
    ASSERT_TRUE(p.WriteImage(&image, IMAGE_EVERYTHING));
    // The expected bytes come from the helpers above, with their own CRC, so a mistake in the
    // writer is not repeated on this side.
    const Bytes expected = Build(ValidSections());
    EXPECT_EQ(Bytes(image.Buffer, image.Buffer + image.Length), expected);
}

TEST(ImageWriter, GoldenImageOfTheDefaultFlags)
{
    HSCRIPT_PROGRAM p(u"1.14");
    BuildValidProgram(p);
    HSTRING image(20, true);
    ASSERT_TRUE(p.WriteImage(&image, IMAGE_HOST_ROUTINES));
    // No host routine: a count of 0 and no symbol sections; no references.
    const Bytes expected = Build({{0, Utf16("1.1")},
                                  {1, U32(0)},
                                  {2, kCode},
                                  {3, U32(24)},
                                  {4, Utf16("1.14")},
                                  {100, U32(0)},
                                  {200, U32(0)},
                                  {300, U32(1)},
                                  {301, U32(0)},
                                  {302, U32(2)},
                                  {303, U32(0)},
                                  {304, {10, 0}}});
    EXPECT_EQ(Bytes(image.Buffer, image.Buffer + image.Length), expected);
    // Byte 0 is the low half of the CRC. The shift binds tighter than the OR, so the expression
    // needs no parentheses.
    EXPECT_EQ(image.Buffer[0] | image.Buffer[1] << 8, Crc(expected.data() + 2, expected.size() - 2));
}

TEST(ImageWriter, FlagsChooseTheSymbols)
{
    HSCRIPT_PROGRAM p(u"1.14");
    p.AddRoutine(u"R", 0, u"ROUTINE$R$");
    p.AddHostRoutine(u"H", 0, u"ROUTINE$H$");
    p.AddLabel(u"L", 0, u"MAIN$");
    p.AddIntVariable(u"i", 0, 4, 1, 0, nullptr, u"GLOBAL$");
    p.AddRoutineReference(u"R", 0, u"MAIN$");
    // Four bytes of code give the reference at location 0 a field to lie in.
    p.Code().Append("    ");
    struct Row {
        uint32_t flags;
        std::vector<std::u16string> names;
        unsigned references;
    };
    // IMAGE_ROUTINES brings the host routines along without their own flag. IMAGE_ALL_SYMBOLS does
    // not include the references, which need IMAGE_REFERENCES or IMAGE_EVERYTHING.
    const Row rows[] = {
        {0, {}, 0},
        {IMAGE_HOST_ROUTINES, {u"H"}, 0},
        {IMAGE_ROUTINES, {u"R", u"H"}, 0},
        {IMAGE_ROUTINES | IMAGE_REFERENCES, {u"R", u"H"}, 1},
        {IMAGE_ALL_SYMBOLS, {u"R", u"H", u"L", u"i"}, 0},
        {IMAGE_EVERYTHING, {u"R", u"H", u"L", u"i"}, 1},
    };
    for (const Row& r : rows) {
        HSTRING image(20, true);
        ASSERT_TRUE(p.WriteImage(&image, r.flags));
        HSCRIPT_PROGRAM q;
        ASSERT_EQ(q.ReadImage(image), 0u) << r.flags;
        // The count is asserted, not just expected, because the loop below indexes the symbols by
        // it. Names must come back in the order in which they were added.
        ASSERT_EQ(q.Symbols().Count(), r.names.size()) << r.flags;
        for (size_t i = 0; i < r.names.size(); ++i)
            EXPECT_EQ(q.Symbols()[unsigned(i)].name, r.names[i]);
        EXPECT_EQ(q.References().Count(), r.references) << r.flags;
    }
}

TEST(ImageReader, ReadsBackEveryField)
{
    HSCRIPT_PROGRAM p;
    ASSERT_EQ(p.ReadImage(ToHString(Build(ValidSections()))), 0u);
    EXPECT_EQ(Bytes(p.Code().Buffer, p.Code().Buffer + p.CodeLength()), kCode);
    EXPECT_EQ(p.DataSize(), 24u);
    EXPECT_EQ(p.CompilerVersion(), u"1.14");
    ASSERT_EQ(p.Symbols().Count(), 1u);
    EXPECT_EQ(p.Symbols()[0].name, u"s");
    EXPECT_EQ(p.Symbols()[0].kind, 0x20u);
    // This is the room in bytes, not the declared capacity of 10.
    EXPECT_EQ(p.Symbols()[0].elementSize, 24);
    EXPECT_EQ(p.Symbols()[0].scope, u"GLOBAL$");
    ASSERT_EQ(p.References().Count(), 1u);
    EXPECT_EQ(p.References()[0].location, 2u);
    ASSERT_EQ(p.Initializers().size(), 1u);
    EXPECT_EQ(p.InitializerBytes(), (std::vector<uint8_t>{10, 0}));
}

// Each row changes one section of a valid image (or drops it) and names the
// exact result.
TEST(ImageReader, EveryResultBit)
{
    // The result is compared as a whole, so a row must list every bit the change causes, follow-on
    // bits included.
    struct Row {
        const char* what;
        uint16_t tag;
        bool drop;
        Bytes payload;  // replaces the section's payload unless dropped
        uint32_t result;
    };
    // Keeps the valid payload and adds to it, so the entries the count asks for still read well
    // and the surplus is the sole fault.
    auto more = [](uint16_t tag, Bytes extra) {
        for (const Section& s : ValidSections())
            if (s.tag == tag) return Join({s.payload, extra});
        return Bytes{};
    };
    // A missing count gives its own bit alone, although the columns it would count are still
    // there. A bad entry stops the symbol at that column, and the columns after it are reported as
    // well: width 5 spares the names, which were read before, but not the kinds.
    // IMG_DIMENSION_SIZES stays out of those masks, as section 106 has no entry to leave unread.
    // For the initializers, length 3 exceeds the 2 bytes supplied, and location 23 plus 2 bytes
    // ends at 25, past the data size of 24.
    const Row rows[] = {
        {"symbol count missing", 100, true, {}, IMG_NO_SYMBOL_COUNT},
        {"names left over", 101, false, more(101, LengthAndUtf16("t")), IMG_SYMBOL_NAMES},
        {"locations left over", 102, false, more(102, U32(0)), IMG_SYMBOL_LOCATIONS},
        {"kinds left over", 103, false, more(103, U32(0)), IMG_SYMBOL_KINDS},
        {"sizes left over", 104, false, more(104, U32(0)), IMG_ELEMENT_SIZES},
        {"dimension counts left over", 105, false, more(105, U32(0)), IMG_DIMENSION_COUNTS},
        {"dimension sizes left over", 106, false, more(106, U32(3)), IMG_DIMENSION_SIZES},
        {"symbol scopes left over", 107, false, more(107, LengthAndUtf16("x")), IMG_SYMBOL_SCOPES},
        {"reference count missing", 200, true, {}, IMG_NO_REFERENCE_COUNT},
        {"reference names left over", 201, false, more(201, {0}), IMG_REFERENCE_NAMES},
        {"reference locations left over", 202, false, more(202, {0}), IMG_REFERENCE_LOCATIONS},
        {"reference kinds left over", 203, false, more(203, {0}), IMG_REFERENCE_KINDS},
        {"reference scopes left over", 204, false, more(204, {0}), IMG_REFERENCE_SCOPES},
        {"main location missing", 1, true, {}, IMG_NO_MAIN_LOCATION},
        {"initializer locations left over", 301, false, more(301, U32(0)), IMG_INITIALIZER_LOCATIONS},
        {"initializer lengths left over", 302, false, more(302, U32(0)), IMG_INITIALIZER_LENGTHS},
        {"initializer offsets left over", 303, false, more(303, U32(0)), IMG_INITIALIZER_OFFSETS},
        {"initializer count missing", 300, true, {}, IMG_NO_INITIALIZER_COUNT},
        {"initializer past its bytes", 302, false, U32(3), IMG_INITIALIZER_OFFSETS},
        {"initializer outside the data space", 301, false, U32(23), IMG_INITIALIZER_LOCATIONS},
        {"odd name length", 101, false, Join({U32(1), {'s'}}),
         IMG_SYMBOL_NAMES | IMG_SYMBOL_LOCATIONS | IMG_SYMBOL_KINDS | IMG_ELEMENT_SIZES | IMG_DIMENSION_COUNTS |
             IMG_SYMBOL_SCOPES},
        {"element width 5", 102, false, Join({U32(5), U32(0), {0}}),
         IMG_SYMBOL_LOCATIONS | IMG_SYMBOL_KINDS | IMG_ELEMENT_SIZES | IMG_DIMENSION_COUNTS | IMG_SYMBOL_SCOPES},
        {"six dimensions", 105, false, Join({U32(4), U32(6)}), IMG_DIMENSION_COUNTS | IMG_SYMBOL_SCOPES},
    };
    for (const Row& r : rows) {
        std::vector<Section> sections;
        for (const Section& s : ValidSections()) {
            // The replacement takes the place of the original, so the order of the sections stays
            // the same.
            if (s.tag != r.tag)
                sections.push_back(s);
            else if (!r.drop)
                sections.push_back({s.tag, r.payload});
        }
        HSCRIPT_PROGRAM p;
        // Build seals each image afresh, so length and CRC are right and cannot add bits of their
        // own.
        EXPECT_EQ(p.ReadImage(ToHString(Build(sections))), r.result) << r.what;
        // A bad image leaves an empty program.
        EXPECT_EQ(p.CodeLength(), 0u) << r.what;
        EXPECT_EQ(p.Symbols().Count(), 0u) << r.what;
        EXPECT_EQ(p.Initializers().size(), 0u) << r.what;
    }
}

TEST(ImageReader, WidthsOfOneToFourBytes)
{
    // The indices below are positions in ValidSections, not tags: 7 is tag 102 and 8 is tag 103. A
    // section inserted before them there would shift both.
    auto sections = ValidSections();
    sections[7].payload = Join({U32(1), {0}});        // locations in 1 byte
    sections[8].payload = Join({U32(2), {0x20, 0}});  // kinds in 2 bytes
    HSCRIPT_PROGRAM p;
    EXPECT_EQ(p.ReadImage(ToHString(Build(sections))), 0u);
    EXPECT_EQ(p.Symbols()[0].kind, 0x20u);
}

TEST(ImageReader, UnknownSectionIsSkipped)
{
    auto sections = ValidSections();
    // Placed between the code and the data size, so the sections after it show that the reader
    // steps over the payload by its length.
    sections.insert(sections.begin() + 3, Section{77, {1, 2, 3}});
    HSCRIPT_PROGRAM p;
    // This bit is a notice and not a failure: the result is nonzero, yet the program is loaded.
    EXPECT_EQ(p.ReadImage(ToHString(Build(sections))), IMG_UNKNOWN_SECTION);
    EXPECT_EQ(p.CodeLength(), kCode.size());
}

TEST(ImageReader, HeaderFailures)
{
    const Bytes good = Build(ValidSections());
    Bytes longer = good;
    longer.push_back(0);
    // One byte too many is reported as a CRC mismatch, one too few as a truncation. The four-byte
    // piece ends before the length field is complete.
    EXPECT_EQ(Read(longer), IMG_CRC_MISMATCH);
    EXPECT_EQ(Read(Bytes(good.begin(), good.end() - 1)), IMG_TRUNCATED);
    EXPECT_EQ(Read(Bytes(good.begin(), good.begin() + 4)), IMG_TRUNCATED);
    Bytes corrupt = good;
    // Byte 30 is the low byte of the second section's tag, after 18 bytes of header and 12 of the
    // first section. The flip turns tag 1 into 0, but the CRC is the one thing reported.
    corrupt[30] ^= 1;
    EXPECT_EQ(Read(corrupt), IMG_CRC_MISMATCH);
    Bytes magic = good;
    magic[9] = 'X';
    // Sealed again so that the CRC holds and the magic is what the reader objects to.
    Seal(magic);
    EXPECT_EQ(Read(magic), IMG_BAD_MAGIC);
}

// A header with nothing behind it. Absent code, data size and version sections bring no bits; the
// main location and the three counts do.
TEST(ImageReader, NoSectionAtAll)
{
    EXPECT_EQ(Read(Build({})),
              IMG_NO_MAIN_LOCATION | IMG_NO_SYMBOL_COUNT | IMG_NO_REFERENCE_COUNT | IMG_NO_INITIALIZER_COUNT);
}

// The eight bytes at 10 are then 0, 0, 6, 0, 0, 0, '1', 0, which match no type name, and the
// reader has to take them as the start of a section.
TEST(ImageReader, SectionsWithoutATypeFieldStartAtTen)
{
    // The first section's own header takes the place of the type field.
    EXPECT_EQ(Read(Build(ValidSections(), "")), 0u);
}

TEST(ImageReader, SectionRunningPastTheEnd)
{
    // The last section has a payload of 2 bytes with its 4-byte length just before, so size - 2 -
    // 4 is the low byte of that length, raised here from 2 to 3.
    Bytes image = Build(ValidSections());
    // The last section claims one byte more than there is.
    image[image.size() - 2 - 4] += 1;
    Seal(image);
    // Masked, because losing the last section may set other bits too. The half header further down
    // follows a complete set of sections, so there the result is exact.
    EXPECT_EQ(Read(image) & IMG_SECTION_OVERRUN, uint32_t(IMG_SECTION_OVERRUN));
    Bytes partial = Build(ValidSections());
    partial.insert(partial.end(), {1, 0, 0});  // half a section header
    Seal(partial);
    EXPECT_EQ(Read(partial), uint32_t(IMG_SECTION_OVERRUN));
}

TEST(ImageWriter, DeflateEnvelopeIsZlib)
{
    HSCRIPT_PROGRAM p(u"1.14");
    BuildValidProgram(p);
    HSTRING plain(20, true), packed(20, true);
    ASSERT_TRUE(p.WriteImage(&plain, IMAGE_EVERYTHING));
    ASSERT_TRUE(p.WriteImage(&packed, IMAGE_EVERYTHING | IMAGE_DEFLATE));
    // The envelope header is 26 bytes: 18 as in a plain image and 8 hex digits. Without this check
    // the subtraction of 26 below could wrap around.
    ASSERT_GT(packed.Length, 26u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed.Buffer) + 6, 12), "VLTLLEMPZIV ");
    char hex[9];
    // The digits state the uncompressed length in upper case, padded with zeros; 312 bytes read
    // 00000138.
    std::snprintf(hex, sizeof hex, "%08X", unsigned(plain.Length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed.Buffer) + 18, 8), hex);
    // The outer CRC covers the compressed bytes, not the plain image.
    EXPECT_EQ(packed.Buffer[0] | packed.Buffer[1] << 8, Crc(packed.Buffer + 2, packed.Length - 2));
    Bytes inflated(plain.Length);
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, packed.Buffer + 26, packed.Length - 26), Z_OK);
    EXPECT_EQ(inflated, Bytes(plain.Buffer, plain.Buffer + plain.Length));
    HSCRIPT_PROGRAM q;
    EXPECT_EQ(q.ReadImage(packed), 0u);
    EXPECT_EQ(Bytes(q.Code().Buffer, q.Code().Buffer + q.CodeLength()), kCode);
}

TEST(ImageWriter, HuffmanEnvelopeRoundTrip)
{
    HSCRIPT_PROGRAM p(u"1.14");
    BuildValidProgram(p);
    HSTRING packed(20, true);
    ASSERT_TRUE(p.WriteImage(&packed, IMAGE_EVERYTHING | IMAGE_HUFFMAN));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed.Buffer) + 10, 8), "HUFFMAN ");
    // The coder's own header: the uncompressed length and the stride 1.
    uint32_t stride = 0;
    // The coder's header begins at 26, so its second field is at 30. The variable starts at 0 so
    // that a read that stores nothing cannot pass for a stride of 1.
    packed.ReadLongAt(30, 4, &stride);
    EXPECT_EQ(stride, 1u);
    HSCRIPT_PROGRAM q;
    EXPECT_EQ(q.ReadImage(packed), 0u);
    EXPECT_EQ(q.Symbols().Count(), 1u);
}

// The compressed bytes are passed apart from the inner image, so a test can pair a true length
// with a broken stream. Eight characters are read from type, which is why the names are padded
// with a blank.
Bytes Envelope(const Bytes& inner, const char* type, const Bytes& compressed)
{
    Bytes image(6, ' ');
    image.insert(image.end(), {'V', 'L', 'T', 'L'});
    image.insert(image.end(), type, type + 8);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", unsigned(inner.size()));
    image.insert(image.end(), hex, hex + 8);
    image.insert(image.end(), compressed.begin(), compressed.end());
    Seal(image);
    return image;
}

Bytes Deflate(const Bytes& data)
{
    // compressBound gives the worst case to make room for; compress2 then sets size to what it
    // used, and the rest is cut off.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
    out.resize(size);
    return out;
}

TEST(ImageReader, CompressedEnvelopes)
{
    const Bytes inner = Build(ValidSections());
    // zlib's own stream reads like ours.
    EXPECT_EQ(Read(Envelope(inner, "LEMPZIV ", Deflate(inner))), 0u);
    // The inner image's result is the result.
    Bytes badInner = inner;
    // Spoils the inner CRC alone. The envelope is sealed over the spoilt image, so the mismatch
    // can come from nowhere but the inside.
    badInner[0] ^= 0xFF;
    EXPECT_EQ(Read(Envelope(badInner, "LEMPZIV ", Deflate(badInner))), IMG_CRC_MISMATCH);
    EXPECT_EQ(Read(Envelope(inner, "LEMPZIV ", {1, 2, 3, 4})), IMG_DECOMPRESSION_FAILED);
    EXPECT_EQ(Read(Envelope(inner, "HUFFMAN ", {1, 2, 3, 4})), IMG_DECOMPRESSION_FAILED);
    // A stated length that is not the inflated one.
    Bytes wrongLength = Envelope(inner, "LEMPZIV ", Deflate(inner));
    // Byte 25 is the last hex digit. The choice makes sure that it changes whatever it was: for
    // 312 bytes the 8 becomes 0, and the stated length 304.
    wrongLength[25] = wrongLength[25] == '0' ? '1' : '0';
    Seal(wrongLength);
    EXPECT_EQ(Read(wrongLength), IMG_DECOMPRESSION_FAILED);
    // A stated length no coder could reach is refused before any room is made.
    Bytes forged = Envelope(inner, "LEMPZIV ", Deflate(inner));
    // The hex digits begin at 18, and this claims 4294967295 bytes.
    std::memcpy(forged.data() + 18, "FFFFFFFF", 8);
    Seal(forged);
    EXPECT_EQ(Read(forged), IMG_DECOMPRESSION_FAILED);
    // One envelope only.
    const Bytes twice = Envelope(inner, "LEMPZIV ", Deflate(inner));
    EXPECT_EQ(Read(Envelope(twice, "LEMPZIV ", Deflate(twice))), IMG_DECOMPRESSION_FAILED);
}

TEST(ImageReader, LoadingConstructorsGiveEmptyProgramsForBadImages)
{
    // A constructor returns no result bits, so the empty program is the sign of a bad image here.
    // The extra byte breaks the CRC check, as in HeaderFailures.
    Bytes bad = Build(ValidSections());
    bad.push_back(1);
    HSCRIPT_PROGRAM p(bad.data(), unsigned(bad.size()));
    EXPECT_EQ(p.CodeLength(), 0u);
    const Bytes good = Build(ValidSections());
    HSCRIPT_PROGRAM q(ToHString(good));
    EXPECT_EQ(q.CodeLength(), kCode.size());
}

}  // namespace
