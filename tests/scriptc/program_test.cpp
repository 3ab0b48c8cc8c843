// The symbol table, the linker and the program object's code editing with
// relocation.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

TEST(SymbolTable, AddFindAndGrow)
{
    HSYMBOL_TABLE table;
    const int32_t dims[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(table.Add(u"six", SYM_INT, 0, 4, 6, dims, u"GLOBAL$"));
    EXPECT_EQ(table.Count(), 0u);
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(table.Add(u"n" + Widen(std::to_string(i)), SYM_INT, uint32_t(i), 4, 5, dims, u"GLOBAL$"));
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(table.Find(u"N" + Widen(std::to_string(i)), SYM_INT), i);
        EXPECT_EQ(table[unsigned(i)].dimensions[4], 5);
    }
    EXPECT_EQ(table.Find(u"n1", SYM_BOOL), -1);
    table.RemoveAt(0);
    table.RemoveAt(999);
    EXPECT_EQ(table.Count(), 249u);
    EXPECT_EQ(table.Find(u"n1", SYM_INT), 0);
}

TEST(SymbolTable, Filters)
{
    HSYMBOL_TABLE table;
    table.Add(u"R", SYM_ROUTINE, 0, 0, 0, nullptr, u"ROUTINE$R$");
    table.Add(u"H", SYM_HOST_ROUTINE, 0, 0, 0, nullptr, u"ROUTINE$H$");
    table.Add(u"L", SYM_LABEL, 0, 0, 0, nullptr, u"MAIN$");
    table.Add(u"b", SYM_BOOL, 0, 1, 0, nullptr, u"GLOBAL$");
    HSYMBOL_TABLE copy;
    copy.CopyFrom(table);
    copy.RemoveKinds(0x3E);
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy[1].name, u"H");
    copy.CopyFrom(table);
    copy.KeepHostKinds(0x3E);
    ASSERT_EQ(copy.Count(), 1u);
    EXPECT_EQ(copy[0].name, u"H");
    copy.CopyFrom(table);
    copy.RemoveKinds(0x3F);
    EXPECT_EQ(copy.Count(), 0u);
}

TEST(SymbolTable, Duplicates)
{
    struct Entry {
        const char16_t* name;
        uint32_t kind;
        const char16_t* scope;
    };
    struct Row {
        std::vector<Entry> entries;
        std::string text;
    };
    const Row rows[] = {
        {{{u"count", SYM_INT, u"GLOBAL$"}, {u"Count", SYM_ROUTINE, u"ROUTINE$Count$"}}, "Duplicate of Count\r\n"},
        {{{u"R", SYM_ROUTINE, u"ROUTINE$R$"}, {u"r", SYM_HOST_ROUTINE, u"ROUTINE$r$"}}, "Duplicate of r\r\n"},
        {{{u"L", SYM_LABEL, u"MAIN$"}, {u"L", SYM_LABEL, u"ROUTINE$R$"}}, ""},
        {{{u"L", SYM_LABEL, u"MAIN$"}, {u"l", SYM_LABEL, u"main$"}}, "Duplicate of l\r\n"},
        {{{u"x", SYM_LABEL, u"MAIN$"}, {u"X", SYM_BOOL, u"GLOBAL$"}}, "Duplicate of X\r\n"},
        {{{u"R", SYM_ROUTINE, u"ROUTINE$R$"}, {u"R", SYM_LABEL, u"ROUTINE$R$"}}, "Duplicate of R\r\n"},
        // Every conflicting i is listed once, with its first later conflict.
        {{{u"a", SYM_INT, u"GLOBAL$"}, {u"A", SYM_INT, u"GLOBAL$"}, {u"a", SYM_BOOL, u"GLOBAL$"}},
         "Duplicate of A\r\nDuplicate of a\r\n"},
    };
    for (const Row& r : rows) {
        HSYMBOL_TABLE table;
        for (const Entry& e : r.entries)
            table.Add(e.name, e.kind, 0, 0, 0, nullptr, e.scope);
        EXPECT_EQ(table.CheckDuplicates(), r.text.empty()) << r.text;
        EXPECT_EQ(Narrow(table.ErrorText()), r.text);
    }
}

TEST(Linker, PatchesEveryReferenceAndListsEveryFailure)
{
    HSCRIPT_PROGRAM p(u"1.14");
    p.Code().Append("                    ");  // 20 bytes
    p.AddHostRoutine(u"H", 7, u"ROUTINE$H$");
    p.AddIntVariable(u"i", 0, 4, 1, 0, nullptr, u"GLOBAL$");
    p.AddIntVariable(u"j", 4, 4, 1, 0, nullptr, u"GLOBAL$");
    p.AddRoutineReference(u"h", 0, u"MAIN$");
    p.AddIntReference(u"J", 4);
    p.AddBoolReference(u"i", 8);
    p.AddStringReference(u"s", 12);
    p.AddLabelReference(u"L", 16, u"MAIN$");
    EXPECT_FALSE(p.Link());
    EXPECT_EQ(Narrow(p.ErrorText()), "Failed to find boolean variable i in symbol table\r\n"
                                     "Failed to find string variable s in symbol table\r\n"
                                     "Failed to find statement label L in symbol table\r\n");
    const Bytes code(p.Code().Buffer, p.Code().Buffer + 8);
    EXPECT_EQ(code, (Bytes{7, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(ProgramCode, InsertionMovesCodeSymbolsReferencesAndMain)
{
    HSCRIPT_PROGRAM p(u"1.14");
    p.Code().Append("0123456789");
    p.SetMainLocation(4);
    p.AddRoutine(u"before", 3, u"ROUTINE$before$");
    p.AddLabel(u"at", 4, u"MAIN$");
    p.AddIntVariable(u"v", 4, 4, 1, 0, nullptr, u"GLOBAL$");  // a data location: never moves
    p.AddIntReference(u"v", 6);
    const unsigned char two[2] = {'a', 'b'};
    ASSERT_TRUE(p.InsertCode(two, 2, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.Code().Buffer), p.CodeLength()), "0123ab456789");
    EXPECT_EQ(p.MainLocation(), 6u);
    EXPECT_EQ(p.Symbols()[0].location, 3u);
    EXPECT_EQ(p.Symbols()[1].location, 6u);
    EXPECT_EQ(p.Symbols()[2].location, 4u);
    EXPECT_EQ(p.References()[0].location, 8u);
    EXPECT_FALSE(p.InsertCode(two, 2, 13));
}

TEST(ProgramCode, DeletionDropsWhatItCoversAndNeverMovesMain)
{
    HSCRIPT_PROGRAM p(u"1.14");
    p.Code().Append("0123456789");
    p.SetMainLocation(8);
    p.AddLabel(u"inside", 3, u"MAIN$");
    p.AddLabel(u"after", 5, u"MAIN$");
    p.AddIntReference(u"v", 2);
    p.AddIntReference(u"w", 6);
    EXPECT_FALSE(p.DeleteCode(10, 1));
    EXPECT_FALSE(p.DeleteCode(8, 3));
    ASSERT_TRUE(p.DeleteCode(2, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.Code().Buffer), p.CodeLength()), "0156789");
    ASSERT_EQ(p.Symbols().Count(), 1u);
    EXPECT_EQ(p.Symbols()[0].location, 2u);
    ASSERT_EQ(p.References().Count(), 1u);
    EXPECT_EQ(p.References()[0].location, 3u);
    EXPECT_EQ(p.MainLocation(), 8u);
    ASSERT_TRUE(p.TruncateCode(3));
    EXPECT_EQ(p.CodeLength(), 3u);
    EXPECT_EQ(p.References().Count(), 0u);
    EXPECT_TRUE(p.TruncateCode(3));
}

TEST(ProgramCode, ReferencesOutOfCodeOrderStillRelocate)
{
    // A table out of code order (as an image may carry it) is walked whole.
    HSCRIPT_PROGRAM p(u"1.14");
    p.Code().Append("0123456789");
    p.AddIntReference(u"late", 6);
    p.AddIntReference(u"early", 1);
    const unsigned char one[1] = {'x'};
    ASSERT_TRUE(p.InsertCode(one, 1, 4));
    EXPECT_EQ(p.References()[0].location, 7u);
    EXPECT_EQ(p.References()[1].location, 1u);
    ASSERT_TRUE(p.TruncateCode(5));
    ASSERT_EQ(p.References().Count(), 1u);
    EXPECT_EQ(Narrow(p.References()[0].name), "early");
}

TEST(ProgramCode, VariablesAreGlobalWithInitializersPerStringElement)
{
    HSCRIPT_PROGRAM p(u"1.14");
    const int32_t dims[1] = {2};
    ASSERT_TRUE(p.AddStringVariable(u"s", 0, 10, 2, 1, dims, u"MAIN$"));
    EXPECT_EQ(Narrow(p.Symbols()[0].scope), "GLOBAL$");
    EXPECT_EQ(p.DataSize(), 48u);
    ASSERT_EQ(p.Initializers().size(), 2u);
    EXPECT_EQ(p.Initializers()[1].location, 24u);
    EXPECT_EQ(p.InitializerBytes(), (std::vector<uint8_t>{10, 0, 10, 0}));
    EXPECT_FALSE(p.AddStringVariable(u"t", 48, 65536, 1, 0, nullptr, u"GLOBAL$"));
    EXPECT_FALSE(p.AddIntVariable(u"huge", 48, 4, 0x40000000, 0, nullptr, u"GLOBAL$"));
    int32_t size = 0, shape[5] = {};
    uint32_t count = 0;
    ASSERT_TRUE(p.GetVariableShape(u"S", &size, &count, shape));
    EXPECT_EQ(size, 24);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(shape[0], 2);
    EXPECT_FALSE(p.GetVariableShape(u"t", &size, &count, shape));
}

// The dispatcher's order is the language's: a word is taken by the first
// statement that matches it.
TEST(Dispatcher, StatementOrder)
{
    const char* expected[] = {
        "Send",
        "NOP",
        "DefaultPrefix",
        "DefaultSuffix",
        "SetEditCursor",
        "SetLastDecodedMessageControlFlags",
        "SetLastDecodedMessage",
        "SetDataSourceID",
        "SetHost",
        "Warning",
        "Error",
        "Terminate",
        "Wait",
        "If",
        "While",
        "DoWhile",
        "Execute",
        "Exit",
        "Forever",
        "GoTo",
        "StringComparisonsAreCaseSensitiveByDefault",
        "StringComparisonsAreCaseInsensitiveByDefault",
        "WriteCharactersFromCursorToEnd",
        "WriteCharactersFromCursor",
        "WriteCharactersFromCursorToChar",
        "WriteAllButLastCharactersStartingAtCursor",
        "WriteCharMultipleTimes",
        "MoveCursorAheadBy",
        "MoveCursorBackBy",
        "MoveCursorToBeginning",
        "MoveCursorToEnd",
        "MoveCursorAheadToNonChar",
        "MoveCursorBackToNonChar",
        "MoveCursorAheadToChar",
        "MoveCursorBackToChar",
        "SuppressCharacters",
        "TurnOffCharacterSuppression",
        "ReplaceCharacters",
        "TurnOffCharacterReplacement",
        "CompareNextCharacterTo",
        "IsNextCharacterNumeric",
        "IsNextCharacterNonNumeric",
        "ToggleAuxiliaryPort",
        "Delay",
        "BooleanDeclaration",
        "IntDeclaration",
        "StringDeclaration",
        "BooleanAssignment",
        "IntAssignment",
        "StringAssignment",
        "ResetTimer0",
        "DisplayBacklightOn",
        "DisplayBacklightOff",
        "DisplayOn",
        "DisplayOff",
        "TemporarilyEnableBacklight",
        "TemporarilyEnableDisplay",
        "Beep",
        "EraseDisplay",
        "EraseLine",
        "SetFont",
        "LoadImage",
        "RestorePreservedDisplay",
        "PreserveCurrentDisplay",
        "MenuCommand",
        "MoveDisplayCursorTo",
        "OutputString",
        "InputNumber",
        "InputString",
        "CheckForCommand",
        "WaitForCommand",
        "WaitForMultipleCommands",
        "ScrollDisplay",
        "DisplayMenu",
        "TestRoutine",
        "SetLength",
        "KeyClickOff",
        "KeyClickOn",
        "DisplayCursorOff",
        "DisplayCursorOnSteady",
        "DisplayCursorOnBlink",
        "IndicatorGood",
        "IndicatorBad",
        "IndicatorLightOn",
        "IndicatorLightOff",
        "KeyFlush",
        "Label",
    };
    const auto slots = HSCRIPT_COMPILER::StatementSlots();
    ASSERT_EQ(slots.size(), std::size(expected));
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_STREQ(slots[i].name, expected[i]) << i;
}

TEST(Dispatcher, AVariableNamedLikeAnEarlierKeywordIsThatKeyword)
{
    const Compiled r = Compile("Int Exit\r\nProgram\r\nExit = 1\r\nEnd");
    EXPECT_EQ(r.error, "Line 3:  Unrecognized command encountered\r\n");
}

TEST(Bounds, DeepNestingIsAnErrorNotACrash)
{
    const Compiled expression = Compile("Program\r\nIf (" + std::string(100000, '(') + "x");
    EXPECT_EQ(expression.error, "Line 2:  Expressions or blocks nested too deeply\r\n");
    std::string ifs = "Boolean p\r\nProgram\r\n";
    for (int i = 0; i < 300; ++i)
        ifs += "If (p) (\r\n";
    const Compiled blocks = Compile(ifs);
    EXPECT_EQ(blocks.error, "Line 202:  Expressions or blocks nested too deeply\r\n");
    // Nesting within the limit compiles.
    const Compiled fine =
        Compile("Int x\r\nProgram\r\nx = " + std::string(150, '(') + "1" + std::string(150, ')') + "\r\nEnd");
    EXPECT_TRUE(fine.ok) << fine.error;
}

TEST(Bounds, LiteralsAndDataSpaceStayInsideTheirFields)
{
    const Compiled longText = Compile("String s * 2\r\nProgram\r\ns = \"" + std::string(65536, 'a') + "\"\r\nEnd");
    EXPECT_EQ(longText.error, "Line 3:  String constant longer than 65535 characters\r\n");
    const Compiled huge = Compile("Int a [100000] [100000]\r\nProgram\r\nEnd");
    EXPECT_EQ(huge.error, "Line 1:  Data space exceeds 4 GB in variable declaration\r\n");
    const Compiled longest = Compile("String s * 2\r\nProgram\r\ns = \"" + std::string(256, 'a') + "\"\r\nEnd");
    ASSERT_TRUE(longest.ok);
    EXPECT_EQ(Bytes(longest.code.begin() + 6, longest.code.begin() + 9), (Bytes{OP_WIDE_LITERAL_LONG, 0, 1}));
    const Compiled bytes255 = Compile("String s * 2\r\nProgram\r\ns = S\"" + std::string(255, 'a') + "\"\r\nEnd");
    ASSERT_TRUE(bytes255.ok);
    EXPECT_EQ(Bytes(bytes255.code.begin() + 6, bytes255.code.begin() + 8), (Bytes{OP_STR_LITERAL, 255}));
}

}  // namespace
