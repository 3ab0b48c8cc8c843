// The byte-string members that the script processor's string built-ins call.
#include "strings/HString.h"

#include "strings/Wildcard.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Wildcards ---------------------------------------------------------------------

bool HSTRING::WildcardCompare(unsigned position, const unsigned char* text, unsigned length, bool caseSensitive,
                              unsigned* matchedLength) const
{
    return wildcard::Compare<unsigned char>(Buffer, Length, position, text, length, caseSensitive, matchedLength);
}

bool HSTRING::WildcardCompare(const unsigned char* text, unsigned length, bool caseSensitive,
                              unsigned* matchedLength) const
{
    return WildcardCompare(0, text, length, caseSensitive, matchedLength);
}

bool HSTRING::WildcardCompareWhole(const unsigned char* text, unsigned length, bool caseSensitive) const
{
    return wildcard::CompareWhole<unsigned char>(Buffer, Length, text, length, caseSensitive);
}

bool HSTRING::WildcardCompareWhole(const HSTRING* text, bool caseSensitive) const
{
    return WildcardCompareWhole(text->Buffer, text->Length, caseSensitive);
}

// Case --------------------------------------------------------------------------

void HSTRING::UpperCase()
{
    if (ReadOnly) return;
    for (unsigned i = 0; i < Length; ++i)
        if (Buffer[i] >= 'a' && Buffer[i] <= 'z') Buffer[i] = static_cast<unsigned char>(Buffer[i] - 'a' + 'A');
}

void HSTRING::LowerCase()
{
    if (ReadOnly) return;
    for (unsigned i = 0; i < Length; ++i)
        if (Buffer[i] >= 'A' && Buffer[i] <= 'Z') Buffer[i] = static_cast<unsigned char>(Buffer[i] - 'A' + 'a');
}

// Editing -----------------------------------------------------------------------

bool HSTRING::PrependChar(unsigned char c, unsigned count)
{
    if (ReadOnly) return false;
    if (count == 0) return true;
    if (!MakeRoom(count)) return false;
    if (Length > 0) std::memmove(Buffer + count, Buffer, Length);
    std::memset(Buffer, c, count);
    Length += count;
    Terminate();
    return true;
}

bool HSTRING::OverwriteRange(unsigned from, unsigned to, const unsigned char* data, unsigned count)
{
    return OverwriteCharacters(from, to, data, count);
}

bool HSTRING::OverwriteRange(unsigned from, unsigned to, const HSTRING* source)
{
    return OverwriteRange(from, to, source->Buffer, source->Length);
}

// Copying out -------------------------------------------------------------------

void HSTRING::CopyToCharArray(char* destination, unsigned size) const
{
    const unsigned n = Length < size ? Length : size;
    if (n > 0) std::memcpy(destination, Buffer, n);
    if (n < size) destination[n] = 0;
}
