#pragma once
// HSTRING: the growable byte string that every command, reply, payload and codec
// stream travels in. It is both zero-terminated text and a raw byte buffer.
//
// Buffer and Length are public: callers read them directly, and some write bytes
// straight into Buffer and then set Length themselves (they write the terminating
// zero when they need it). After every member that succeeds, Buffer[Length] is 0,
// except in a borrowed buffer that has no byte to spare past its capacity.
//
// Sizes are 32-bit. The "unsigned long" quantities of the little-endian members
// (WriteLongAt, AppendLong, ReadLongAt) are 32-bit values here, so they are
// uint32_t: unsigned long is 64 bits on this platform.
//
// Comparison results are reversed from the usual sign: 1 means this string sorts
// before the other, -1 after.

#include <cstdint>

#include "strings/HCharacterStorage.h"

class HSTRING : public HCHARACTER_STORAGE<unsigned char, 200> {
public:
    // Construction ------------------------------------------------------------
    HSTRING(unsigned capacity, bool autoResize);
    HSTRING();  // capacity 200, automatic growth on
    HSTRING(const char* text, bool autoResize, bool readOnly);
    HSTRING(const char* text, bool autoResize, bool readOnly, bool borrowBuffer);
    HSTRING(const unsigned char* data, unsigned length, bool autoResize, bool readOnly, bool borrowBuffer);
    HSTRING(const HSTRING* source, bool autoResize, bool readOnly);
    HSTRING(const HSTRING& source);
    ~HSTRING();
    // Assignment between strings is Copy(); a defaulted operator= would share the buffer.
    HSTRING& operator=(const HSTRING&) = delete;

    // Capacity and growth: ResetGrowthParameters, Reallocate, ReallocateUncleared,
    // AutoResize and MaximumSize of the storage; Remove is the storage's too.

    // Whole-content assignment (empties first; false leaves the string empty) --
    bool Copy(const HSTRING* source);
    bool Copy(const unsigned char* data, unsigned length);
    bool Copy(const char* data, unsigned length);
    bool Copy(const char* text);
    bool CopyChar(unsigned char c);
    bool CopyRange(const unsigned char* data, unsigned length, unsigned from, unsigned to);
    bool CopyRange(const HSTRING* source, unsigned from, unsigned to);
    bool CopyFromPosition(unsigned position, unsigned count, HSTRING* destination) const;

    // Appending and editing (false, or nothing for Insert, leaves it unchanged)
    bool Append(const HSTRING* source);
    bool Append(const unsigned char* data, unsigned length);
    bool Append(const char* text);
    bool Append(const char* data, unsigned length);
    bool AppendChar(unsigned char c, unsigned count);
    bool AppendChar(unsigned char c);
    void Insert(const unsigned char* data, unsigned count, unsigned position);
    void Insert(const HSTRING* source, unsigned position);
    void Insert(const char* data, unsigned count, unsigned position);
    void Insert(const char* text, unsigned position);
    bool RemoveThroughCharacter(unsigned char c);

    // Little-endian integers --------------------------------------------------
    bool WriteShortAt(int position, unsigned short value, unsigned width);
    bool WriteLongAt(int position, uint32_t value, unsigned width);
    bool AppendShort(unsigned short value, unsigned width);
    bool AppendLong(uint32_t value, unsigned width);
    bool ReadShortAt(unsigned position, unsigned width, unsigned short* value) const;
    bool ReadLongAt(unsigned position, unsigned width, uint32_t* value) const;
    bool CopyFromPosition(unsigned position, unsigned count, unsigned char* destination,
                          unsigned destinationSize) const;
    bool CopyFromPosition(unsigned position, unsigned count, unsigned char* destination) const;

    // Comparison and search ---------------------------------------------------
    int Compare(unsigned position, const unsigned char* other, unsigned length, bool caseSensitive) const;
    int Compare(const unsigned char* other, unsigned length, bool caseSensitive) const;
    int Compare(unsigned position, const HSTRING* other, bool caseSensitive) const;
    int Compare(const HSTRING* other, bool caseSensitive) const;
    int CompareWhole(const unsigned char* other, unsigned length, bool caseSensitive) const;
    int CompareWhole(const HSTRING* other, bool caseSensitive) const;
    int CompareWhole(const char* text, bool caseSensitive) const;
    // occurrence n > 0 counts from the front, -n from the back; matches never overlap.
    bool FindInText(const unsigned char* text, unsigned length, bool caseSensitive, int occurrence,
                    unsigned* position) const;
    bool Find(const unsigned char* pattern, unsigned length, bool caseSensitive, int occurrence,
              unsigned* position) const;
    bool Find(const HSTRING* pattern, bool caseSensitive, int occurrence, unsigned* position) const;

    // Text operations (HStringText.cpp) ---------------------------------------
    // Escapes of the byte at *position; *position moves past what was written.
    bool BracketHexAt(unsigned* position);          // "[0xHH]"
    bool BracketControlNameAt(unsigned* position);  // "[ CR]", only bytes below 32
    bool BackslashHexAt(unsigned* position);        // "\HH"
    bool MakePrintable(bool controls, bool controlsAsHex, bool backslashStyle, bool printables, bool highBytes,
                       bool breakAfterLineEnds);
    bool BackslashEscape();
    bool BackslashUnescape();
    bool TrimLeft();  // blank, tab, NUL, CR, LF
    bool TrimRight();
    bool ConvertUnicodeToAscii();
    // Up to 15 inclusive (low, high) pairs; the first pair with a negative low ends the list.
    bool AllCharactersInRanges(int low1, int high1, int low2 = -1, int high2 = -1, int low3 = -1, int high3 = -1,
                               int low4 = -1, int high4 = -1, int low5 = -1, int high5 = -1, int low6 = -1,
                               int high6 = -1, int low7 = -1, int high7 = -1, int low8 = -1, int high8 = -1,
                               int low9 = -1, int high9 = -1, int low10 = -1, int high10 = -1, int low11 = -1,
                               int high11 = -1, int low12 = -1, int high12 = -1, int low13 = -1, int high13 = -1,
                               int low14 = -1, int high14 = -1, int low15 = -1, int high15 = -1) const;

    // Number reading: blank, tab, LF, FF and CR count as white space here.
    void SkipWhiteSpace(unsigned from, unsigned* position) const;
    int ConvertDecimalToNumber(int from, int to, int* charactersUsed) const;
    int ConvertDecimalToNumber(int from, int* charactersUsed) const;
    int ConvertHexToNumber(int from, int to, int* charactersUsed) const;
    int ConvertHexToNumber(int from, int* charactersUsed) const;
    bool ExtractSignedNumber(int* value);
    bool ExtractUnsignedNumber(unsigned* value);

    // Script-library members (HStringScript.cpp) ------------------------------
    // Wildcards on bytes, by the rules of strings/Wildcard.h: this string is the
    // pattern, the match covers a prefix of text.
    bool WildcardCompare(unsigned position, const unsigned char* text, unsigned length, bool caseSensitive,
                         unsigned* matchedLength) const;
    bool WildcardCompare(const unsigned char* text, unsigned length, bool caseSensitive, unsigned* matchedLength) const;
    bool WildcardCompareWhole(const unsigned char* text, unsigned length, bool caseSensitive) const;
    bool WildcardCompareWhole(const HSTRING* text, bool caseSensitive) const;
    void UpperCase();  // a to z only
    void LowerCase();  // A to Z only
    bool PrependChar(unsigned char c, unsigned count);
    // Writes data over from..to (downwards when to < from), at most count bytes,
    // extending the length to cover the range; bytes it passes over without writing
    // are 0.
    bool OverwriteRange(unsigned from, unsigned to, const unsigned char* data, unsigned count);
    bool OverwriteRange(unsigned from, unsigned to, const HSTRING* source);
    // min(length, size) bytes, then a NUL when room is left.
    void CopyToCharArray(char* destination, unsigned size) const;
    // The wide twin converts into byte strings under the same read-only and room rules.
    friend class HWSTRING;
    // --------------------------------------------------------------------------

protected:
    // Puts count bytes (1 or more) in place of the byte at position; false, unchanged,
    // when the string is read-only, position is not inside it, or the bytes do not fit.
    bool ReplaceByteAt(unsigned position, const unsigned char* text, unsigned count);
};

// Usual sign (a before b is -1); a to z fold to A to Z. With compareLengths an equal
// prefix gives 1 when a is longer and -1 when b is longer.
int CompareStringsIgnoringCase(const char* a, const char* b, bool compareLengths);

bool IsDecimalDigit(int c);
