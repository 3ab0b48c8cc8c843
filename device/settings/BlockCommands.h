#pragma once
// The device's block commands that write prefixes, suffixes and data formats
// back, and the conversions between the display form of characters and the
// device's hexadecimal pairs that both directions use.
//
// Display form: a printable character as itself, a control character as its
// name and a byte from 0x7F up as "0x" and two digits, each between "[" and "]"
// (ControlCharsToText). A name or escape group stands for one byte.

#include "framework/CString.h"
#include "framework/Types.h"

class CFormatKeyEntry;
class CPreSufEntry;

// Two characters, both hexadecimal digits in either case, as every code and
// character of a block value is written.
bool IsHexPair(const CString& text);

// The bytes that a display-form text stands for, two lower-case hexadecimal
// digits each. Every byte of the text is converted, however long it is.
CString TextToHex(const CString& text);

// The display form of the low byte of a hexadecimal text. "[" and "{" come out
// as their escapes ("[0x5b]", "[0x7b]"): as themselves they would open a name
// group or a command token when the text is read back, and the entry would not
// write back what the device gave.
CString HexByteToText(const CString& hexText);

// The commands of a display-form format text ("{F2}05;") in the device's form
// ("F2053b"), without the final "."; text before the first "{" is dropped.
CString FormatTextToCommands(const CString& formatText);

// One block command of a prefix or suffix entry: tag, symbology code, the
// entry's bytes and ".". False, and command unchanged, when the entry's text
// stands for more bytes than an entry holds.
bool PrefixSuffixCommand(const CPreSufEntry& entry, const CString& tag, const CString& symbologyCode, CString& command);

// One block command of a data-format entry: tag, kind, terminal number,
// symbology code, the four-character field (zeros in front up to 4), the
// format's commands and ".".
CString DataFormatCommand(const CFormatKeyEntry& entry, const CString& tag, const CString& terminalId,
                          const CString& symbologyCode);
