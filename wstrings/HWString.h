#pragma once
// HWSTRING: the 16-bit twin of HSTRING. The script library keeps its source text,
// symbols, messages and string values in it; the program uses it for the text it
// exchanges with the script library.
//
// Characters are UTF-16 code units (char16_t), taken one by one: nothing combines
// surrogate pairs, and case folding and numbers know ASCII only.
//
// Buffer and Length are public, as in HSTRING. After every member that succeeds,
// Buffer[Length] is 0, except in a borrowed buffer that has no unit to spare past
// its capacity. Sizes, positions and counts are in characters.
//
// Strings built from text, data or another string get two characters of spare
// capacity (capacity = length + 2); a borrowed buffer's capacity is its length.
//
// Comparison results are reversed from the usual sign: 1 means this string sorts
// before the other, -1 after.

#include <cstdint>

#include "strings/HCharacterStorage.h"

class HSTRING;

class HWSTRING : public HCHARACTER_STORAGE<char16_t, 40> {
public:
    // Construction ------------------------------------------------------------
    HWSTRING(unsigned capacity, bool autoResize);
    HWSTRING(const char16_t* text, bool autoResize, bool readOnly);
    HWSTRING(const char16_t* text, bool autoResize, bool readOnly, bool borrowBuffer);
    HWSTRING(const char16_t* data, unsigned length, bool autoResize, bool readOnly);
    HWSTRING(const HWSTRING* source, bool autoResize, bool readOnly);
    HWSTRING(const HWSTRING& source);
    ~HWSTRING();
    // Assignment between strings is Copy(); a defaulted operator= would share the buffer.
    HWSTRING& operator=(const HWSTRING&) = delete;

    // Capacity and growth: ResetGrowthParameters, Reallocate, ReallocateUncleared,
    // AutoResize and MaximumSize of the storage; Remove is the storage's too.

    // Whole-content assignment (empties first; false leaves the string empty) --
    bool Copy(const HWSTRING* source);
    bool Copy(const char16_t* data, unsigned length);
    bool Copy(const char16_t* text);
    bool CopyChar(char16_t c);
    // False, unchanged, unless both indexes lie below length; reversed when to < from.
    bool CopyRange(const char16_t* data, unsigned length, unsigned from, unsigned to);
    bool CopyRange(const HWSTRING* source, unsigned from, unsigned to);

    // Appending and editing (false, or nothing for Insert, leaves it unchanged)
    bool Append(const HWSTRING* source);
    bool Append(const char16_t* data, unsigned length);
    bool Append(const char16_t* text);
    bool AppendChar(char16_t c, unsigned count);
    bool AppendChar(char16_t c);
    bool PrependChar(char16_t c, unsigned count);
    void Insert(const char16_t* data, unsigned count, unsigned position);
    void Insert(const char16_t* text, unsigned position);
    // Writes data over from..to (downwards when to < from), at most count characters,
    // extending the length to cover the range; characters it passes over without
    // writing are 0.
    bool OverwriteRange(unsigned from, unsigned to, const char16_t* data, unsigned count);
    bool OverwriteRange(unsigned from, unsigned to, const HWSTRING* source);

    // Copying out -------------------------------------------------------------
    bool CopyFromPosition(unsigned position, unsigned count, char16_t* destination, unsigned destinationSize) const;
    bool CopyFromPosition(unsigned position, unsigned count, char16_t* destination) const;
    // min(length, size) characters, then a 0 when room is left; returns the count copied.
    unsigned CopyToWideCharArray(char16_t* destination, unsigned size) const;
    // The same as UTF-16LE byte pairs; size counts characters (2 x size bytes).
    void CopyToByteArray(char* destination, unsigned size) const;

    // Ranges: valid when both indexes lie below size; reversed when to < from ---
    static bool RangeIsValid(unsigned from, unsigned to, unsigned size);
    static unsigned RangeLength(unsigned from, unsigned to, unsigned size);
    static int RangeDirection(unsigned from, unsigned to, unsigned size);
    bool RangeIsValid(unsigned from, unsigned to) const;
    unsigned RangeLength(unsigned from, unsigned to) const;
    int RangeDirection(unsigned from, unsigned to) const;

    // Conversions with HSTRING (HWStringConvert.cpp) --------------------------
    // Targets grow to the exact size with Reallocate, never by the growth rule, so
    // these work with automatic growth off. Narrowing keeps each low byte; widening
    // makes each byte one character; "Bytes" means UTF-16LE pairs.
    bool AppendToHSTRING(HSTRING* destination, unsigned from, unsigned to) const;
    bool AppendToHSTRING(HSTRING* destination) const;
    bool CopyToHSTRING(HSTRING* destination, unsigned from, unsigned to) const;
    bool CopyToHSTRING(HSTRING* destination) const;
    bool AppendBytesToHSTRING(HSTRING* destination, unsigned from, unsigned to) const;
    bool AppendBytesToHSTRING(HSTRING* destination) const;
    bool AppendFromHSTRING(const HSTRING* source, unsigned from, unsigned to);
    bool CopyFromHSTRING(const HSTRING* source, unsigned from, unsigned to);
    bool CopyFromHSTRING(const HSTRING* source);
    // A downward byte range takes the pairs from its end backwards, each low byte first;
    // an odd last byte is dropped.
    bool AppendFromBytes(const unsigned char* data, unsigned size, unsigned from, unsigned to);
    bool CopyFromBytes(const unsigned char* data, unsigned size, unsigned from, unsigned to);
    bool CopyFromBytes(const unsigned char* data, unsigned size);
    bool CopyFromBytes(const HSTRING* source, unsigned from, unsigned to);
    bool CopyFromBytes(const HSTRING* source);

    // Comparison and search (HWStringText.cpp) --------------------------------
    // Compare counts a common prefix as equal; CompareWhole then lets the longer
    // sort after; CompareAt needs all of other inside the string from position.
    int Compare(unsigned position, const char16_t* other, unsigned length, bool caseSensitive) const;
    int Compare(const char16_t* other, unsigned length, bool caseSensitive) const;
    int Compare(unsigned position, const HWSTRING* other, bool caseSensitive) const;
    int CompareWhole(const char16_t* other, unsigned length, bool caseSensitive) const;
    int CompareWhole(const HWSTRING* other, bool caseSensitive) const;
    int CompareWhole(const char16_t* text, bool caseSensitive) const;
    int CompareAt(unsigned position, const char16_t* other, unsigned length, bool caseSensitive) const;
    int CompareAt(const HWSTRING* other, bool caseSensitive) const;
    // This string searched for in text: occurrence n > 0 from the front, -n from the
    // back; matches never overlap.
    bool FindInText(const char16_t* text, unsigned length, bool caseSensitive, int occurrence,
                    unsigned* position) const;
    bool FindChar(char16_t c, unsigned from, int* position) const;
    bool FindCharReverse(char16_t c, unsigned from, int* position) const;
    bool FindOtherChar(char16_t c, unsigned from, int* position) const;
    bool FindOtherCharReverse(char16_t c, unsigned from, int* position) const;

    // Wildcards: this string is the pattern (? any, # a digit, * a run, ^ takes the
    // next of ^ * ? # literally); a match need not cover the whole text.
    bool WildcardCompare(unsigned position, const char16_t* text, unsigned length, bool caseSensitive,
                         unsigned* matchedLength) const;
    bool WildcardCompare(const char16_t* text, unsigned length, bool caseSensitive, unsigned* matchedLength) const;
    bool WildcardCompareWhole(const char16_t* text, unsigned length, bool caseSensitive) const;
    bool WildcardCompareWhole(const HWSTRING* text, bool caseSensitive) const;
    bool WildcardFindInText(const char16_t* text, unsigned length, bool caseSensitive, int occurrence,
                            unsigned* position) const;

    // Text changes ------------------------------------------------------------
    bool ReplaceAll(const char16_t* find, const char16_t* replacement);
    // \\, \uHHHH, \xHH and \HH; the first malformed escape cuts the string there.
    bool BackslashUnescape();
    void UpperCase();  // a to z only
    void LowerCase();  // A to Z only

    // Numbers: blank, tab, LF, FF and CR count as white space -----------------
    void SkipWhiteSpace(unsigned from, int* position) const;
    int ConvertDecimalToNumber(int from, int to, int* charactersUsed) const;
    int ConvertDecimalToNumber(int from, int* charactersUsed) const;

protected:
    // The conversions' one way in: appends count characters (or, with replace, makes
    // them the contents) growing only by ReserveExactly; terminated also on failure.
    bool PutCharacters(const char16_t* characters, unsigned count, bool replace);
    // The same into a byte string.
    static bool PutIntoHSTRING(HSTRING* destination, const unsigned char* bytes, unsigned count, bool replace);
    static void TerminateHSTRING(HSTRING* destination);
};
