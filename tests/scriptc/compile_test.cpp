// Source to code bytes, or to the exact error text, for declarations,
// references, assignments, expressions, comparisons and control flow.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

// Builds an integer literal as the compiler writes it: the opcode, then four bytes with the low
// one first, five in all. A negative value goes through the unsigned cast, so -5 ends as FB FF FF
// FF.
Bytes I32(int32_t v)
{
    Bytes b = {OP_INT32};
    Put32(b, uint32_t(v));
    return b;
}
// Four bare bytes with no opcode before them. They serve both for data addresses of variables and
// for code addresses of routines.
Bytes Addr(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}
// The count byte holds characters, not bytes, so a text here must stay within 255 characters. Each
// character becomes two bytes with a zero high half, which suits ASCII only; the EscapesInText row
// therefore spells out its euro sign as 0xAC, 0x20.
Bytes Wide(std::string_view text)
{
    Bytes b = {OP_WIDE_LITERAL, uint8_t(text.size())};
    for (char c : text)
        b.insert(b.end(), {uint8_t(c), 0});
    return b;
}
// Joins the parts in the order given, so a row can mix bare opcodes in braces with the helpers'
// results. An empty part adds nothing, which is how a body that compiles to no code can be
// written.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A scalar access is the opcode and a four-byte data address, five bytes in all. The block
// locations written as plain numbers in the table count on that length.
Bytes GetInt(uint32_t at) { return Cat({{OP_GET_INT}, Addr(at)}); }
Bytes GetBool(uint32_t at) { return Cat({{OP_GET_BOOL}, Addr(at)}); }
Bytes SetInt(uint32_t at) { return Cat({{OP_SET_INT}, Addr(at)}); }
Bytes SetBool(uint32_t at) { return Cat({{OP_SET_BOOL}, Addr(at)}); }

// The expected code is in prefix order: a store comes before its value and an operator before its
// operands. For "x = a - b - c" that gives the store to x, SUB, SUB, a, b, c, where the second SUB
// takes a and b and the first takes that result and c. Grouping is thus visible only in the order
// of the bytes.
struct Case {
    // Becomes part of the test's name through the generator at the end of the table, so it has to
    // be unique there and made of characters that GoogleTest accepts in a name.
    const char* name;
    // The addresses in the code follow from these declarations: an Int takes 4 bytes, a Boolean 1,
    // and a String 2 for each character of capacity plus 4. With "String s * 2 [3], t * 4" an
    // element of s takes 8 bytes, three take 24, and t stands at 24. Changing a declaration moves
    // the addresses of whatever is declared after it.
    std::string globals;
    std::string body;  // the main program's statements
    Bytes code;        // without the closing OP_EXIT
};

class MainProgramCode : public ::testing::TestWithParam<Case> {};

TEST_P(MainProgramCode, CompilesTo)
{
    const Case& c = GetParam();
    // With empty globals the source merely begins with a blank line, which the compiler has to
    // accept before "Program".
    const Compiled r = Compile(c.globals + "\r\nProgram\r\n" + c.body + "\r\nEnd\r\n");
    // Stops here on a failed compilation, so that the report is the compiler's own error text and
    // not a long difference of bytes.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.code, Cat({c.code, {OP_EXIT}}));
}

// Globals: Int a@0 b@4 c@8 x@12, Boolean p@16 q@17 z@18.
const std::string kVars = "Int a, b, c, x\r\nBoolean p, q, z";

// Block locations count from the start of the code, low byte first. In IfElse the header takes 0
// to 4, the condition 5 to 9, NOP is at 10, the else part at 11 and the end at 12, hence 11 and
// 12; without an else part both numbers are the end. A While holds just its end, a Do While its
// condition and its end. Array indexes become byte offsets: b[1][2] of "b [2] [3]" is 4 * (3 * 1 +
// 2) = 20, while a Boolean array needs no multiplication. AND and OR share one level and group to
// the right.
INSTANTIATE_TEST_SUITE_P(
    Korvo, MainProgramCode,
    ::testing::Values(
        Case{"Nop", "", "NOP", {OP_NOP}},
        Case{"IntArrayElement", "Int v [10]", "v [1] = 5",
             Cat({{OP_SET_INT_ARRAY}, Addr(0), {OP_ARITH, ARITH_MUL}, I32(4), I32(1), I32(5)})},
        Case{"TwoDimensionalRead", "Int x, b [2] [3]", "x = b[1][2]",
             Cat({SetInt(0),
                  {OP_GET_INT_ARRAY},
                  Addr(4),
                  {OP_ARITH, ARITH_MUL},
                  I32(4),
                  {OP_ARITH, ARITH_ADD, OP_ARITH, ARITH_MUL},
                  I32(3),
                  I32(1),
                  I32(2)})},
        Case{"BoolArrayHasNoMultiply", "Boolean f [4]", "f[2] = TRUE",
             Cat({{OP_SET_BOOL_ARRAY}, Addr(0), I32(2), {OP_BOOL_CONST, CONST_TRUE}})},
        Case{"StringRangeStore", "String s * 10", "s(1, 2) = \"ab\"",
             Cat({{OP_WIDE_VAR, WV_SET_RANGE}, Addr(0), {OP_RANGE}, I32(1), I32(2), Wide("ab")})},
        Case{"StringElementRangeRead", "String s * 2 [3], t * 4", "t = s[1](0, -1)",
             Cat({{OP_WIDE_VAR, WV_SET},
                  Addr(24),
                  {OP_WIDE_VAR, WV_ARRAY_RANGE},
                  Addr(0),
                  {OP_ARITH, ARITH_MUL},
                  I32(8),
                  I32(1),
                  {OP_RANGE},
                  I32(0),
                  I32(-1)})},
        Case{"SetLengthScalar", "String s * 10", "SetLength(s, 3)", Cat({{OP_WIDE, W_SET_LENGTH}, Addr(0), I32(3)})},
        Case{"MulBeforeAdd", kVars, "x = a * b + c",
             Cat({SetInt(12), {OP_ARITH, ARITH_ADD, OP_ARITH, ARITH_MUL}, GetInt(0), GetInt(4), GetInt(8)})},
        Case{"AddThenMul", kVars, "x = a + b * c",
             Cat({SetInt(12), {OP_ARITH, ARITH_ADD}, GetInt(0), {OP_ARITH, ARITH_MUL}, GetInt(4), GetInt(8)})},
        Case{"LeftGrouping", kVars, "x = a - b - c",
             Cat({SetInt(12), {OP_ARITH, ARITH_SUB, OP_ARITH, ARITH_SUB}, GetInt(0), GetInt(4), GetInt(8)})},
        Case{"MixedLevels", kVars, "x = a + b * c - 7",
             Cat({SetInt(12),
                  {OP_ARITH, ARITH_SUB, OP_ARITH, ARITH_ADD},
                  GetInt(0),
                  {OP_ARITH, ARITH_MUL},
                  GetInt(4),
                  GetInt(8),
                  I32(7)})},
        Case{"Parenthesised", kVars, "x = (a + b) * c",
             Cat({SetInt(12), {OP_ARITH, ARITH_MUL, OP_ARITH, ARITH_ADD}, GetInt(0), GetInt(4), GetInt(8)})},
        Case{"NegativeLiteral", kVars, "x = -5", Cat({SetInt(12), I32(-5)})},
        Case{"MinusBlankFive", kVars, "x = - 5", Cat({SetInt(12), I32(-5)})},
        Case{"MinusZero", kVars, "x = -0", Cat({SetInt(12), I32(0)})},
        Case{"Negate", kVars, "x = - a", Cat({SetInt(12), {OP_UNARY, UN_NEGATE}, GetInt(0)})},
        Case{"Complement", kVars, "x = ~a | 1",
             Cat({SetInt(12), {OP_ARITH, ARITH_OR, OP_UNARY, UN_COMPLEMENT}, GetInt(0), I32(1)})},
        Case{"NineDigits", kVars, "x = 999999999", Cat({SetInt(12), I32(999999999)})},
        Case{"AndOrGroupRight", kVars, "p = q AND z OR p",
             Cat({SetBool(16), {OP_LOGIC, LOGIC_AND}, GetBool(17), {OP_LOGIC, LOGIC_OR}, GetBool(18), GetBool(16)})},
        Case{"NotTakesTheRest", kVars, "p = NOT q AND z",
             Cat({SetBool(16), {OP_NOT, NOT_BOOL, OP_LOGIC, LOGIC_AND}, GetBool(17), GetBool(18)})},
        Case{"ParenthesisedComparisons", kVars, "p = (a = 1) AND (b <> 2)",
             Cat({SetBool(16),
                  {OP_LOGIC, LOGIC_AND, OP_COMPARE, CMP_EQ},
                  GetInt(0),
                  I32(1),
                  {OP_COMPARE, CMP_NE},
                  GetInt(4),
                  I32(2)})},
        Case{"ConcatGroupsRight", "String s * 4, t * 4", "t = \"abc\" + s + t",
             Cat({{OP_WIDE_VAR, WV_SET},
                  Addr(12),
                  {OP_CONCAT, CAT_WIDE},
                  Wide("abc"),
                  {OP_CONCAT, CAT_WIDE, OP_WIDE_VAR, WV_GET},
                  Addr(0),
                  {OP_WIDE_VAR, WV_GET},
                  Addr(12)})},
        Case{"ByteStringLiteral", "String s * 4", "s = S'A\\x00B'",
             Cat({{OP_WIDE_VAR, WV_SET}, Addr(0), {OP_STR_LITERAL, 3, 'A', 0, 'B'}})},
        Case{"EscapesInText", "String s * 4", "s = \"\\u20AC\\41\\\\\"",
             Cat({{OP_WIDE_VAR, WV_SET}, Addr(0), {OP_WIDE_LITERAL, 3, 0xAC, 0x20, 'A', 0, '\\', 0}})},
        Case{"QuotesInsideQuotes", "String s * 4", "s = 'a\"b'", Cat({{OP_WIDE_VAR, WV_SET}, Addr(0), Wide("a\"b")})},
        Case{"NumberComparisonLE", kVars, "If (a <= b) (NOP)",
             Cat({{OP_IF, 18, 0, 18, 0, OP_COMPARE, CMP_LE}, GetInt(0), GetInt(4), {OP_NOP}})},
        Case{"StringComparisonDefault", "String s * 4", "If (s = \"x\") { }",
             Cat({{OP_IF, 18, 0, 18, 0, OP_STR_COMPARE, SC_STR_DEFAULT, CMP_EQ, OP_WIDE_VAR, WV_GET},
                  Addr(0),
                  Wide("x")})},
        Case{"CaseInsensitiveCompare", kVars, "p = CaseInsensitiveCompare(\"a\" = \"b\")",
             Cat({SetBool(16), {OP_STR_COMPARE, SC_WIDE_INSENSITIVE, CMP_EQ}, Wide("a"), Wide("b")})},
        Case{"CaseSensitiveCompareGT", kVars, "p = CaseSensitiveCompare(\"a\" > \"b\")",
             Cat({SetBool(16), {OP_STR_COMPARE, SC_WIDE_SENSITIVE, CMP_GT}, Wide("a"), Wide("b")})},
        Case{"WildcardCompare", kVars, "p = WildcardCompare(\"a*\", \"ab\")",
             Cat({SetBool(16), {OP_STR_COMPARE, SC_WILD_WIDE_DEFAULT}, Wide("a*"), Wide("ab")})},
        Case{"FindAlone", kVars, "x = Find(\"a\", \"b\")",
             Cat({SetInt(12), {OP_FIND, 0x0C}, Wide("a"), Wide("b"), {OP_ZERO, OP_NOP}})},
        Case{"WildcardFindBackward", kVars, "x = WildcardFind(\"a\", \"b\", , Backward)",
             Cat({SetInt(12), {OP_FIND, 0x05}, Wide("a"), Wide("b"), {OP_ZERO, OP_NOP}})},
        Case{"FindEveryParameter", kVars,
             "x = Find(SearchString = \"a\", StringToSearch = \"b\", SearchStartPosition = 2, "
             "CaseSensitive, Forward, StringPosition = a)",
             Cat({SetInt(12), {OP_FIND, 0x0A}, Wide("a"), Wide("b"), I32(2), SetInt(0), {OP_INT_REGISTER, 0}})},
        Case{"FindIntoEditCursor", kVars, "x = Find(\"a\", \"b\", 0, CaseInsensitive, , EditCursor)",
             Cat({SetInt(12), {OP_FIND, 0x08}, Wide("a"), Wide("b"), I32(0), {OP_SET_CURSOR, OP_INT_REGISTER, 0}})},
        Case{"CaseDefaults",
             "",
             "StringComparisonsAreCaseSensitiveByDefault\r\n"
             "StringComparisonsAreCaseInsensitiveByDefault",
             {OP_COMPARE_DEFAULT, CDEF_SENSITIVE, OP_COMPARE_DEFAULT, CDEF_INSENSITIVE}},
        Case{"IfElse",
             kVars,
             "If (p) Then (NOP) Else (Exit)",
             {OP_IF, 11, 0, 12, 0, OP_GET_BOOL, 16, 0, 0, 0, OP_NOP, OP_EXIT}},
        Case{"IfWithoutElseWord",
             kVars,
             "If (p) (NOP) (Exit)",
             {OP_IF, 11, 0, 12, 0, OP_GET_BOOL, 16, 0, 0, 0, OP_NOP, OP_EXIT}},
        Case{"IfAtZero", "", "If (TRUE) (NOP)", {OP_IF, 8, 0, 8, 0, OP_BOOL_CONST, CONST_TRUE, OP_NOP}},
        Case{"WhileMixedBrackets", kVars, "While (p) Do { NOP )", {OP_WHILE, 9, 0, OP_GET_BOOL, 16, 0, 0, 0, OP_NOP}},
        Case{"DoWhile", kVars, "Do { NOP } While (p)", {OP_DO_WHILE, 6, 0, 11, 0, OP_NOP, OP_GET_BOOL, 16, 0, 0, 0}},
        Case{"Forever", "", "Forever ( Exit )", {OP_FOREVER, 4, 0, OP_EXIT}},
        Case{"NestedBlocksOnlyNest", "", "( NOP { NOP } )", {OP_NOP, OP_NOP}},
        Case{"SetLengthElement", "String s * 4 [2]", "SetLength(s[1], 0)",
             Cat({{OP_WIDE, W_SET_ARRAY_LENGTH}, Addr(0), {OP_ARITH, ARITH_MUL}, I32(12), I32(1), I32(0)})},
        Case{"LabelAndGoTo", "", "Top: GoTo Top", {OP_GOTO, 170, 0, 170, 0, 170, 0, 170, 0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<Case>& caseInfo) { return std::string(caseInfo.param.name); });

// Checks that variables are packed in order of declaration with no gaps. a is at 0, the six Ints
// of b fill 4 to 27, c is at 28 and Names starts at 32. Its six elements of 44 bytes (20 * 2 + 4)
// end at 296, where s takes 24 more, for 320 in all.
TEST(Declarations, LayOutTheDataSpace)
{
    const Compiled r = Compile("Int a, b [2] [3], c\r\nString Names * 20 [3] [2]\r\n"
                               "String s * 10\r\nProgram\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    // The lines below index the symbols directly, so a wrong count has to end the test here.
    ASSERT_EQ(r.symbols.size(), 5u);
    EXPECT_EQ(r.symbols[0].location, 0u);
    EXPECT_EQ(r.symbols[1].location, 4u);
    EXPECT_EQ(r.symbols[1].elementSize, 4);
    EXPECT_EQ(r.symbols[1].dimensionCount, 2u);
    EXPECT_EQ(r.symbols[2].location, 28u);
    EXPECT_EQ(r.symbols[3].location, 32u);
    EXPECT_EQ(r.symbols[3].elementSize, 44);
    EXPECT_EQ(r.symbols[4].location, 32u + 6 * 44);
    EXPECT_EQ(r.symbols[4].elementSize, 24);
    EXPECT_EQ(r.dataSize, 32u + 6 * 44 + 24);
    // Strings have an initializer for each element even without a value in the source: six for
    // Names and one for s. The Ints, which have no value given either, have none.
    ASSERT_EQ(r.initializers.size(), 7u);
    // Elements follow one another at the full element size of 44, so the last of Names is at 32 +
    // 5 * 44 = 252.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(r.initializers[i].location, 32 + 44 * i);
    EXPECT_EQ(r.initializers[6].location, 296u);
    for (const HSYMBOL& s : r.symbols)
        EXPECT_EQ(Narrow(s.scope), "GLOBAL$");
}

// Unlike a Case, a row here holds the complete source, since many of the errors concern the block
// structure itself. The lines in the messages therefore count from the row's own first line.
struct ErrorCase {
    const char* name;
    std::string source;
    std::string error;
};

class CompileError : public ::testing::TestWithParam<ErrorCase> {};

// Compares the whole error text, closing line break included. A row therefore also fails when the
// right message is followed by a second report.
TEST_P(CompileError, Reports)
{
    const Compiled r = Compile(GetParam().source);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Korvo, CompileError,
    ::testing::Values(
        ErrorCase{"OnlyDeclarations", "Int a\r\n", "No main program found\r\n"},
        ErrorCase{"TwoPrograms", "Program\r\nEnd\r\nProgram\r\nEnd", "Line 3:  Main program is multiply defined\r\n"},
        ErrorCase{"RoutineAfterUnmarked", "NOP\r\nEnd\r\nRoutine R\r\nEnd",
                  "Line 3:  Cannot use routines with an unmarked main program\r\n"},
        ErrorCase{"UnmarkedAfterRoutine", "Routine R\r\nEnd\r\nNOP",
                  "Line 3:  Cannot use routines with an unmarked main program\r\n"},
        ErrorCase{"RoutineWithoutName", "Routine\r\n(",
                  "Line 2:  Missing name after keyword "
                  "'Routine'\r\n"},
        ErrorCase{"UnmatchedParen", "Program\r\nNOP\r\n)\r\nEnd",
                  "Line 3:  Unmatched right parenthesis encountered\r\n"},
        ErrorCase{"Unrecognized", "Program\r\n  Beeep(1)\r\nEnd", "Line 2:  Unrecognized command encountered\r\n"},
        ErrorCase{"LabelInsideIf", "Program\r\nIf (TRUE) (\r\nL1: NOP)\r\nEnd",
                  "Line 3:  Statement label is not valid inside an IF, WHILE, DO WHILE, or "
                  "FOREVER\r\n"},
        ErrorCase{"IntAssignedBool", "Int x\r\nProgram\r\nx = TRUE\r\nEnd",
                  "Line 3:  Missing numeric expression after assignment\r\n"},
        ErrorCase{"MissingEquals", "Int x\r\nProgram\r\nx 5\r\nEnd", "Line 3:  Keyword = expected\r\n"},
        ErrorCase{"OperandAfterStar", "Int x\r\nProgram\r\nx = 2 *\r\n\r\nEnd",
                  "Line 3:  Missing numeric operand after numeric operator\r\n"},
        ErrorCase{"NumberParen", "Int x\r\nProgram\r\nx = (2 + 3\r\nEnd",
                  "Line 3:  Didn't find matching ')' for '(' in number command\r\n"},
        ErrorCase{"RemainingIsAComment", "Int x\r\nProgram\r\nx = Remaining\r\nEnd",
                  "Line 3:  Missing numeric expression after assignment\r\n"},
        ErrorCase{"ComparisonNotParenthesised", "Int x, y\r\nProgram\r\nIf (x = 1 AND y = 2) ()\r\nEnd",
                  "Line 3:  Didn't find matching ')' for '(' in numeric operand comparison\r\n"},
        ErrorCase{"StringComparisonParen", "String s*2\r\nProgram\r\nIf (s = \"a\" NOP\r\nEnd",
                  "Line 3:  Didn't find matching ')' for '(' in string operand comparison\r\n"},
        ErrorCase{"BoolParen", "Boolean p\r\nProgram\r\np = (p\r\nEnd",
                  "Line 3:  Didn't find matching ')' for '(' in boolean command\r\n"},
        ErrorCase{"DoWithoutParens", "Boolean p\r\nProgram\r\nDo (NOP) While p\r\nEnd",
                  "Line 3:  Missing loop section in Do While statement\r\n"},
        ErrorCase{"GoToDigit", "Program\r\nGoTo 1abc\r\nEnd", "Line 2:  Missing label name in GoTo statement\r\n"},
        ErrorCase{"IfNoCondition", "Program\r\nIf () ()\r\nEnd", "Line 2:  Missing conditional If statement\r\n"},
        ErrorCase{"HexEscape", "String s*2\r\nProgram\r\ns = \"\\x4\"\r\nEnd",
                  "Line 3:  HEX format character error in string constant\r\n"},
        ErrorCase{"SixthDimension", "Int a[1][1][1][1][1][1]\r\nProgram\r\nEnd",
                  "Line 1:  Unrecognized command encountered\r\n"},
        ErrorCase{"StringWithoutStar", "String s 10\r\nProgram\r\nEnd",
                  "Line 1:  Missing '*' after name in string declaration\r\n"},
        ErrorCase{"StringWithoutSize", "String s *\r\nProgram\r\nEnd",
                  "Line 1:  Missing size parameter after name in string declaration\r\n"},
        ErrorCase{"TenDigitSize", "String s * 1234567890\r\nProgram\r\nEnd",
                  "Line 1:  Missing size parameter after name in string declaration\r\n"},
        ErrorCase{"CapacityOverU16", "String s * 65536\r\nProgram\r\nEnd",
                  "Line 1:  String size out of range (1 to 65535) in string declaration\r\n"},
        ErrorCase{"ZeroDimension", "Int a[0]\r\nProgram\r\nEnd",
                  "Line 1:  Array dimension size below 1 in variable declaration\r\n"},
        ErrorCase{"MissingIndex", "Int a[2], x\r\nProgram\r\nx = a\r\nEnd",
                  "Line 3:  Missing '[' before array dimension expression in variable "
                  "reference\r\n"},
        ErrorCase{"SetLengthWithoutVariable", "Program\r\nSetLength(3, 4)\r\nEnd",
                  "Line 2:  Missing string variable name in set length statement\r\n"},
        ErrorCase{"SetLengthWithoutComma", "String s*2\r\nProgram\r\nSetLength(s 4)\r\nEnd",
                  "Line 3:  Missing comma after string name in set length statement\r\n"},
        ErrorCase{"RangeWithoutComma", "String s*2, t*2\r\nProgram\r\nt = s(1 2)\r\nEnd",
                  "Line 3:  Missing comma between first and second number commands in Range "
                  "statement\r\n"},
        ErrorCase{"RangeWithoutParen", "String s*2, t*2\r\nProgram\r\nt = s(1, 2\r\nEnd",
                  "Line 3:  Missing ')' after string variable range specifier\r\n"},
        ErrorCase{"ExecuteWithoutParen", "Program\r\nExecute(R, \"a\"\r\nEnd",
                  "Line 2:  Missing right parenthesis at end of Execute statement\r\n"},
        ErrorCase{"FindExtraneousComma", "Int x\r\nProgram\r\nx = Find(\"a\", \"b\",)\r\nEnd",
                  "Line 3:  Extraneous comma after end of argument list in Find String "
                  "statement\r\n"},
        ErrorCase{"WildcardWithoutSecond", "Boolean p\r\nProgram\r\np = WildcardCompare(\"a\",)\r\nEnd",
                  "Line 3:  Missing second string for wildcard string comparison\r\n"},
        ErrorCase{"ExplicitCompareWithoutOperator", "Boolean p\r\nProgram\r\np = CaseSensitiveCompare(\"a\")\r\nEnd",
                  "Line 3:  Missing string command for case sensitive string comparison\r\n"},
        ErrorCase{"DuplicateOfRoutine", "Int count\r\nProgram\r\nEnd\r\nRoutine Count\r\nEnd",
                  "Duplicate of Count\r\n"},
        ErrorCase{"TwoLabelsInMain", "Program\r\nL: NOP\r\nL: NOP\r\nEnd", "Duplicate of L\r\n"},
        ErrorCase{"LabelOfAnotherBlock", "Program\r\nL: NOP\r\nEnd\r\nRoutine R\r\nGoTo L\r\nEnd",
                  "Failed to find statement label L in symbol table\r\n"},
        ErrorCase{"UnknownRoutine", "Program\r\nExecute(Nowhere)\r\nEnd",
                  "Failed to find routine Nowhere in symbol table\r\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The store targets that input, search and test statements end with.
TEST(Targets, StoreThenRegisterZero)
{
    // The targets are compiled here directly, with no linking afterwards, so a variable's address
    // still shows as four blanks where a full compilation would have the number.
    const Bytes kPlace = {' ', ' ', ' ', ' '};  // the linker's address place
    struct Row {
        const char* text;
        // Chooses the method under test: 0 for the Boolean target, 1 for the number target, 2 for
        // the string target.
        int kind;
        Bytes code;
    };
    // A variable's store carries an address place, and a range adds its two bounds; the built-in
    // targets are an opcode, with a selector byte where needed, and have no address. Each row ends
    // by reading register 0 of the matching type. The spellings "editcursor" and "HOST" also check
    // that built-in names match in any case.
    const Row rows[] = {
        {"flag", 0, Cat({{OP_SET_BOOL}, kPlace, {OP_BOOL_REGISTER, 0}})},
        {"count", 1, Cat({{OP_SET_INT}, kPlace, {OP_INT_REGISTER, 0}})},
        {"editcursor", 1, {OP_SET_CURSOR, OP_INT_REGISTER, 0}},
        {"LastDecodedMessageControlFlags", 1, {OP_OS_CONFIG, OS_SET_EDIT_FLAGS, OP_INT_REGISTER, 0}},
        {"text(2, 3)", 2,
         Cat({{OP_WIDE_VAR, WV_SET_RANGE}, kPlace, {OP_RANGE}, I32(2), I32(3), {OP_WIDE_VAR, WV_REGISTER, 0}})},
        {"LastDecodedMessage", 2, {OP_SET_EDIT_BUFFER, OP_WIDE_VAR, WV_REGISTER, 0}},
        {"HOST", 2, {OP_SET_HOST, OP_WIDE_VAR, WV_REGISTER, 0}},
        {"DataSourceID", 2, {OP_SET_SOURCE_ID, OP_WIDE_VAR, WV_REGISTER, 0}},
    };
    // Each row gets its own compiler, program and cursor. The code then starts at offset 0 and
    // holds nothing but this target, which both the byte comparison and the check of valueAt
    // depend on.
    for (const Row& r : rows) {
        HSCRIPT_COMPILER compiler;
        HSCRIPT_PROGRAM program(u"1.14");
        HLINE_MAP map;
        // The variables are added by hand because no declarations are compiled here. Their scope
        // is the one that compiled global declarations get, and the addresses 0, 4 and 5 leave
        // room for an Int and a Boolean before the string.
        program.AddIntVariable(u"count", 0, 4, 1, 0, nullptr, u"GLOBAL$");
        program.AddBoolVariable(u"flag", 4, 1, 1, 0, nullptr, u"GLOBAL$");
        program.AddStringVariable(u"text", 5, 4, 1, 0, nullptr, u"GLOBAL$");
        const std::u16string wide = Widen(r.text);
        HWSTRING source(wide.data(), unsigned(wide.size()), true, false);
        HSOURCE_CURSOR cursor;
        HCOMPILE_STATE state{source, program, map};
        // No row gives 99 as its offset, so the check below would notice if the value were never
        // written.
        uint32_t valueAt = 99;
        const bool ok = r.kind == 0   ? compiler.CompileBooleanTarget(state, cursor)
                        : r.kind == 1 ? compiler.CompileNumberTarget(state, cursor, &valueAt)
                                      : compiler.CompileStringTarget(state, cursor);
        ASSERT_TRUE(ok) << r.text;
        EXPECT_EQ(Bytes(program.Code().Buffer, program.Code().Buffer + program.CodeLength()), r.code) << r.text;
        if (r.kind == 1) {
            // valueAt is the offset of the closing register read, which is always two bytes long.
            // For "count" the store takes five bytes, so the read is at 5 of 7; for "editcursor"
            // it is at 1 of 3.
            EXPECT_EQ(valueAt, r.code.size() - 2) << r.text;
        }
    }
    // A name that is no target leaves everything as it was.
    HSCRIPT_COMPILER compiler;
    HSCRIPT_PROGRAM program(u"1.14");
    HLINE_MAP map;
    // Starts with the whole of a real target name and has one letter more. A match on the
    // beginning alone would accept it and leave the "s" behind in the source.
    std::u16string wide = u"EditCursors";
    HWSTRING source(wide.data(), unsigned(wide.size()), true, false);
    HSOURCE_CURSOR cursor;
    HCOMPILE_STATE state{source, program, map};
    EXPECT_FALSE(compiler.CompileNumberTarget(state, cursor));
    // Cursor and code must both be untouched after a refusal, so that a caller can go on to try
    // another reading of the same text.
    EXPECT_EQ(cursor.position, 0u);
    EXPECT_EQ(program.CodeLength(), 0u);
}

TEST(Structure, ProgramAndRoutinesInEitherOrder)
{
    // Execute comes before its routine in one source and after it in the other. The first works
    // only if the routine's address is filled in once the whole source has been read.
    for (const char* source : {"Program\r\nExecute(R)\r\nEnd\r\nRoutine R\r\nNOP\r\nEnd",
                               "Routine R\r\nNOP\r\nEnd\r\nProgram\r\nExecute(R)\r\nEnd"}) {
        const Compiled r = Compile(source);
        ASSERT_TRUE(r.ok) << r.error;
    }
    const Compiled r = Compile("Program\r\nExecute(R)\r\nEnd\r\nHost Routine R\r\nNOP\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    // Execute (R) without a text hands over the edit buffer; the address is R's.
    EXPECT_EQ(r.code, (Bytes{OP_EXECUTE, OP_GET_EDIT_BUFFER, 7, 0, 0, 0, OP_EXIT, OP_NOP, OP_EXIT}));
    // The main program adds no symbol of its own, so the routine is the only one.
    ASSERT_EQ(r.symbols.size(), 1u);
    EXPECT_EQ(r.symbols[0].kind, uint32_t(SYM_HOST_ROUTINE));
    EXPECT_EQ(Narrow(r.symbols[0].scope), "ROUTINE$R$");
}

TEST(Structure, ExecuteWithAText)
{
    const Compiled r = Compile("Program\r\nExecute(Main_Loop, \"go\")\r\nEnd\r\n"
                               "Routine Main_Loop\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    // The routine's address is the sum of what stands before it: 1 byte for the opcode, 6 for the
    // text "go", 4 for the address and 1 for the main program's OP_EXIT give 12. The empty routine
    // is just its own OP_EXIT.
    EXPECT_EQ(r.code, Cat({{OP_EXECUTE}, Wide("go"), Addr(12), {OP_EXIT, OP_EXIT}}));
}

TEST(Structure, LabelsAndScopes)
{
    // The same label name in two blocks is no duplicate, because a label's scope is its block. A
    // GoTo takes 13 bytes, with its address in the last four. The main program is thus 13 bytes
    // and an OP_EXIT, which puts the routine at 14.
    const Compiled r = Compile("Program\r\nL: GoTo L\r\nEnd\r\nRoutine R\r\nL: GoTo L\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    // Each GoTo finds the label of its own block.
    EXPECT_EQ(Bytes(r.code.begin() + 9, r.code.begin() + 13), (Bytes{0, 0, 0, 0}));
    // The routine's GoTo starts at 14, so its address is at 14 + 9 = 23. It has to be 14, its own
    // label, and not the 0 of the label in the main program.
    EXPECT_EQ(Bytes(r.code.begin() + 23, r.code.begin() + 27), (Bytes{14, 0, 0, 0}));
    EXPECT_EQ(Narrow(r.symbols[0].scope), "MAIN$");
}

TEST(Structure, EndNeedsADelimiter)
{
    // "Ending" is a statement, not the end of the block.
    const Compiled r = Compile("Int Ending\r\nProgram\r\nEnding = 1\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.code, Cat({SetInt(0), I32(1), {OP_EXIT}}));
}

TEST(Structure, UnmarkedMainProgram)
{
    // Statements may follow the declarations with neither "Program" nor "End". The closing OP_EXIT
    // must still be added, here at the end of the source.
    const Compiled r = Compile("Int x\r\nx = 1\r\nx = 2");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mainLocation, 0u);
    EXPECT_EQ(r.code.back(), OP_EXIT);
}

TEST(Structure, BlockLocationsPast16BitsAreAnError)
{
    // Each statement is 10 bytes; 6600 of them pass 65535 inside the loop.
    std::string source = "Int x\r\nProgram\r\nForever (\r\n";
    // The loop's header is 3 bytes and the statements are 66000, so the end of the block would be
    // at 66003, more than its two-byte location can hold.
    for (int i = 0; i < 6600; ++i)
        source += "x = 1\r\n";
    source += ")\r\nEnd\r\n";
    const Compiled r = Compile(source);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Line 6604:  Code space exceeds 65535 bytes of block locations\r\n");
}

TEST(Structure, NullOutputsAreNotWritten)
{
    const std::string source = "Int x\r\nProgram\r\nx = 1\r\nEnd\r\n";
    const Compiled whole = Compile(source);
    ASSERT_TRUE(whole.ok);
    const std::u16string wide = Widen(source);
    HWSTRING text(wide.data(), unsigned(wide.size()), true, false);
    HSCRIPT_COMPILER compiler;
    // The image made below is compared byte for byte with the helper's, so the two have to be
    // compiled under matching flags.
    compiler.SetFlags(IMAGE_HOST_ROUTINES);
    // With no output asked for, the call still compiles the source and returns its result, so it
    // can serve as a plain check of a script.
    EXPECT_TRUE(compiler.Compile(text, nullptr, nullptr, nullptr, nullptr));
    // Each output alone is written as in a call that asks for all of them.
    HSTRING image(20, true);
    // The same compiler object is used again and again here, so these calls also check that
    // nothing is left over from an earlier compilation.
    EXPECT_TRUE(compiler.Compile(text, &image, nullptr, nullptr, nullptr));
    EXPECT_EQ(Bytes(image.Buffer, image.Buffer + image.Length),
              Bytes(whole.image.Buffer, whole.image.Buffer + whole.image.Length));
    HWSTRING listing(20, true);
    // The program has a single Int and so 4 bytes of data; 99 cannot be mistaken for a size that
    // was written.
    unsigned dataSize = 99;
    EXPECT_TRUE(compiler.Compile(text, nullptr, nullptr, &dataSize, &listing));
    EXPECT_EQ(Narrow(listing), whole.listing);
    EXPECT_EQ(dataSize, whole.dataSize);

    // Declarations alone are an error. The compiler has just succeeded several times, so this also
    // shows that a later failure is reported as such.
    const std::u16string bad = Widen("Int x\r\n");
    HWSTRING badText(bad.data(), unsigned(bad.size()), true, false);
    EXPECT_FALSE(compiler.Compile(badText, nullptr, nullptr, nullptr, nullptr));
    // The error text is kept by the compiler itself and can be read even when the caller passed no
    // outputs.
    EXPECT_EQ(Narrow(compiler.ErrorText()), "No main program found\r\n");
}

}  // namespace
