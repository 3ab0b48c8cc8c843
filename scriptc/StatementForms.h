// The shapes most statements and built-ins share, held as data so that each
// routine is one row: a keyword that compiles to fixed bytes, a call form
// (keyword, "(" or "=", fixed bytes, up to three labelled arguments, closing
// ")"), and the named constants some arguments accept in place of a number.
#pragma once

#include "scriptc/Instructions.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

// Up to four instruction bytes written as they stand.
struct HFIXED_BYTES {
    uint8_t count = 0;
    uint8_t bytes[4] = {};
    constexpr HFIXED_BYTES(std::initializer_list<uint8_t> list)
    {
        for (uint8_t b : list)
            bytes[count++] = b;
    }
};

// A keyword in its long and (optional) short spelling, long tried first.
struct HFIXED_KEYWORD {
    std::u16string_view longWord;
    std::u16string_view shortWord;  // empty: none
    bool delimiter;                 // a delimiter must follow the keyword
    HFIXED_BYTES bytes;
};

// A word that stands for a number; it compiles to the 8-bit constant 170 n.
struct HNAMED_VALUE {
    std::u16string_view longWord;
    std::u16string_view shortWord;
    uint8_t value;
};

enum class HARGUMENT_KIND : uint8_t {
    None,       // ends the argument list
    Int,        // an Int expression
    String,     // a String expression
    IntOrName,  // an Int expression, else one of the names
};

struct HARGUMENT {
    constexpr HARGUMENT() = default;
    constexpr HARGUMENT(HARGUMENT_KIND argumentKind, std::u16string_view labelWord, std::u16string_view missingText,
                        std::u16string_view missingCommaText = {}, std::span<const HNAMED_VALUE> nameTable = {})
        : kind(argumentKind), label(labelWord), missing(missingText), missingComma(missingCommaText), names(nameTable)
    {}

    HARGUMENT_KIND kind = HARGUMENT_KIND::None;
    std::u16string_view label;         // optional "label =" before it; empty: none
    std::u16string_view missing;       // reported when the argument is not there
    std::u16string_view missingComma;  // reported when the "," after it is not there
    std::span<const HNAMED_VALUE> names = {};
};

struct HCALL_FORM {
    std::u16string_view longWord;
    std::u16string_view shortWord;  // empty: none
    std::u16string_view opener;     // "(" or "=", part of the keyword sequence
    bool delimiter;                 // every word of the sequence needs a delimiter after it
    HFIXED_BYTES bytes;
    HARGUMENT arguments[3];
    std::u16string_view missingParen;  // empty: the form ends with its last argument
};

// Font names of the display; a font may also be given as a number.
inline constexpr HNAMED_VALUE g_FontNames[] = {
    {u"VERYCLEARSMALL", u"VCS", 0}, {u"VERYCLEARMEDIUM", u"VCM", 1}, {u"VERYCLEARLARGE", u"VCL", 2},
    {u"BOLDSMALL", u"BLDS", 3},     {u"BOLDMEDIUM", u"BLDM", 4},     {u"BOLDLARGE", u"BLDL", 5},
};

// The 8-bit constant that stands for "the current font" and other defaults.
inline constexpr int8_t KORVO_DEFAULT_CONSTANT = -1;
