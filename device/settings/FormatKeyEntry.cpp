/*
 * Keeps one data format as display text with its delimiters, and turns the device's block value
 * into such texts. SplitDataFormatBlock cuts a fixed ten-character head off each entry and hands
 * the remainder to FormatCommandsToDisplay. There a CommandReader consumes commands up to and
 * including the end mark, which leaves the remainder standing at the next entry. The reader works
 * directly on the caller's two strings, so both progress and failure show in them. The entry class
 * takes no part in the parsing; it stores and archives its fields.
 */
#include "device/settings/FormatKeyEntry.h"

#include <cctype>
#include <cstdlib>

#include "device/settings/ArchiveFields.h"
#include "device/settings/BlockCommands.h"
#include "device/settings/FormatCommandCatalog.h"
#include "framework/CArchive.h"

ORV_IMPLEMENT_SERIAL_CLASS(CFormatKeyEntry, CObject, 0)

CFormatKeyEntry::CFormatKeyEntry() = default;

CFormatKeyEntry::~CFormatKeyEntry() = default;

void CFormatKeyEntry::SetTerminal(CString name) { m_Terminal = name; }

void CFormatKeyEntry::SetSymbology(CString name) { m_Symbology = name; }

void CFormatKeyEntry::SetFourCharacterField(CString text) { m_FourCharacterField = text; }

void CFormatKeyEntry::SetKind(BYTE kind)
{
    static const char* const kKindTexts[] = {"Pri", "A1", "A2", "A3"};
    m_Kind = kind;
    // The bound keeps the index inside the four texts; m_Kind takes the larger value all the same.
    if (kind < 4) m_KindText = kKindTexts[kind];
}

void CFormatKeyEntry::GetKind(BYTE* kind) const { *kind = m_Kind; }

void CFormatKeyEntry::SetFormat(CString text, CString openingDelimiter, CString closingDelimiter)
{
    m_Format = text;
    m_OpeningDelimiter = openingDelimiter;
    m_ClosingDelimiter = closingDelimiter;
}

void CFormatKeyEntry::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        // The load below names the fields in this same order; a field added or moved here has to
        // change there too.
        archive << m_Terminal << m_Symbology << m_FourCharacterField << m_KindText << m_Kind << m_Format
                << m_OpeningDelimiter << m_ClosingDelimiter;
        return;
    }
    archive_fields::LoadFields(archive, m_Terminal, m_Symbology, m_FourCharacterField, m_KindText, m_Kind, m_Format,
                               m_OpeningDelimiter, m_ClosingDelimiter);
}

namespace {

// Reads the commands of one entry off the front of a text that has already
// lost the entry's other parts.
class CommandReader {
public:
    // Both strings are held by reference, so they must outlive the reader.
    CommandReader(CString& commands, CString& text) : m_commands(commands), m_text(text) {}

    // Each pass takes one command with its parameters, so the mark tested at the top is one that
    // stands where a command would begin.
    bool Run(CString* error)
    {
        const CFormatCommandCatalog catalog;
        for (;;) {
            if (m_commands.IsEmpty()) return Fail(error, "has no end mark");
            if (m_commands[0] == '|') {
                m_commands = m_commands.Mid(1);
                return true;
            }
            CString code;
            if (!TakeItem(code)) return Fail(error, "has a command cut short");
            if (!IsHexPair(code)) return Fail(error, "has a command that is not two hexadecimal digits");
            // Upper case comes before the comparisons below, so "fb" is handled as "FB" and shown
            // as "{FB}".
            code.MakeUpper();
            m_text += "{" + code + "}";

            if (code == "FB" || code == "E4") {
                // With nothing after the code, the next pass decides: a mark ends the entry
                // normally, an empty text fails.
                if (AtEndMark()) continue;
                CString count;
                if (!TakeItem(count) || !std::isdigit(static_cast<unsigned char>(count[0])) ||
                    !std::isdigit(static_cast<unsigned char>(count[1])))
                    return Fail(error, "has a character count that is not two decimal digits");
                // Two checked digits limit n to 0 to 99. "FB024142|" gives "{FB}" and the texts of
                // 41 and 42; the count itself is not shown. A mark met early ends the run without
                // an error, while pairs beyond the count are read as commands.
                for (int n = std::atoi(count); n > 0 && !AtEndMark(); --n) {
                    CString item;
                    if (!TakeParameterItem(item)) return Fail(error, "has a character that is not a hexadecimal pair");
                    m_text += HexByteToText(item);
                }
            } else if (code[0] == 'E' || code[0] == 'F') {
                // Codes that begin with neither E nor F never get here, so the pair after them is
                // the next command. A code the catalogue lacks has counts of 0 and takes no
                // parameters either.
                const int firstCount = catalog.GetFirstCount(code);
                const int secondCount = catalog.GetSecondCount(code);
                CString first, second;
                if (!TakeParameter(firstCount, first) || !TakeParameter(secondCount, second))
                    return Fail(error, "has a parameter that is not a hexadecimal pair");
                if (firstCount == 1) {
                    // The first parameter may be empty here, when the end mark followed the code
                    // directly.
                    m_text += catalog.IsFirstNumeric(code) ? first : HexByteToText(first);
                    if (secondCount == 1) m_text += catalog.IsSecondNumeric(code) ? second : HexByteToText(second);
                } else {
                    m_text += first;
                }
            }
        }
    }

private:
    bool AtEndMark() const { return m_commands.IsEmpty() || m_commands[0] == '|'; }

    // Two characters off the front; false when the text or the entry ends first.
    bool TakeItem(CString& item)
    {
        // Looks for the mark only in the second place, as in "F|"; callers have already ruled it
        // out in the first.
        if (m_commands.GetLength() < 2 || m_commands[1] == '|') return false;
        item = m_commands.Left(2);
        m_commands = m_commands.Mid(2);
        return true;
    }

    bool TakeParameterItem(CString& item) { return TakeItem(item) && IsHexPair(item); }

    // Up to count items, fewer when the end mark comes first.
    bool TakeParameter(int count, CString& parameter)
    {
        for (; count > 0 && !AtEndMark(); --count) {
            CString item;
            if (!TakeParameterItem(item)) return false;
            parameter += item;
        }
        return true;
    }

    bool Fail(CString* error, const char* why)
    {
        if (error) *error = CString("The data format ") + why + ".";
        // Dropping the rest keeps a caller from going on in the middle of a broken entry.
        m_commands.Empty();
        return false;
    }

    CString& m_commands;
    CString& m_text;
};

}  // namespace

bool FormatCommandsToDisplay(CString& commands, CString& text, CString* error)
{
    return CommandReader(commands, text).Run(error);
}

bool SplitDataFormatBlock(const CString& value, std::vector<DataFormatBlockItem>& items, CString* error)
{
    CString rest = value;
    rest.TrimLeft();
    rest.TrimRight();
    // Closing the last entry here lets the loop treat it like the others.
    if (!rest.IsEmpty() && rest[rest.GetLength() - 1] != '|') rest += '|';
    // Ten characters of head and the mark make the shortest entry: "0099999999" becomes 11 long
    // and gives kind 0, terminal "099", symbology "99", field "9999" and an empty format.
    if (rest.GetLength() < 11) return true;

    // Entries gather here and reach items only after the whole value has been read, so a failure
    // in a later one leaves items untouched.
    std::vector<DataFormatBlockItem> found;
    for (int entry = 1; !rest.IsEmpty(); ++entry) {
        auto fail = [&](const CString& why) {
            if (error) error->Format("Entry %d of the block value: %s", entry, static_cast<const char*>(why));
            return false;
        };
        const CString head = rest.Left(10);
        // A mark within the first ten characters means the entry ended before its head was
        // complete.
        if (head.GetLength() < 10 || head.Find('|') >= 0)
            return fail("its kind, terminal, symbology and field are cut short.");
        DataFormatBlockItem item;
        // Digits 4 to 9 pass through unchanged, though only 0 to 3 have a kind text.
        item.m_Kind = std::isdigit(static_cast<unsigned char>(head[0])) ? static_cast<BYTE>(head[0] - '0') : 0;
        item.m_TerminalId = head.Mid(1, 3);
        item.m_SymbologyCode = head.Mid(4, 2);
        if (!IsHexPair(item.m_SymbologyCode)) return fail("its symbology code is not two hexadecimal digits.");
        item.m_FourCharacterField = head.Mid(6, 4);
        rest = rest.Mid(10);
        CString why;
        // Removes the commands and their mark from rest, which is what moves the loop to the next
        // entry.
        if (!FormatCommandsToDisplay(rest, item.m_Format, &why)) return fail(why);
        found.push_back(item);
    }
    items.insert(items.end(), found.begin(), found.end());
    return true;
}
