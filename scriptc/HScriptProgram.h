// The program object: code space, data-space size, main location, symbol,
// reference and initializer tables. The compiler fills it; the image format
// (ScriptImage.cpp) writes it out and reads it back for the processor.
#pragma once

#include "scriptc/HSymbolTable.h"
#include "strings/HString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Compiler flag bits that shape the image.
enum : uint32_t {
    IMAGE_HOST_ROUTINES = 0x1,
    IMAGE_ROUTINES = 0x2,
    IMAGE_ALL_SYMBOLS = 0x4,
    IMAGE_REFERENCES = 0x8,
    IMAGE_EVERYTHING = 0x10,
    IMAGE_DEFLATE = 0x40000000,
    IMAGE_HUFFMAN = 0x80000000,
};

// Reader result bits; 0 is a clean read and 0x1 alone still a usable program.
enum : uint32_t {
    IMG_UNKNOWN_SECTION = 0x1,
    IMG_NO_SYMBOL_COUNT = 0x2,
    IMG_SYMBOL_NAMES = 0x4,
    IMG_SYMBOL_LOCATIONS = 0x8,
    IMG_SYMBOL_KINDS = 0x10,
    IMG_ELEMENT_SIZES = 0x20,
    IMG_DIMENSION_COUNTS = 0x40,
    IMG_DIMENSION_SIZES = 0x80,
    IMG_NO_REFERENCE_COUNT = 0x100,
    IMG_REFERENCE_NAMES = 0x200,
    IMG_REFERENCE_LOCATIONS = 0x400,
    IMG_REFERENCE_KINDS = 0x800,
    IMG_NO_MAIN_LOCATION = 0x1000,
    IMG_INITIALIZER_LOCATIONS = 0x2000,
    IMG_INITIALIZER_LENGTHS = 0x4000,
    IMG_INITIALIZER_OFFSETS = 0x8000,
    IMG_NO_INITIALIZER_COUNT = 0x10000,
    IMG_TRUNCATED = 0x20000,
    IMG_CRC_MISMATCH = 0x40000,
    IMG_BAD_MAGIC = 0x80000,
    IMG_DECOMPRESSION_FAILED = 0x100000,
    IMG_SECTION_OVERRUN = 0x200000,  // a section's payload runs past the end
    IMG_SYMBOL_SCOPES = 0x400000,
    IMG_REFERENCE_SCOPES = 0x800000,
};

struct HINITIALIZER {
    uint32_t location;  // in the data space
    uint32_t length;    // bytes
    uint32_t offset;    // into the initializer bytes
};

class HSCRIPT_PROGRAM {
public:
    explicit HSCRIPT_PROGRAM(std::u16string_view compilerVersion = u"");
    // Loading constructors: an empty program, then the image read into it; a
    // bad image leaves it empty (the result bits are not kept).
    explicit HSCRIPT_PROGRAM(const HSTRING& image);
    HSCRIPT_PROGRAM(const unsigned char* image, unsigned length);
    HSCRIPT_PROGRAM(const HSCRIPT_PROGRAM&) = delete;
    HSCRIPT_PROGRAM& operator=(const HSCRIPT_PROGRAM&) = delete;

    // Image format -------------------------------------------------------------
    // Replaces output with the image; false only when the requested compression
    // failed (output then holds the uncompressed image).
    bool WriteImage(HSTRING* output, uint32_t flags) const;
    bool WriteImage(HSTRING* output) const { return WriteImage(output, IMAGE_ALL_SYMBOLS); }
    uint32_t ReadImage(const HSTRING& image);
    uint32_t ReadImage(const unsigned char* image, unsigned length);

    // Tables -------------------------------------------------------------------
    void AddInitializer(const unsigned char* bytes, unsigned length, unsigned location);
    bool AddRoutine(std::u16string_view name, uint32_t location, std::u16string_view scope);
    bool AddHostRoutine(std::u16string_view name, uint32_t location, std::u16string_view scope);
    bool AddLabel(std::u16string_view name, uint32_t location, std::u16string_view scope);
    bool AddBoolVariable(std::u16string_view name, uint32_t location, int32_t elementSize, uint32_t elementCount,
                         uint32_t dimensionCount, const int32_t* dimensions, std::u16string_view scope);
    bool AddIntVariable(std::u16string_view name, uint32_t location, int32_t elementSize, uint32_t elementCount,
                        uint32_t dimensionCount, const int32_t* dimensions, std::u16string_view scope);
    // Element size 2 x capacity + 4, and a 2-byte capacity initializer per element.
    bool AddStringVariable(std::u16string_view name, uint32_t location, uint32_t capacity, uint32_t elementCount,
                           uint32_t dimensionCount, const int32_t* dimensions, std::u16string_view scope);
    bool AddRoutineReference(std::u16string_view name, uint32_t location, std::u16string_view scope);
    bool AddLabelReference(std::u16string_view name, uint32_t location, std::u16string_view scope);
    bool AddBoolReference(std::u16string_view name, uint32_t location);
    bool AddIntReference(std::u16string_view name, uint32_t location);
    bool AddStringReference(std::u16string_view name, uint32_t location);

    bool IsBoolVariable(std::u16string_view name) const;
    bool IsIntVariable(std::u16string_view name) const;
    bool IsStringVariable(std::u16string_view name) const;
    // Shape of the first symbol of that name (any kind).
    bool GetVariableShape(std::u16string_view name, int32_t* elementSize, uint32_t* dimensionCount,
                          int32_t dimensions[5]) const;

    void SetMainLocation(uint32_t location) { m_mainLocation = location; }
    bool CheckDuplicates();
    bool Link();

    // Code editing with relocation ---------------------------------------------
    // Inserting moves the main location, routines, labels and references at or
    // after the position; deleting drops those inside the range and moves the
    // later ones down (never the main location).
    bool InsertCode(const HSTRING& bytes, uint32_t position);
    bool InsertCode(const unsigned char* bytes, uint32_t count, uint32_t position);
    bool DeleteCode(uint32_t position, uint32_t count);
    bool TruncateCode(uint32_t position);

    // Access -------------------------------------------------------------------
    HSTRING& Code() { return m_code; }
    const HSTRING& Code() const { return m_code; }
    uint32_t CodeLength() const { return m_code.Length; }
    uint32_t DataSize() const { return m_dataSize; }
    uint32_t MainLocation() const { return m_mainLocation; }
    const HSYMBOL_TABLE& Symbols() const { return m_symbols; }
    const HSYMBOL_TABLE& References() const { return m_references; }
    const std::vector<HINITIALIZER>& Initializers() const { return m_initializers; }
    const std::vector<uint8_t>& InitializerBytes() const { return m_initializerBytes; }
    const std::u16string& ErrorText() const { return m_errorText; }
    const std::u16string& CompilerVersion() const { return m_compilerVersion; }

private:
    void Clear();
    bool AddVariable(std::u16string_view name, uint32_t kind, uint32_t location, int32_t elementSize,
                     uint32_t elementCount, uint32_t dimensionCount, const int32_t* dimensions);
    uint32_t ReadUncompressed(const unsigned char* image, unsigned length, unsigned start);

    // References are made at the end of the code and insertion and deletion
    // keep their order, so they are in code order unless an image said
    // otherwise; relocation then walks back only over those it moves.
    void NoteReferenceOrder(uint32_t location);
    void NoteCodeSymbol(uint32_t location);

    std::u16string m_errorText;
    HSYMBOL_TABLE m_symbols;
    HSYMBOL_TABLE m_references;
    std::vector<HINITIALIZER> m_initializers;
    std::vector<uint8_t> m_initializerBytes;
    bool m_referencesOrdered = true;
    // Above every code symbol's location (an upper bound): code inserted or
    // cut at or past it moves no routine or label.
    uint64_t m_codeSymbolBound = 0;
    uint32_t m_mainLocation = 0;
    HSTRING m_code;
    uint32_t m_dataSize = 0;
    std::u16string m_compilerVersion;
};
