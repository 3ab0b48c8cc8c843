/*
 * Holds a fixed table of two-character format commands and answers what arguments each one takes.
 * The constructor copies the rows in order, so a row's position is its slot number, and the other
 * methods shown only read them. A query by code takes two steps: FindCode turns the code into a
 * slot, and GetCommand turns the slot into a pointer or null. An unknown code therefore ends as 0
 * in the count and numeric queries instead of failing. FormatTextToCommands uses these answers to
 * choose which parts of an argument become hexadecimal.
 */
#include "device/settings/FormatCommandCatalog.h"

namespace {

// The rows hold only literals, so the table is ready before any constructor runs, even that of a
// static catalogue. They are filled by position: a field added or moved here has to be added or
// moved in each row, and swapping two neighbours of the same type would still compile while giving
// wrong answers.
struct CommandRow {
    // Written bare and in upper case. FindCode strips the braces and raises the case of the code
    // it is given, not of this one, so a row written as "{F2}" or "f2" would never match.
    const char* code;
    // Repeats the code in front of the description, so a change of code has to be made in both
    // places.
    const char* title;
    const char* help;
    // Empty in the rows whose firstCount is 0, such as F7 and FC, which take no argument.
    const char* firstLabel;
    // Empty in the rows whose secondCount is 0; only F2, F3 and F4 name a second field.
    const char* secondLabel;
    // A 1 stands for one character or for one number up to 99, so it does not count digits. FB has
    // 15, E4 has 30 for its 15 pairs, and EF has 2. FormatTextToCommands handles those three by
    // name and compares the count of the others with 1 only; a new command with a larger count
    // would have its argument copied unconverted unless it gets a branch there.
    int firstCount;
    // With both counts at 1, the argument holds two fields with no separator between them. The
    // split then depends on the numeric flags: "{F2}05;" is cut after the first two characters,
    // "{F4}*10" before the last two.
    int secondCount;
    // For a command with one field, true sends the argument as it stands and false sends it as
    // hexadecimal pairs: "{F5}03" becomes "F503", while "{F1}A" becomes "F141". A wrong flag here
    // changes the bytes that go to the device.
    bool firstNumeric;
    // Makes a difference in FormatTextToCommands only when both counts are 1. In F4 it keeps the
    // repeat count as digits while the character before it is converted.
    bool secondNumeric;
};

// In slot order. The program's 8-bit texts are in the Windows code page, where
// the typographic apostrophe (in "don't" of "F3") is the byte 0x92.
const CommandRow
    kRows
        [] =
            {
                {"F1", "F1 - Send all characters followed by an additional character",
                 "Send all data characters followed by an additional character, starting from the current cursor position.\n\n\tClick on the Control Chars button to select the control character you want to send.\n\t(You may also type a control character in the text box, but you must use the correct\n\tsyntax.)\n\n\t\tOr click in the Character to Send text box and type a letter or number from\n\t\tyour keyboard.",
                 "Character to Send", "", 1, 0, false, false},
                {"F2", "F2 - Send up to 99 characters followed by an additional character",
                 "Send up to 99 characters followed by an additional character, starting from the current cursor position.\n\n\tClick in the Number of Characters to Send text box and enter the number of \n\tcharacters to send (up to 99).\n\n\tClick in the Character to Send text box, then click on the Control Chars button\n\tto select the control character you want to send.  (You may also type a control \n\tcharacter in the text box, but you must use the correct syntax.)  \n\n\t\tOr click in the Character to Send text box and type a letter or number from\n\t\tyour keyboard.",
                 "Number of Characters to Send", "Character to Send", 1, 1, true, false},
                {"F3",
                 "F3 - Send data up to, but don\x92"
                 "t include, a search character.  Follow with an additional character.",
                 "Send up to, but don\x92"
                 "t include, a search character, and follow it with an additional character.  Start from the current cursor position, and leave the cursor pointing to the search character.\n\n\tClick in the Character to Search For text box, then click on the Control Chars\n\tbutton to select the character you want to search for.\n\n\t\tOr click in the Character to Search For text box and type a letter or number from\n\t\tyour keyboard.\n\n\tClick in the Character to Send text box, then click on the Control Chars button\n\tto select the character you want to send.\n\n\t\tOr click in the Character to Send text box and type a letter or number from\n\t\tyour keyboard.",
                 "Character to Search For", "Character to Send", 1, 1, false, false},
                {"F4", "F4 - Send a character up to 99 times",
                 "Send a character up to 99 times, leaving the cursor in the current position.\n\n\tClick in the Character to Send text box, then click on the Control Chars button\n\tto select the character you want to send. \t(You may also type a control character\n\tin the text box, but you must use the correct syntax.)\n\n\t\tOr click in the Character to Send text box and type a letter or number from\n\t\tyour keyboard.\n\n\tClick in the Number of Times to Send text box and enter the number of times to\n\tsend this character (up to 99).",
                 "Character to Send", "Number of Times to Send", 1, 1, false, true},
                {"F5", "F5 - Move cursor forward from 1 to 99 characters",
                 "Move the cursor forward (up to 99 characters) from the current cursor position.\n\n\tClick in the Number of Characters to Move Cursor Forward text box and enter\n\tthe number of characters you want to move the cursor forward (up to 99).",
                 "Number of Characters to Move Cursor Forward", "", 1, 0, true, false},
                {"F6", "F6 - Move cursor back from 1 to to 99 characters",
                 "Move the cursor back (up to 99 characters) from the current cursor position.\n\n\tClick in the Number of Characters to Move Cursor Back text box and enter\n\tthe number of characters you want to move the cursor back (up to 99).",
                 "Number of Characters to Move Cursor Back", "", 1, 0, true, false},
                {"F7", "F7 - Move cursor to the beginning of a data string",
                 "Move the cursor to the beginning of the data string. ", "", "", 0, 0, false, false},
                {"F8", "F8 - Search forward for a character", "Search forward for a character and leave the cursor pointing to that character.\n\n\tClick on the Control Chars button to select the control character you want\n\tto find.  (You may also type a control character in the text box, but you must\n\tuse the correct syntax.)\n\n\t\tOr click in the Character to Search Forward For text box and type a letter or\n\t\tnumber from your keyboard.",
                 "Character to Search Forward For", "", 1, 0, false, true},
                {"F9", "F9 - Search back for a character",
                 "Search backward for a character and leave the cursor pointing to that character.\n\n\tClick on the Control Chars button to select the control character you want to\n\tfind.  (You may also type a control character in the text box, but you must use\n\tthe correct syntax.)\n\n\t\tOr click in the Character to Search Backward For text box and type a letter or\n\t\tnumber from your keyboard.",
                 "Character to Search Backward For", "", 1, 0, false, false},
                {"FB", "FB - Suppress up to 15 different characters",
                 "Suppress all occurrences of up to 15 different characters, starting at the current cursor position, as the cursor is advanced by other commands. The cursor is not moved by the FB command.  When the FC command is encountered, the suppress function is terminated.\n\n\tClick on the Control Chars button to select the control characters you want to\n\tsuppress.  (You may also type control characters in the text box, but you must use\n\tthe correct syntax.)\n\n\t\tOr click in the Characters to Suppress text box and type a letter or number from\n\t\tyour keyboard.",
                 "Characters to Suppress", "", 15, 0, false, false},
                {"FC", "FC - Terminate suppress command and clear all suppressed characters",
                 "Terminate the suppress command and clear all suppressed characters.", "", "", 0, 0, false, false},
                {"FE", "FE - Increment cursor if character in data string matches user-specified character",
                 "If the character in the cursor position is the same as a user-specified character, move the cursor forward one position.\n\n\tClick on the Control Chars button to select the character you want to use to\n\ttrigger the cursor to move forward.  (You may also type a control character in\n\tthe text box, but you must use the correct syntax.)\n\n\t\tOr click in the Character to Move the Cursor Forward text box and type a letter\n\t\tor number from your keyboard.",
                 "Character to Move the Cursor Forward", "", 1, 0, false, false},
                {"E4", "E4 - Replace up to 15 characters with other characters",
                 "Replace up to 15 characters in the data string with other characters.  Replacement continues until the E5 command is encountered.\n\n\tClick on the Control Chars button to select the first character you want to\n\tsearch for. (You may also type a control character in the text box, but you must \n\tuse the correct syntax.)\n\t\tOr click in the Characters Search/Replace text box and type a letter or number\n\t\tfrom your keyboard.\n\n\tTo enter the replacement character for the character you are searching for,\n\tclick on the Control Chars button again.\n\t\tOr click in the Characters Search/Replace text box and type a letter or number\n\t\tfrom your keyboard.  \n\nContinue selecting characters to search for and replace, for up to 15 pair selections.", "Characters to Search/Replace",
                 "", 30, 0, false, false},
                {"E5", "E5 - Terminate character replacement", "Terminate character replacement.", "", "", 0, 0, false,
                 false},
                {"E6", "E6 - Search forward for the last instance of a user-specified character",
                 "Search forward for the last instance of a user-specified character, then increment cursor.  For example, if you're searching the string \"1234AA5678\", and you want to place the cursor on the character after the last \"A\".\n\n\tClick on the Control Chars button to select the character you want to search for.\n\t(You may also type a control character in the text box, but you\n\tmust use the correct syntax.)\n\n\t\tOr click in the Character to Search For text box and type a\n\t\tletter or number from your keyboard.",
                 "Character to Search For", "", 1, 0, false, false},
                {"E7", "E7 - Search backward for the last instance of a user-specified character",
                 "Search backward for the last instance of a user-specified character, then increment cursor.  For example, if you're searching the string \"1234AA5678\" backward, with the cursor starting at the 8, this command would place the cursor on the character to the left of the last \"A\".\n\n\tClick on the Control Chars button to select the character you want to search \n\tfor.  (You may also type a control character in the text box, but you must\n\tuse the correct syntax.)\n\n\t\tOr click in the Character to Search for text box and type a\n\t\tletter or number from your keyboard.",
                 "Character to Search For", "", 1, 0, false, false},
                {"E9",
                 "E9 - Send all data up to, but do not include, a number of characters at the end of the data string",
                 "Send up to, but do not include, a number of characters at the end of a data string, starting from the current cursor position.\n\n\tClick in the Number of End Characters To Cut Off text box and enter the number\n\tof characters (up to 99) you want cut off from the end of a data string.",
                 "Number of End Characters To Cut Off", "", 1, 0, true, false},
                {"EA", "EA - Move cursor to the end of a data string",
                 "Move the cursor to the end of the data string. ", "", "", 0, 0, false, false},
                {"EB", "EB - Toggle device in and out of auxiliary port mode and send characters out aux port",
                 "Toggles the auxiliary port on/off.  This command is used when data is normally transmitted out the main port, and needs to be temporarily sent out the aux port.  The first EB in a format string opens the aux port, temporarily re-directing data transmission out the aux port.  Send commands (F1,F2,F3,F4) are then used to transmit data.  A second EB command closes the aux port and resumes normal data transmission through the main port.",
                 "", "", 0, 0, false, false},
                {"EC", "EC - Check for a numeric character at current position",
                 "Check to make sure there is a number at the current cursor position.", "", "", 0, 0, false, false},
                {"ED", "ED - Check for a non- numeric character at current position",
                 "Check to make sure there is an alphabetic character at the current cursor position.", "", "", 0, 0,
                 false, false},
                {"EF", "EF - Insert a delay of up to 49995 milliseconds (supported by KX-3310 only)",
                 "Click in the Delay Length text box and enter the number of 5 ms steps you want in the delay, up to 9999.",
                 "Delay Length", "", 2, 0, true, false},
};

}  // namespace

// Fills slots 0 to 21 from the 22 rows, so F1 lands in slot 0, FB in slot 9 and EF in slot 21.
// Inserting a row in the middle moves the slots of those after it, which matters to any caller
// that keeps slot numbers; lookups by code are not affected.
CFormatCommandCatalog::CFormatCommandCatalog()
{
    for (const CommandRow& row : kRows) {
        // m_nCount is at once the next free slot and the number of filled ones. It has to be 0
        // before the loop, and m_Commands needs a slot for each row, so a longer table may need a
        // larger array.
        CFormatCommand& command = m_Commands[m_nCount++];
        command.m_Code = row.code;
        command.m_Title = row.title;
        command.m_HelpText = row.help;
        command.m_FirstFieldLabel = row.firstLabel;
        command.m_SecondFieldLabel = row.secondLabel;
        command.m_nFirstCount = row.firstCount;
        command.m_nSecondCount = row.secondCount;
        // Stored as 0 or 1 because IsFirstNumeric and IsSecondNumeric return int;
        // FormatTextToCommands compares the results with 0 to get a bool.
        command.m_bFirstNumeric = row.firstNumeric ? 1 : 0;
        command.m_bSecondNumeric = row.secondNumeric ? 1 : 0;
    }
}

CFormatCommandCatalog::~CFormatCommandCatalog() = default;

// The upper limit is the number of filled slots, so slot 21 gives EF and slot 22 gives null. The
// -1 of a failed FindCode also gives null, which lets the queries below chain the two calls and
// test once. The pointer leads into this catalogue's own array and must not be used after the
// catalogue is gone.
const CFormatCommand* CFormatCommandCatalog::GetCommand(int slot) const
{
    return slot >= 0 && slot < m_nCount ? &m_Commands[slot] : nullptr;
}

// The parameter is a copy, so it can be normalised without touching the caller's text: "{f2}"
// loses its braces, becomes "F2" and matches slot 1. Spaces are not removed, so "F2 " is not
// found. The first match wins, which means a second row with the same code could never be reached
// by code. An empty text gives -1, since no row has an empty code.
int CFormatCommandCatalog::FindCode(CString code) const
{
    code.Remove('{');
    code.Remove('}');
    code.MakeUpper();
    for (int slot = 0; slot < m_nCount; ++slot)
        if (m_Commands[slot].m_Code == code) return slot;
    return -1;
}

// A 0 means either that the command takes no argument or that the code is unknown. A caller that
// must tell them apart can ask FindCode, which gives 6 for "F7" and -1 for an unknown code.
int CFormatCommandCatalog::GetFirstCount(CString code) const
{
    const CFormatCommand* command = GetCommand(FindCode(code));
    return command ? command->m_nFirstCount : 0;
}

// Each query searches the table again, so the four can be called in any order and none depends on
// an earlier one.
int CFormatCommandCatalog::GetSecondCount(CString code) const
{
    const CFormatCommand* command = GetCommand(FindCode(code));
    return command ? command->m_nSecondCount : 0;
}

// For an unknown code the 0 looks like a character field, but both counts are 0 as well, so
// FormatTextToCommands copies the argument unconverted and never acts on this flag.
int CFormatCommandCatalog::IsFirstNumeric(CString code) const
{
    const CFormatCommand* command = GetCommand(FindCode(code));
    return command ? command->m_bFirstNumeric : 0;
}

// Read it together with GetSecondCount: without a second field the flag describes nothing in the
// argument.
int CFormatCommandCatalog::IsSecondNumeric(CString code) const
{
    const CFormatCommand* command = GetCommand(FindCode(code));
    return command ? command->m_bSecondNumeric : 0;
}
