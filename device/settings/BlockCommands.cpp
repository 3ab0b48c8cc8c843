/*
 * Builds command texts that end in "." from prefix, suffix and data-format entries, and converts
 * characters between display form and hexadecimal pairs. PrefixSuffixCommand sends its entry's
 * bytes through HexPairs. DataFormatCommand hands its entry's format to FormatTextToCommands,
 * which cuts it at each "{" and asks the catalogue which parts of an argument are digits and which
 * are characters for TextToHex. No state is kept between calls.
 */
#include "device/settings/BlockCommands.h"

#include <cctype>
#include <vector>

#include "device/settings/FormatCommandCatalog.h"
#include "device/settings/FormatKeyEntry.h"
#include "device/settings/PreSufEntry.h"
#include "strings/ControlChars.h"

namespace {

constexpr const char* kOpen = "[";
constexpr const char* kClose = "]";

CString HexPairs(const BYTE* bytes, int count)
{
    CString hex;
    for (int i = 0; i < count; ++i) {
        CString pair;
        pair.Format("%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

// The characters of a display-form text, a group from "[" to the next "]"
// counting as one; a "[" without a later "]" takes the rest as one group.
int DisplayCharacterCount(const CString& text)
{
    // Each pass counts one character, however far i moves: "A[0x5b]" gives 2.
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++count) {
        if (text[i] == '[') {
            const int close = text.Find(']', i + 1);
            i = close < 0 ? text.GetLength() : close + 1;
        } else {
            ++i;
        }
    }
    return count;
}

}  // namespace

bool IsHexPair(const CString& text)
{
    // The length test comes first so that both indexes exist; the casts are needed because
    // isxdigit is undefined for negative values.
    return text.GetLength() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) &&
           std::isxdigit(static_cast<unsigned char>(text[1]));
}

CString TextToHex(const CString& text)
{
    // A display-form text never stands for more bytes than it has characters.
    std::vector<BYTE> bytes(static_cast<size_t>(text.GetLength()));
    // A group such as "[0x5b]" takes six characters but gives one byte, so only the first count
    // bytes of the buffer are used.
    const int count = TextToControlChars(text, kOpen, kClose, bytes.data(), static_cast<int>(bytes.size()));
    return HexPairs(bytes.data(), count);
}

CString HexByteToText(const CString& hexText)
{
    const BYTE byte = static_cast<BYTE>(HexTextToInt(hexText) & 0xFF);
    if (byte == '[' || byte == '{') {
        CString escape;
        escape.Format("%s0x%02x%s", kOpen, byte, kClose);
        return escape;
    }
    return ControlCharsToText(&byte, 1, kOpen, kClose);
}

CString FormatTextToCommands(const CString& formatText)
{
    const CFormatCommandCatalog catalog;
    CString result;
    int p = formatText.Find('{');
    while (p >= 0) {
        // A token is four characters with its braces, and its argument runs to the next "{". A
        // literal "{" in an argument must therefore be written "[0x7b]".
        const CString token = formatText.Mid(p, 4);
        result += token;
        const int q = formatText.Find('{', p + 4);
        const CString argument = q >= 0 ? formatText.Mid(p + 4, q - (p + 4)) : formatText.Mid(p + 4);

        if (token == "{FB}" || token == "{E4}") {
            // The count is of characters, not hexadecimal digits: "{FB}AB" becomes "FB024142".
            CString count;
            count.Format("%02d", DisplayCharacterCount(argument));
            result += count;
            result += TextToHex(argument);
        } else if (token == "{EF}") {
            // The delay is padded to four digits: "{EF}5" becomes "EF0005".
            CString digits = argument;
            while (digits.GetLength() < 4)
                digits.Insert(0, '0');
            result += digits;
        } else {
            const int first = catalog.GetFirstCount(token);
            const int second = catalog.GetSecondCount(token);
            const bool firstNumeric = catalog.IsFirstNumeric(token) != 0;
            const bool secondNumeric = catalog.IsSecondNumeric(token) != 0;
            // Two fields share one argument, and a numeric one is exactly two characters:
            // "{F4}*10" splits into "*" and "10" and becomes "F42a10".
            if (first == 1 && second == 1) {
                if (firstNumeric && secondNumeric)
                    result += argument;
                else if (firstNumeric)
                    result += argument.Left(2) + TextToHex(argument.Mid(2));
                else if (secondNumeric)
                    result += TextToHex(argument.Left(argument.GetLength() - 2)) + argument.Right(2);
                else
                    result += TextToHex(argument);
            } else if (first == 1 || second == 1) {
                result += firstNumeric ? argument : TextToHex(argument);
            } else {
                result += argument;
            }
        }
        p = q;
    }
    // The braces go last, since the tokens were added with them. A "}" that TextToHex converted is
    // already "7d" and stays.
    result.Remove('{');
    result.Remove('}');
    return result;
}

bool PrefixSuffixCommand(const CPreSufEntry& entry, const CString& tag, const CString& symbologyCode, CString& command)
{
    BYTE bytes[CPreSufEntry::kMaxBytes];
    const int count = entry.GetBytes(bytes);
    if (count < 0) return false;
    command = tag + symbologyCode + HexPairs(bytes, count) + ".";
    return true;
}

CString DataFormatCommand(const CFormatKeyEntry& entry, const CString& tag, const CString& terminalId,
                          const CString& symbologyCode)
{
    BYTE kind = 0;
    entry.GetKind(&kind);
    CString kindText;
    kindText.Format("%d", kind);
    CString field = entry.m_FourCharacterField;
    while (field.GetLength() < 4)
        field.Insert(0, '0');
    return tag + kindText + terminalId + symbologyCode + field + FormatTextToCommands(entry.m_Format) + ".";
}
