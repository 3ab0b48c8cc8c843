/*
 * Keeps one prefix or suffix as display text, gives it back as bytes, and splits the device's
 * block value into such texts. SplitPrefixSuffixBlock walks the value mark by mark and turns each
 * hexadecimal pair into display text; GetBytes goes the other way through TextToControlChars,
 * using the entry's own delimiters.
 */
#include "device/settings/PreSufEntry.h"

#include <cstring>

#include "device/settings/ArchiveFields.h"
#include "device/settings/BlockCommands.h"
#include "framework/CArchive.h"
#include "strings/ControlChars.h"

ORV_IMPLEMENT_SERIAL_CLASS(CPreSufEntry, CObject, 0)

CPreSufEntry::CPreSufEntry() = default;

CPreSufEntry::~CPreSufEntry() = default;

void CPreSufEntry::SetSymbology(CString name) { m_Symbology = name; }

void CPreSufEntry::SetText(CString text, CString openingDelimiter, CString closingDelimiter)
{
    m_Text = text;
    m_OpeningDelimiter = openingDelimiter;
    m_ClosingDelimiter = closingDelimiter;
}

int CPreSufEntry::GetBytes(BYTE* out) const
{
    // One byte more than the room tells a text that does not fit from one that
    // just fills it.
    BYTE bytes[kMaxBytes + 1];
    const int count = TextToControlChars(m_Text, m_OpeningDelimiter, m_ClosingDelimiter, bytes, kMaxBytes + 1);
    if (count > kMaxBytes) return -1;
    // For an empty result out is left as it was, so callers must go by the returned count.
    if (count > 0) std::memcpy(out, bytes, static_cast<size_t>(count));
    return count;
}

void CPreSufEntry::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        // The cast fixes the flag's stored width at 32 bits.
        archive << static_cast<int32_t>(m_bPrefix) << m_Text << m_OpeningDelimiter << m_ClosingDelimiter << m_Symbology;
        return;
    }
    archive_fields::LoadFields(archive, m_bPrefix, m_Text, m_OpeningDelimiter, m_ClosingDelimiter, m_Symbology);
}

bool SplitPrefixSuffixBlock(const CString& value, std::vector<PreSufBlockItem>& items, CString* error)
{
    CString rest = value;
    rest.TrimLeft();
    rest.TrimRight();
    if (!rest.IsEmpty() && rest[rest.GetLength() - 1] != '|') rest += '|';
    // A code and its mark are the shortest entry: "99|" gives code "99" with an empty text.
    if (rest.GetLength() < 3) return true;

    // Collected apart so that a failure part way leaves items unchanged.
    std::vector<PreSufBlockItem> found;
    for (int entry = 1; !rest.IsEmpty(); ++entry) {
        auto fail = [&](const char* why) {
            if (error) error->Format("Entry %d of the block value %s.", entry, why);
            return false;
        };
        PreSufBlockItem item;
        item.m_SymbologyCode = rest.Left(2);
        if (!IsHexPair(item.m_SymbologyCode)) return fail("has no two-digit hexadecimal symbology code");
        const int end = rest.Find('|', 2);  // always found: the value ends in "|"
        // For "994142|" the mark is at 6, so four characters from place 2 give "4142", and rest
        // becomes empty, which ends the loop.
        const CString characters = rest.Mid(2, end - 2);
        rest = rest.Mid(end + 1);
        if (characters.GetLength() % 2 != 0) return fail("has an odd number of hexadecimal digits");
        for (int i = 0; i < characters.GetLength(); i += 2) {
            const CString pair = characters.Mid(i, 2);
            if (!IsHexPair(pair)) return fail("holds a character that is not a hexadecimal pair");
            item.m_Text += HexByteToText(pair);
        }
        found.push_back(item);
    }
    items.insert(items.end(), found.begin(), found.end());
    return true;
}
