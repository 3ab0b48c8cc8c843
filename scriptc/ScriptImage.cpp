// The compiled image: a CRC-guarded header and tagged sections, optionally
// wrapped whole in a deflate ("LEMPZIV ") or adaptive Huffman ("HUFFMAN ")
// envelope. The reader trusts no field: every count, width and length is
// checked against the bytes it was given.
#include "scriptc/HScriptProgram.h"

#include "strings/Compression.h"
#include "strings/Crc16.h"

#include <cstdio>
#include <cstring>

namespace {

// These values are stored in the image, so renumbering one changes the format. The code also leans
// on their spacing: WriteSymbolSections derives the location and kind tags as names + 1 and names
// + 2, and ReadUncompressed indexes its blocks by tag - 100.
enum : uint16_t {
    TAG_FORMAT_VERSION = 0,
    TAG_MAIN_LOCATION = 1,
    TAG_CODE = 2,
    TAG_DATA_SIZE = 3,
    TAG_COMPILER_VERSION = 4,
    TAG_SYMBOL_COUNT = 100,
    TAG_SYMBOL_NAMES = 101,
    TAG_SYMBOL_LOCATIONS = 102,
    TAG_SYMBOL_KINDS = 103,
    TAG_ELEMENT_SIZES = 104,
    TAG_DIMENSION_COUNTS = 105,
    TAG_DIMENSION_SIZES = 106,
    TAG_SYMBOL_SCOPES = 107,
    TAG_REFERENCE_COUNT = 200,
    TAG_REFERENCE_NAMES = 201,
    TAG_REFERENCE_LOCATIONS = 202,
    TAG_REFERENCE_KINDS = 203,
    TAG_REFERENCE_SCOPES = 204,
    TAG_INITIALIZER_COUNT = 300,
    TAG_INITIALIZER_LOCATIONS = 301,
    TAG_INITIALIZER_LENGTHS = 302,
    TAG_INITIALIZER_OFFSETS = 303,
    TAG_INITIALIZER_BYTES = 304,
};

constexpr unsigned kHeaderSize = 18;        // CRC, length, magic, type
constexpr unsigned kCompressedHeader = 26;  // ... and the 8 hex digits
const char kMagic[] = "VLTL";
const char kUncompressed[] = "UNCMPRES";
const char kDeflate[] = "LEMPZIV ";
const char kHuffman[] = "HUFFMAN ";

// Section writer --------------------------------------------------------------

class SectionWriter {
public:
    explicit SectionWriter(HSTRING* out) : m_out(out) {}

    // Writes the tag and a zero length, and remembers where that length lies so that End can fill
    // it in. There is one m_lengthAt, so sections cannot nest: each Begin needs its End before the
    // next.
    void Begin(uint16_t tag)
    {
        m_out->AppendShort(tag, 2);
        m_lengthAt = m_out->Length;
        m_out->AppendLong(0, 4);
    }
    // The payload is whatever follows the 4-byte length field. For the version section begun at
    // offset 18, the length is at 20 and "1.1" fills 24 to 29, so End stores 30 - 20 - 4 = 6.
    void End() { m_out->WriteLongAt(int(m_lengthAt), m_out->Length - m_lengthAt - 4, 4); }
    void U32(uint32_t value) { m_out->AppendLong(value, 4); }
    void Bytes(const unsigned char* data, unsigned length)
    {
        if (length) m_out->Append(data, length);
    }
    void Wide(std::u16string_view text)
    {
        for (char16_t c : text)
            m_out->AppendShort(c, 2);
    }
    // The prefix counts bytes, not characters: "Main" is written as 8 and then eight bytes.
    // BlockReader::Wide reads it back and turns down an odd count.
    void LengthAndWide(std::u16string_view text)
    {
        U32(uint32_t(text.size() * 2));
        Wide(text);
    }
    void Integer(uint16_t tag, uint32_t value)
    {
        Begin(tag);
        U32(value);
        End();
    }

private:
    HSTRING* m_out;
    unsigned m_lengthAt = 0;
};

// Stores the table as parallel columns: element i of each section belongs to entry i, so the loops
// must walk the same entries in the same order. The numeric sections open with their element
// width, while names and scopes carry a length per string instead.
void WriteSymbolSections(SectionWriter& w, const HSYMBOL_TABLE& table, uint16_t namesTag, bool isSymbolTable)
{
    const auto& entries = table.Entries();
    w.Begin(namesTag);
    for (const HSYMBOL& s : entries)
        w.LengthAndWide(s.name);
    w.End();
    w.Begin(uint16_t(namesTag + 1));
    w.U32(4);
    for (const HSYMBOL& s : entries)
        w.U32(s.location);
    w.End();
    w.Begin(uint16_t(namesTag + 2));
    w.U32(4);
    for (const HSYMBOL& s : entries)
        w.U32(s.kind);
    w.End();
    if (isSymbolTable) {
        w.Begin(TAG_ELEMENT_SIZES);
        w.U32(4);
        for (const HSYMBOL& s : entries)
            w.U32(uint32_t(s.elementSize));
        w.End();
        w.Begin(TAG_DIMENSION_COUNTS);
        w.U32(4);
        for (const HSYMBOL& s : entries)
            w.U32(s.dimensionCount);
        w.End();
        w.Begin(TAG_DIMENSION_SIZES);
        w.U32(4);
        // The sizes of all symbols run on without separators, and the reader splits them by the
        // dimension counts. Counts of 2, 0 and 1 give three values, the first two for the first
        // symbol.
        for (const HSYMBOL& s : entries)
            for (uint32_t d = 0; d < s.dimensionCount; ++d)
                w.U32(uint32_t(s.dimensions[d]));
        w.End();
    }
    w.Begin(isSymbolTable ? TAG_SYMBOL_SCOPES : TAG_REFERENCE_SCOPES);
    for (const HSYMBOL& s : entries)
        w.LengthAndWide(s.scope);
    w.End();
}

// Must run after the last byte is appended. The length goes in first because the CRC covers
// everything from offset 2 on, the length field included, and leaves out only its own two bytes.
void SealHeader(HSTRING* out)
{
    out->WriteLongAt(2, out->Length, 4);
    const unsigned crc = CalculateCrc16(out->Buffer + 2, int(out->Length - 2));
    out->WriteShortAt(0, uint16_t(crc), 2);
}

// Section reader --------------------------------------------------------------

uint32_t ReadLE(const unsigned char* p, unsigned width)
{
    // The lowest byte comes first: bytes 34 12 with width 2 give 0x1234. Callers check that the
    // bytes exist and that width is at most 4, beyond which the shift would leave the 32 bits.
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

// A view into the image bytes, not a copy, so it is valid only while they are. A section that
// never turned up keeps size 0, and a BlockReader then fails on it at the first read.
struct Block {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    bool present = false;
};

// A cursor over one stored section with a bit to raise when it is misused.
class BlockReader {
public:
    // Sections with a width spend their first four bytes on it. One too short for that fails at
    // once, and later reads return false. Without a width word reading starts at offset 0.
    BlockReader(const Block& block, bool hasWidth) : m_block(block)
    {
        if (!hasWidth) return;
        if (block.size < 4) {
            m_failed = true;
            return;
        }
        m_width = ReadLE(block.data, 4);
        m_pos = 4;
        // A width of 0 would let Element succeed without using any input, and one above 4 would
        // not fit ReadLE's 32-bit result.
        if (m_width < 1 || m_width > 4) m_failed = true;
    }
    bool Element(uint32_t* value) { return Take(m_width, value); }
    bool U32(uint32_t* value) { return Take(4, value); }
    bool Wide(std::u16string* text)
    {
        uint32_t bytes = 0;
        if (!U32(&bytes)) return false;
        if (bytes % 2 != 0 || bytes > m_block.size - m_pos) {
            m_failed = true;
            return false;
        }
        text->clear();
        for (uint32_t i = 0; i < bytes; i += 2)
            text->push_back(char16_t(ReadLE(m_block.data + m_pos + i, 2)));
        m_pos += bytes;
        return true;
    }
    // Consumed exactly, and never misread.
    bool Clean() const { return !m_failed && m_pos == m_block.size; }

private:
    // m_pos never exceeds the block size, so the subtraction cannot wrap, whereas m_pos + width
    // might. With size 10 and position 8, a width of 4 fails against the 2 bytes left. The failure
    // sticks, so a caller can ask Clean once at the end.
    bool Take(uint32_t width, uint32_t* value)
    {
        if (m_failed) return false;
        if (width > m_block.size - m_pos) {
            m_failed = true;
            return false;
        }
        *value = ReadLE(m_block.data + m_pos, width);
        m_pos += width;
        return true;
    }

    const Block& m_block;
    uint32_t m_width = 4;
    uint32_t m_pos = 0;
    bool m_failed = false;
};

// Needs eight readable bytes, and sets *value only when all are hex digits. Eight digits of four
// bits fill 32 bits exactly, so the shift loses nothing: "000001F4" gives 500.
bool ParseHexLength(const unsigned char* p, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = p[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = (v << 4) | digit;
    }
    *value = v;
    return true;
}

}  // namespace

// Writing ------------------------------------------------------------------------

bool HSCRIPT_PROGRAM::WriteImage(HSTRING* output, uint32_t flags) const
{
    output->Length = 0;
    // Six blanks hold the place of the CRC and the length until SealHeader overwrites them.
    output->Append("      ");
    output->Append(kMagic);
    output->Append(kUncompressed);
    SectionWriter w(output);

    w.Begin(TAG_FORMAT_VERSION);
    w.Wide(u"1.1");
    w.End();
    w.Integer(TAG_MAIN_LOCATION, m_mainLocation);
    w.Begin(TAG_CODE);
    w.Bytes(m_code.Buffer, m_code.Length);
    w.End();
    w.Integer(TAG_DATA_SIZE, m_dataSize);
    w.Begin(TAG_COMPILER_VERSION);
    w.Wide(m_compilerVersion);
    w.End();

    HSYMBOL_TABLE symbols;
    symbols.CopyFrom(m_symbols);
    // The first matching flag decides, so IMAGE_ALL_SYMBOLS outranks IMAGE_ROUTINES, which
    // outranks IMAGE_HOST_ROUTINES. The empty branch keeps the copied table whole.
    if (flags & (IMAGE_ALL_SYMBOLS | IMAGE_EVERYTHING)) {
    } else if (flags & IMAGE_ROUTINES) {
        symbols.RemoveKinds(0x3E);
    } else if (flags & IMAGE_HOST_ROUTINES) {
        symbols.KeepHostKinds(0x3E);
    } else {
        symbols.RemoveKinds(0x3F);
    }
    // Counted after the filter, to agree with the sections below. A count of 0 is still written,
    // because the reader reports a missing count section, but the columns are then left out.
    w.Integer(TAG_SYMBOL_COUNT, symbols.Count());
    if (symbols.Count() > 0) WriteSymbolSections(w, symbols, TAG_SYMBOL_NAMES, true);

    if (flags & (IMAGE_REFERENCES | IMAGE_EVERYTHING)) {
        w.Integer(TAG_REFERENCE_COUNT, m_references.Count());
        WriteSymbolSections(w, m_references, TAG_REFERENCE_NAMES, false);
    } else {
        w.Integer(TAG_REFERENCE_COUNT, 0);
    }

    // The initializer columns have no width word, and the reader opens them accordingly. Each
    // offset points into the bytes section, not into the image.
    w.Integer(TAG_INITIALIZER_COUNT, uint32_t(m_initializers.size()));
    w.Begin(TAG_INITIALIZER_LOCATIONS);
    for (const HINITIALIZER& i : m_initializers)
        w.U32(i.location);
    w.End();
    w.Begin(TAG_INITIALIZER_LENGTHS);
    for (const HINITIALIZER& i : m_initializers)
        w.U32(i.length);
    w.End();
    w.Begin(TAG_INITIALIZER_OFFSETS);
    for (const HINITIALIZER& i : m_initializers)
        w.U32(i.offset);
    w.End();
    w.Begin(TAG_INITIALIZER_BYTES);
    w.Bytes(m_initializerBytes.data(), unsigned(m_initializerBytes.size()));
    w.End();
    // The plain image is sealed before any packing because ReadImage checks the unpacked bytes as
    // a full image, CRC included.
    SealHeader(output);

    const char* type = (flags & IMAGE_DEFLATE) ? kDeflate : (flags & IMAGE_HUFFMAN) ? kHuffman : nullptr;
    if (!type) return true;
    HSTRING packed(output, true, false);
    char hex[9];
    // The unpacked length must be taken here, before output is emptied and reused for the
    // envelope.
    std::snprintf(hex, sizeof hex, "%08X", unsigned(output->Length));
    const bool packedOk =
        (flags & IMAGE_DEFLATE) ? CompressString(&packed, 6) : CompressString(&packed, 2, 1, 0, 0, 0, 0);
    if (!packedOk) return false;
    output->Length = 0;
    output->Append("      ");
    output->Append(kMagic);
    output->Append(type);
    output->Append(hex);
    output->Append(&packed);
    SealHeader(output);
    return true;
}

// Reading ------------------------------------------------------------------------

uint32_t HSCRIPT_PROGRAM::ReadImage(const HSTRING& image) { return ReadImage(image.Buffer, image.Length); }

uint32_t HSCRIPT_PROGRAM::ReadImage(const unsigned char* image, unsigned length)
{
    Clear();
    // Six bytes must be there before the length field at offset 2 can be read. More bytes than
    // stated pass this test, but the CRC then runs over all of them.
    if (!image || length < 6 || length < ReadLE(image + 2, 4)) return IMG_TRUNCATED;
    if (CalculateCrc16(image + 2, int(length - 2)) != ReadLE(image, 2)) return IMG_CRC_MISMATCH;
    if (length < 10 || std::memcmp(image + 6, kMagic, 4) != 0) return IMG_BAD_MAGIC;

    const bool deflate = length >= kHeaderSize && std::memcmp(image + 10, kDeflate, 8) == 0;
    const bool huffman = length >= kHeaderSize && std::memcmp(image + 10, kHuffman, 8) == 0;
    if (deflate || huffman) {
        // With 1000 packed bytes the most that may be claimed is 1000 * 1032 + 64 = 1032064. The
        // product is taken in 64 bits, since about 4.2 million packed bytes would already overflow
        // 32.
        uint32_t expected = 0;
        if (length < kCompressedHeader || !ParseHexLength(image + kHeaderSize, &expected))
            return IMG_DECOMPRESSION_FAILED;
        // Neither coder expands by more than deflate's 1032 to 1: a larger stated
        // length is a forged one, and would only make us reserve that room.
        if (uint64_t(expected) > uint64_t(length - kCompressedHeader) * 1032 + 64) return IMG_DECOMPRESSION_FAILED;
        HSTRING inner(image + kCompressedHeader, length - kCompressedHeader, true, false, false);
        const bool ok =
            deflate ? DecompressString(&inner, 6, false, int(expected)) : DecompressString(&inner, 2, false, 0);
        if (!ok || inner.Length != expected) return IMG_DECOMPRESSION_FAILED;
        // One envelope only: an inner image must be a plain one.
        if (inner.Length >= kHeaderSize &&
            (std::memcmp(inner.Buffer + 10, kDeflate, 8) == 0 || std::memcmp(inner.Buffer + 10, kHuffman, 8) == 0))
            return IMG_DECOMPRESSION_FAILED;
        // The inner image goes through the same checks from the start. Since it is not an envelope
        // itself, the recursion stops after one level.
        return ReadImage(inner.Buffer, inner.Length);
    }
    // Without the type word the sections begin right behind the magic, at offset 10 instead of 18.
    const bool typed = length >= kHeaderSize && std::memcmp(image + 10, kUncompressed, 8) == 0;
    return ReadUncompressed(image, length, typed ? kHeaderSize : 10);
}

// The first pass only locates the columns; they are decoded once the counts are known, so sections
// may come in any order. Faults are gathered as bits in the result, and several can be reported
// together.
uint32_t HSCRIPT_PROGRAM::ReadUncompressed(const unsigned char* image, unsigned length, unsigned start)
{
    uint32_t result = 0;
    bool haveMain = false, haveSymbolCount = false, haveReferenceCount = false, haveInitializerCount = false,
         anySection = false;
    uint32_t mainLocation = 0, symbolCount = 0, referenceCount = 0, initializerCount = 0;
    Block code, blocks[TAG_INITIALIZER_BYTES - 100 + 1];  // indexed by tag - 100
    // Valid for tags 100 to 304 only, which is why the switch calls it just for the tags it lists.
    // Tag 101 lands at index 1.
    auto block = [&](uint16_t tag) -> Block& { return blocks[tag - 100]; };

    unsigned pos = start;
    while (pos < length) {
        if (length - pos < 6) {
            result |= IMG_SECTION_OVERRUN;
            break;
        }
        const uint16_t tag = uint16_t(ReadLE(image + pos, 2));
        const uint32_t size = ReadLE(image + pos + 2, 4);
        const unsigned char* payload = image + pos + 6;
        // The check above guarantees six bytes, so this subtraction cannot wrap. At position 90 of
        // 100 four payload bytes remain, and a size of 5 is an overrun.
        if (size > length - pos - 6) {
            result |= IMG_SECTION_OVERRUN;
            break;
        }
        anySection = true;
        // A count or main location of any other size is passed over and leaves its flag as it was,
        // so it is reported as missing unless a valid one also appears.
        const bool integer = size >= 1 && size <= 4;
        switch (tag) {
        case TAG_FORMAT_VERSION: break;
        case TAG_MAIN_LOCATION:
            if (integer) {
                haveMain = true;
                mainLocation = ReadLE(payload, size);
            }
            break;
        // Only a view for now; the code is copied once the whole image has passed. When this tag
        // repeats, the last one wins.
        case TAG_CODE: code = {payload, size, true}; break;
        case TAG_DATA_SIZE:
            if (integer) m_dataSize = ReadLE(payload, size);
            break;
        case TAG_COMPILER_VERSION:
            m_compilerVersion.clear();
            for (uint32_t i = 0; i + 1 < size; i += 2)
                m_compilerVersion.push_back(char16_t(ReadLE(payload + i, 2)));
            break;
        case TAG_SYMBOL_COUNT:
            if (integer) {
                haveSymbolCount = true;
                symbolCount = ReadLE(payload, size);
            }
            break;
        case TAG_REFERENCE_COUNT:
            if (integer) {
                haveReferenceCount = true;
                referenceCount = ReadLE(payload, size);
            }
            break;
        case TAG_INITIALIZER_COUNT:
            if (integer) {
                haveInitializerCount = true;
                initializerCount = ReadLE(payload, size);
            }
            break;
        case TAG_SYMBOL_NAMES:
        case TAG_SYMBOL_LOCATIONS:
        case TAG_SYMBOL_KINDS:
        case TAG_ELEMENT_SIZES:
        case TAG_DIMENSION_COUNTS:
        case TAG_DIMENSION_SIZES:
        case TAG_SYMBOL_SCOPES:
        case TAG_REFERENCE_NAMES:
        case TAG_REFERENCE_LOCATIONS:
        case TAG_REFERENCE_KINDS:
        case TAG_REFERENCE_SCOPES:
        case TAG_INITIALIZER_LOCATIONS:
        case TAG_INITIALIZER_LENGTHS:
        case TAG_INITIALIZER_OFFSETS:
        case TAG_INITIALIZER_BYTES: block(tag) = {payload, size, true}; break;
        // An unknown tag is noted and skipped by its size, so it does not stop the load.
        default: result |= IMG_UNKNOWN_SECTION; break;
        }
        pos += 6 + size;
    }
    if (!haveMain || !anySection) result |= IMG_NO_MAIN_LOCATION;
    if (!haveSymbolCount) result |= IMG_NO_SYMBOL_COUNT;
    if (!haveReferenceCount) result |= IMG_NO_REFERENCE_COUNT;
    if (!haveInitializerCount) result |= IMG_NO_INITIALIZER_COUNT;

    if (symbolCount > 0) {
        BlockReader names(block(TAG_SYMBOL_NAMES), false), locations(block(TAG_SYMBOL_LOCATIONS), true),
            kinds(block(TAG_SYMBOL_KINDS), true), sizes(block(TAG_ELEMENT_SIZES), true),
            counts(block(TAG_DIMENSION_COUNTS), true), dims(block(TAG_DIMENSION_SIZES), true),
            scopes(block(TAG_SYMBOL_SCOPES), false);
        std::u16string name, scope;
        bool badCount = false;
        for (uint32_t i = 0; i < symbolCount; ++i) {
            uint32_t location, kind, elementSize, dimensionCount;
            int32_t dimensions[KORVO_MAX_DIMENSIONS] = {};
            // The columns advance together, and a break leaves some partly read, so one bad name
            // can raise other bits too. With two symbols and 4-byte locations that block has 12
            // bytes; failing at the second name leaves its cursor at 8.
            if (!names.Wide(&name) || !locations.Element(&location) || !kinds.Element(&kind) ||
                !sizes.Element(&elementSize) || !counts.Element(&dimensionCount))
                break;
            if (dimensionCount > KORVO_MAX_DIMENSIONS) {
                badCount = true;
                break;
            }
            bool dimsOk = true;
            for (uint32_t d = 0; d < dimensionCount && dimsOk; ++d) {
                uint32_t v;
                dimsOk = dims.Element(&v);
                dimensions[d] = int32_t(v);
            }
            if (!dimsOk || !scopes.Wide(&scope)) break;
            if (kind & (SYM_ROUTINE | SYM_LABEL)) NoteCodeSymbol(location);
            m_symbols.Add(name, kind, location, int32_t(elementSize), dimensionCount, dimensions, scope);
        }
        // Clean also asks that nothing is left over, so a column longer than the count is reported
        // just like a short one.
        if (!names.Clean()) result |= IMG_SYMBOL_NAMES;
        if (!locations.Clean()) result |= IMG_SYMBOL_LOCATIONS;
        if (!kinds.Clean()) result |= IMG_SYMBOL_KINDS;
        if (!sizes.Clean()) result |= IMG_ELEMENT_SIZES;
        // Reading an oversized count succeeds, and on the last symbol the column would even look
        // complete, so badCount is needed as well.
        if (!counts.Clean() || badCount) result |= IMG_DIMENSION_COUNTS;
        if (!dims.Clean()) result |= IMG_DIMENSION_SIZES;
        if (!scopes.Clean()) result |= IMG_SYMBOL_SCOPES;
    }

    if (referenceCount > 0) {
        BlockReader names(block(TAG_REFERENCE_NAMES), false), locations(block(TAG_REFERENCE_LOCATIONS), true),
            kinds(block(TAG_REFERENCE_KINDS), true), scopes(block(TAG_REFERENCE_SCOPES), false);
        std::u16string name, scope;
        for (uint32_t i = 0; i < referenceCount; ++i) {
            uint32_t location, kind;
            if (!names.Wide(&name) || !locations.Element(&location) || !kinds.Element(&kind) || !scopes.Wide(&scope))
                break;
            NoteReferenceOrder(location);
            m_references.Add(name, kind, location, 0, 0, nullptr, scope);
        }
        if (!names.Clean()) result |= IMG_REFERENCE_NAMES;
        if (!locations.Clean()) result |= IMG_REFERENCE_LOCATIONS;
        if (!kinds.Clean()) result |= IMG_REFERENCE_KINDS;
        if (!scopes.Clean()) result |= IMG_REFERENCE_SCOPES;
    }

    if (initializerCount > 0) {
        BlockReader locations(block(TAG_INITIALIZER_LOCATIONS), false), lengths(block(TAG_INITIALIZER_LENGTHS), false),
            offsets(block(TAG_INITIALIZER_OFFSETS), false);
        const Block& bytes = block(TAG_INITIALIZER_BYTES);
        bool badLocation = false, badOffset = false;
        for (uint32_t i = 0; i < initializerCount; ++i) {
            uint32_t location, size, offset;
            if (!locations.U32(&location) || !lengths.U32(&size) || !offsets.U32(&offset)) break;
            // Neither the initializer bytes nor the data space may be left.
            if (offset > bytes.size || size > bytes.size - offset) {
                badOffset = true;
                break;
            }
            // With 100 data bytes, an initializer of 8 at location 96 fails, as only 4 remain.
            // Testing the location first keeps the subtraction from wrapping.
            if (location > m_dataSize || size > m_dataSize - location) {
                badLocation = true;
                break;
            }
            AddInitializer(bytes.data + offset, size, location);
        }
        if (!locations.Clean() || badLocation) result |= IMG_INITIALIZER_LOCATIONS;
        if (!lengths.Clean()) result |= IMG_INITIALIZER_LENGTHS;
        if (!offsets.Clean() || badOffset) result |= IMG_INITIALIZER_OFFSETS;
    }

    // An image whose only fault is an unknown section is kept, and the caller still gets that bit.
    // A higher result drops the symbols, references and initializers already added above.
    if (result > IMG_UNKNOWN_SECTION) {
        Clear();
        return result;
    }
    m_mainLocation = mainLocation;
    if (code.size) m_code.Copy(code.data, code.size);
    return result;
}
