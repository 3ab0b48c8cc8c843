// The message catalogue: every report text of the statements and built-ins,
// each reached by some row of the statement tables (and so compiled from a
// source there), plus the listing notes the statements write.
#include "StatementTestSupport.h"
#include "statement_rows/ConversionRows.h"
#include "statement_rows/DisplayRows.h"
#include "statement_rows/EditBufferRows.h"
#include "statement_rows/FormattingRows.h"
#include "statement_rows/HostRows.h"
#include "statement_rows/InputRows.h"
#include "statement_rows/OutputRows.h"
#include "statement_rows/SendRows.h"
#include "statement_rows/SignalRows.h"

#include <algorithm>
#include <cctype>

using namespace statements_test;

namespace {

// The texts as the language gives them; "%d" and "%u" stand for a number.
const char* const kCatalogue[] = {
    "Missing font in Set Font statement\r\n",
    "Missing right parenthesis at end of Set Font statement\r\n",
    "Missing X-coordinate in Move Display Cursor statement\r\n",
    "Missing comma after X-coordinate in Move Display Cursor  statement\r\n",
    "Missing Y-coordinate in Move Display Cursor statement\r\n",
    "Missing right parenthesis at end of Move Display Cursor statement\r\n",
    "Missing right parenthesis at end of CharacterHeight statement\r\n",
    "Missing comma after font type in CharacterWidth statement\r\n",
    "Missing string in CharacterWidth statement\r\n",
    "Missing right parenthesis at end of CharacterWidth statement\r\n",
    "Missing line count in Scroll Display statement\r\n",
    "Missing right parenthesis at end of Scroll Display statement\r\n",
    "Missing time in Temporarily Enable Backlight statement\r\n",
    "Missing right parenthesis at end of Temporarily Enable Backlight statement\r\n",
    "Missing time in Temporarily Enable Display statement\r\n",
    "Missing right parenthesis at end of Temporarily Enable Display statement\r\n",
    "Missing X-coordinate in Erase Line statement\r\n",
    "Missing comma between coordinates in Erase Line statement\r\n",
    "Missing Y-coordinate in Erase Line statement\r\n",
    "Missing right parenthesis at end of Erase Line statement\r\n",
    "Missing string in Output String statement\r\n",
    "Missing video mode in Output String statement\r\n",
    "Missing font in Output String statement\r\n",
    "Extraneous comma after end of argument list in Output String statement\r\n",
    "Missing right parenthesis at end of Output String statement\r\n",
    "Missing image in Load Image statement\r\n",
    "Missing comma after image in Load Image statement\r\n",
    "Missing X-coordinate in Load Image statement\r\n",
    "Missing comma after X-coordinate in Load Image statement\r\n",
    "Missing Y-coordinate in Load Image statement\r\n",
    "Missing right parenthesis at end of Load Image statement\r\n",
    "Missing x-coordinate in menu start position of Display Menu statement\r\n",
    "Missing comma after x-coordinate in menu start position of Display Menu statement\r\n",
    "Missing y-coordinate in menu start position of Display Menu statement\r\n",
    "Missing right parenthesis in menu start position of Display Menu statement\r\n",
    "Missing title string in Display Menu statement\r\n",
    "Missing right parenthesis in title of Display Menu statement\r\n",
    "Missing menu item string in Display Menu statement\r\n",
    "Missing hotkey string in menu item of Display Menu statement\r\n",
    "Missing right parenthesis in menu item parameter list of Display Menu statement\r\n",
    "Didn't find at least %d menu item in Display Menu statement\r\n",
    "Missing maximum number of display lines in Display Menu statement\r\n",
    "Missing timeout value in Display Menu statement\r\n",
    "Missing right parenthesis at end of Display Menu statement\r\n",
    "Missing frequency in Beep statement\r\n",
    "Missing comma after frequency in Beep statement\r\n",
    "Missing duration in Beep statement\r\n",
    "Missing comma after duration in Beep statement\r\n",
    "Missing volume in Beep statement\r\n",
    "Missing right parenthesis at end of Beep statement\r\n",
    "Missing color in Indicator Light On statement\r\n",
    "Missing comma after color in IndicatorLightOn statement\r\n",
    "Missing on cycle time in IndicatorLightOn statement\r\n",
    "Missing comma after on cycle time in IndicatorLightOn statement\r\n",
    "Missing number of cycles in IndicatorLightOn statement\r\n",
    "Missing right parenthesis at end of IndicatorLightOn statement\r\n",
    "Missing right parenthesis at end of KeyHit statement\r\n",
    "Missing timeout value in GetKey statement\r\n",
    "Extraneous comma after end of argument list in GetKey statement\r\n",
    "Missing right parenthesis at end of GetKey statement\r\n",
    "Missing timeout value in WaitForKey statement\r\n",
    "Extraneous comma after end of argument list in WaitForKey statement\r\n",
    "Missing right parenthesis at end of WaitForKey statement\r\n",
    "Missing number command in Wait statement\r\n",
    "Missing right parenthesis at end of Wait statement\r\n",
    "Missing assignment variable in Input Number statement\r\n",
    "Missing input source in Input Number statement\r\n",
    "Missing default value in Input Number statement\r\n",
    "Missing quit key value in Input Number statement\r\n",
    "Too many QuitOnKey definitions in Input Number statement (Maximum %u)\r\n",
    "Missing data source in Input Number statement\r\n",
    "Missing minimum value in Input Number statement\r\n",
    "Missing maximum value in Input Number statement\r\n",
    "Missing timeout value in Input Number statement\r\n",
    "Extraneous comma after end of argument list in Input Number statement\r\n",
    "Missing right parenthesis at end of Input Number statement\r\n",
    "Missing control flags value in InputString statement\r\n",
    "Missing intermessage delay value in InputString statement\r\n",
    "Missing assignment variable in Input String statement\r\n",
    "Missing input source in Input String statement\r\n",
    "Missing default value in Input String statement\r\n",
    "Missing data source in Input String statement\r\n",
    "Missing minimum length in Input String statement\r\n",
    "Missing maximum length in Input String statement\r\n",
    "Extraneous comma after end of argument list in Input String statement\r\n",
    "Missing right parenthesis at end of Input String statement\r\n",
    "Missing string command in Default Prefix define statement\r\n",
    "Missing string command in Default Suffix define statement\r\n",
    "Missing condition in Default Prefix define\r\n",
    "Missing condition in Default Suffix define\r\n",
    "Missing right parenthesis at end of Default Prefix statement\r\n",
    "Missing right parenthesis at end of Default Suffix statement\r\n",
    "Missing string in PrefixAlways statement\r\n",
    "Missing right parenthesis at end of PrefixAlways statement\r\n",
    "Missing string in PrefixWhenDataFound statement\r\n",
    "Missing right parenthesis at end of PrefixWhenDataFound statement\r\n",
    "Missing string in PrefixWhenDataNotFound statement\r\n",
    "Missing right parenthesis at end of PrefixWhenDataNotFound statement\r\n",
    "Missing string in SuffixAlways statement\r\n",
    "Missing right parenthesis at end of SuffixAlways statement\r\n",
    "Missing string in SuffixWhenDataFound statement\r\n",
    "Missing right parenthesis at end of SuffixWhenDataFound statement\r\n",
    "Missing string in SuffixWhenDataNotFound statement\r\n",
    "Missing right parenthesis at end of SuffixWhenDataNotFound statement\r\n",
    "Missing string in Send statement\r\n",
    "Missing prefix in Send statement\r\n",
    "Missing suffix in Send statement\r\n",
    "Missing data source identifier in Send statement\r\n",
    "Missing delay in Send statement\r\n",
    "Missing control flags value in Send statement\r\n",
    "Extraneous comma after end of argument list in Send statement\r\n",
    "Missing right parenthesis at end of Send statement\r\n",
    "Missing ')' after DataSourceID range specifier\r\n",
    "Missing string command in Set DataSourceID statement\r\n",
    "Missing routine name in WaitForCommand statement\r\n",
    "Missing comma between routine names in WaitForCommand statement\r\n",
    "Missing routine names in WaitForCommand statement\r\n",
    "Missing parameter in WaitForCommand statement\r\n",
    "Missing right parenthesis at end of WaitForCommand statement\r\n",
    "Missing routine name in WaitForMultipleCommands statement\r\n",
    "Missing comma between routine names in WaitForMultipleCommands statement\r\n",
    "Missing routine names in WaitForMultipleCommands statement\r\n",
    "Missing parameter in WaitForMultipleCommands statement\r\n",
    "Missing right parenthesis at end of WaitForMultipleCommands statement\r\n",
    "Missing routine name in CheckForCommand statement\r\n",
    "Missing comma between routine names in CheckForCommand statement\r\n",
    "Missing routine names in CheckForCommand statement\r\n",
    "Missing parameter in CheckForCommand statement\r\n",
    "Missing right parenthesis at end of CheckForCommand statement\r\n",
    "Missing test routine number in TestRoutine statement\r\n",
    "Missing comma after test routine number in TestRoutine statement\r\n",
    "Missing number of parameters in TestRoutine statement\r\n",
    "Missing boolean value (parameter #%d) in TestRoutine statement\r\n",
    "Missing boolean variable (parameter #%d) in TestRoutine statement\r\n",
    "Missing numeric value (parameter #%d) in TestRoutine statement\r\n",
    "Missing integer variable (parameter #%d) in TestRoutine statement\r\n",
    "Missing string value (parameter #%d) in TestRoutine statement\r\n",
    "Missing string variable (parameter #%d) in TestRoutine statement\r\n",
    "Unrecognized parameter #%d in TestRoutine statement\r\n",
    "Missing parameters in TestRoutine statement\r\n",
    "Missing right parenthesis at end of TestRoutine statement\r\n",
    "Missing string in Menu Command statement\r\n",
    "Missing right parenthesis at end of Menu Command statement\r\n",
    "Missing ')' after Host range specifier\r\n",
    "Missing string command in Set Host statement\r\n",
    "Missing ')' after EditBuffer range specifier\r\n",
    "Missing string command in Set EditBuffer statement\r\n",
    "Missing number command in LastDecodedMessageControlFlags statement\r\n",
    "Missing number command in Set Cursor statement\r\n",
    "Missing move count in Move Cursor Ahead",
    "Move count in Move Cursor Ahead must be in range of 0 to 99",
    "Missing right parenthesis at end of Move Cursor Ahead\r\n",
    "Missing move count in Move Cursor Back",
    "Move count in Move Cursor Back must be in range of 0 to 99",
    "Missing right parenthesis at end of Move Cursor Back\r\n",
    "Missing right parenthesis at end of Move Cursor Ahead To Char\r\n",
    "Missing right parenthesis at end of Move Cursor Back To Char\r\n",
    "Missing right parenthesis at end of Move Cursor Ahead To Non Char\r\n",
    "Missing right parenthesis at end of Move Cursor Back To Non Char\r\n",
    "Missing character in Compare Character\r\n",
    "Didn't find exactly one character in Compare Character\r\n",
    "Missing right parenthesis at end of Compare Character\r\n",
    "Missing character count in Write All But Last Characters Starting At Cursor",
    "Character count in Write All But Last Characters Starting At Cursor must be in range of 0 to 99",
    "Missing right parenthesis at end of Write All But Last Characters Starting At Cursor\r\n",
    "Missing character count in Write Next N Characters",
    "Character count in Write Next N Characters must be in range of 0 to 99",
    "Missing trailer character in Write Characters From Cursor",
    "Exactly one trailer character should be present in Write Characters From Cursor",
    "Missing right parenthesis at end of Write Characters From Cursor statement\r\n",
    "Exactly one trailer character should be present in Write Characters From Cursor To End",
    "Missing trailer character in Write Characters From Cursor To End",
    "Missing right parenthesis at end of Write Characters From Cursor To End statement\r\n",
    "Missing delimiter character in Write Characters From Cursor To Char",
    "Exactly one delimiter character should be present in Write Characters From Cursor To Char",
    "Missing trailer character in Write Characters From Cursor To Char",
    "Exactly one trailer character should be present in Write Characters From Cursor To Char",
    "Missing right parenthesis at end of Write Characters From Cursor To Char statement\r\n",
    "Missing character in Write Character Multiple Times",
    "Exactly one character should be present in Write Character Multiple Times",
    "Missing comma before character count in Write Char Multiple Times statement",
    "Missing character count in Write Char Multiple Times",
    "Character count in Write Char Multiple Times must be in range of 0 to 99",
    "Missing keyword at end of Write 'x' n Times",
    "Missing right parenthesis at end of Write Character Multiple Times statement\r\n",
    "Missing delay count in Delay n",
    "Delay count in Delay n must be in range of 0 to 9999",
    "Missing right parenthesis at end of Delay\r\n",
    "Missing first suppression character in Suppress Characters",
    "The first suppression character in Suppress Characters should be exactly one character",
    "Missing suppression character after comma in Suppress Characters",
    "One of the suppression character in Suppress Characters is not exactly one character",
    "Missing right parenthesis at end of Suppress Characters\r\n",
    "Missing first character of the first replacement pair in Replace Characters",
    "The first character of the first replacement pair in Replace Characters should be exactly one character",
    "Missing keyword With in the first replacement pair in Replace Characters",
    "Missing second character of the first replacement pair in Replace Characters",
    "The second character of the first replacement pair in Replace Characters should be exactly one character",
    "A first character is missing in one of the replacement pairs in Replace Characters",
    "One of the first characters in a replacement pair in Replace Characters should be exactly one character",
    "Missing keyword With in one of the replacement pairs in Replace Characters",
    "A second character is missing in one of the replacement pairs in Replace Characters",
    "One of the second characters in a replacement pair in Replace Characters should be exactly one character",
    "Missing right parenthesis at end of Replace Characters\r\n",
    "Missing number or string for boolean conversion\r\n",
    "Missing ')' after boolean conversion\r\n",
    "Optional character conversion parameter is incorrect\r\n",
    "Missing boolean or string for integer conversion\r\n",
    "Missing ')' after integer conversion\r\n",
    "Missing boolean or number for string conversion\r\n",
    "Missing ')' after string conversion\r\n",
    "Missing string for CharToInt conversion\r\n",
    "Missing ')' after CharToInt conversion\r\n",
    "Missing number for IntToChar conversion\r\n",
    "Missing ')' after IntToChar conversion\r\n",
    "Missing string command in length string statement\r\n",
    "Missing ')' after length string operation\r\n",
    "Missing string command for upper case string conversion\r\n",
    "Missing ')' after upper case string conversion\r\n",
    "Missing string command for lower case string conversion\r\n",
    "Missing ')' after lower case string conversion\r\n",
    "Missing string command in Left Justify statement\r\n",
    "Missing comma after string in Left Justify",
    "Missing total character count in Left Justify",
    "Total character count in Left Justify must be in range of 0 to 32000",
    "Missing fill character in Left Justify",
    "Exactly one fill character should be present in Left Justify",
    "Missing right parenthesis at end of Left Justify statement\r\n",
    "Missing string command in Right Justify statement\r\n",
    "Missing comma after string in Right Justify",
    "Missing total character count in Right Justify",
    "Total character count in Right Justify must be in range of 0 to 32000",
    "Missing fill character in Right Justify",
    "Exactly one fill character should be present in Right Justify",
    "Missing right parenthesis at end of Right Justify statement\r\n",
};

// Texts this compiler adds where the language compiled a wrong program
// without a word.
const char* const kAddedTexts[] = {
    "Missing character in Move Cursor Ahead To Char\r\n",
    "Didn't find exactly one character in Move Cursor Ahead To Char\r\n",
    "Missing character in Move Cursor Back To Char\r\n",
    "Didn't find exactly one character in Move Cursor Back To Char\r\n",
    "Missing character in Move Cursor Ahead To Non Char\r\n",
    "Didn't find exactly one character in Move Cursor Ahead To Non Char\r\n",
    "Missing character in Move Cursor Back To Non Char\r\n",
    "Didn't find exactly one character in Move Cursor Back To Non Char\r\n",
    "Data In statement is not supported, use a string variable range instead\r\n",
    "Number of parameters in TestRoutine statement must be in range of 0 to 7\r\n",
    "More parameters than the number of parameters in TestRoutine statement\r\n",
};

const char* const kNotes[] = {
    "Integer variable assignment for InputNumber",
    "Data source assignment for InputNumber",
    "Integer variable assignment for InputString",
    "Data source assignment for InputString",
    "Null prefix for Send",
    "Null suffix for Send",
    "No data source for Send",
};

std::vector<Row> AllRows()
{
    std::vector<Row> all;
    for (auto rows : {ConversionRows, DisplayRows, EditBufferRows, FormattingRows, HostRows, InputRows, OutputRows,
                      SendRows, SignalRows}) {
        std::vector<Row> part = rows();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A catalogue text matches a message when they are equal, a number standing
// in for "%d" or "%u".
bool Matches(std::string_view text, std::string_view message)
{
    const size_t at = std::min(text.find("%d"), text.find("%u"));
    if (at == std::string_view::npos) return text == message;
    const std::string_view before = text.substr(0, at), after = text.substr(at + 2);
    if (message.size() <= before.size() + after.size()) return false;
    if (!message.starts_with(before) || !message.ends_with(after)) return false;
    const std::string_view number = message.substr(before.size(), message.size() - before.size() - after.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(c); });
}

TEST(MessageCatalogue, EveryTextIsReachedByARow)
{
    const std::vector<Row> rows = AllRows();
    std::vector<const char*> texts(std::begin(kCatalogue), std::end(kCatalogue));
    texts.insert(texts.end(), std::begin(kAddedTexts), std::end(kAddedTexts));
    for (const char* text : texts) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const Row& r) { return !r.error.empty() && Matches(text, r.error); });
        ASSERT_NE(row, rows.end()) << "no source reports: " << text;
        Check(*row);
    }
}

TEST(MessageCatalogue, EveryRowReportsACatalogueText)
{
    // A row's message is either a text of the statements here or one of the
    // compiler core's (which the tables meet on their way).
    const char* const coreTexts[] = {
        "Unrecognized command encountered\r\n",
        "Missing numeric expression after assignment\r\n",
        "Missing string expression after assignment\r\n",
        "HEX format character error in string constant\r\n",
    };
    for (const Row& row : AllRows()) {
        if (row.error.empty()) continue;
        bool known = false;
        for (const char* text : kCatalogue)
            known = known || Matches(text, row.error);
        for (const char* text : kAddedTexts)
            known = known || Matches(text, row.error);
        for (const char* text : coreTexts)
            known = known || Matches(text, row.error);
        EXPECT_TRUE(known) << row.name << ": " << row.error;
    }
}

TEST(MessageCatalogue, NotesStandInTheListing)
{
    const korvo_test::Compiled r =
        korvo_test::Compile(kVars + "\r\nProgram\r\nInputNumber(a)\r\nInputString(s)\r\nSend(\"x\")\r\nEnd\r\n");
    ASSERT_TRUE(r.ok) << r.error;
    for (const char* note : kNotes)
        EXPECT_NE(r.listing.find(std::string("\t") + note + "\r\n"), std::string::npos) << note;
}

}  // namespace
