// The lexical rules: line ends, comments, delimiters, keywords, identifiers,
// integer constants, text and byte-string literals.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

struct Lexer {
    explicit Lexer(std::string_view text) : wide(Widen(text)), source(wide.data(), unsigned(wide.size()), true, false)
    {}
    std::u16string wide;
    HWSTRING source;
    HSOURCE_CURSOR cursor;
    HSCRIPT_PROGRAM program{u"1.14"};
    HLINE_MAP lineMap;
    HCOMPILE_STATE state{source, program, lineMap};
    HSCRIPT_COMPILER compiler;
};

TEST(Lexer, LineEndsCountTheSameWhateverTheirForm)
{
    struct Row {
        const char* text;
        uint32_t line;
    };
    const Row rows[] = {
        {"a\r\nb", 2}, {"a\n\rb", 2},     {"a\nb", 2},     {"a\rb", 2},    {"a\r\rb", 3},
        {"a\n\nb", 3}, {"a\r\n\r\nb", 3}, {"a\n\r\nb", 3}, {"a\r \nb", 3}, {"a\t\f b", 1},
    };
    for (const Row& r : rows) {
        Lexer l(r.text);
        l.cursor.position = 1;
        HSCRIPT_COMPILER::SkipSpace(l.source, l.cursor);
        EXPECT_EQ(l.cursor.line, r.line) << Narrow(l.wide);
        EXPECT_EQ(l.source.Buffer[l.cursor.position], u'b');
    }
}

TEST(Lexer, CommentWordsArePrefixesInAnyCase)
{
    for (const char* text :
         {"REM x\r\nb", "rem\r\nb", "Remaining stuff\r\nb", "COMMENT\nb", "comments here\nb", "Comment\rb"}) {
        Lexer l(text);
        HSCRIPT_COMPILER::SkipSpace(l.source, l.cursor);
        EXPECT_EQ(l.source.Buffer[l.cursor.position], u'b') << text;
        EXPECT_EQ(l.cursor.line, 2u) << text;
    }
    // A comment runs to the end of the source, and a comment word inside a token is none.
    Lexer end("  rem");
    HSCRIPT_COMPILER::SkipSpace(end.source, end.cursor);
    EXPECT_EQ(end.cursor.position, 5u);
    Lexer inside("xREM");
    std::u16string name;
    ASSERT_TRUE(HSCRIPT_COMPILER::ReadIdentifier(inside.source, inside.cursor, &name));
    EXPECT_EQ(name, u"xREM");
}

TEST(Lexer, Delimiters)
{
    Lexer l("\t\n\f\r ()*+,-/<=>[]a;_0");
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_TRUE(HSCRIPT_COMPILER::IsDelimiter(l.source, i)) << i;
    for (uint32_t i = 17; i < 21; ++i)
        EXPECT_FALSE(HSCRIPT_COMPILER::IsDelimiter(l.source, i)) << i;
    EXPECT_TRUE(HSCRIPT_COMPILER::IsDelimiter(l.source, 21));  // the end of the source
}

TEST(Lexer, KeywordsFoldCaseAndMayNeedADelimiter)
{
    {
        Lexer l("  BEEP(");
        EXPECT_TRUE(l.compiler.MatchSequence(l.state, l.cursor, false, false, u"Beep", u"("));
        EXPECT_EQ(l.cursor.position, 7u);
        EXPECT_EQ(l.cursor.keyword, u"(");
    }
    {
        Lexer l("beep (");
        EXPECT_TRUE(l.compiler.MatchSequence(l.state, l.cursor, false, false, u"Beep", u"("));
    }
    {
        Lexer l("Beep x");  // the parenthesis belongs to the sequence
        EXPECT_FALSE(l.compiler.MatchSequence(l.state, l.cursor, false, false, u"Beep", u"("));
        EXPECT_EQ(l.cursor.position, 0u);
    }
    {
        Lexer l("Intx");
        EXPECT_FALSE(l.compiler.MatchKeyword(l.state, l.cursor, false, true, u"Int"));
        EXPECT_FALSE(l.state.failed);
        EXPECT_TRUE(l.compiler.MatchKeyword(l.state, l.cursor, false, false, u"Int"));
        EXPECT_EQ(l.cursor.position, 3u);
    }
    {
        Lexer l("\r\nIntx");
        EXPECT_FALSE(l.compiler.MatchKeyword(l.state, l.cursor, true, true, u"Int"));
        EXPECT_TRUE(l.state.failed);
        EXPECT_EQ(Narrow(l.compiler.ErrorText()), "Line 1:  Missing space after keyword Int\r\n");
        // Once the flag is set nothing matches.
        EXPECT_FALSE(l.compiler.MatchKeyword(l.state, l.cursor, false, false, u"Int"));
    }
    {
        Lexer l("x");
        EXPECT_FALSE(l.compiler.MatchKeyword(l.state, l.cursor, true, false, u"="));
        EXPECT_EQ(Narrow(l.compiler.ErrorText()), "Line 1:  Keyword = expected\r\n");
    }
}

TEST(Lexer, Identifiers)
{
    Lexer l("  _a1B2 rest");
    std::u16string name;
    ASSERT_TRUE(HSCRIPT_COMPILER::ReadIdentifier(l.source, l.cursor, &name));
    EXPECT_EQ(name, u"_a1B2");
    Lexer digit("\r\n9x");
    EXPECT_FALSE(HSCRIPT_COMPILER::ReadIdentifier(digit.source, digit.cursor, &name));
    EXPECT_EQ(digit.cursor.line, 2u);  // white space is skipped even on failure
}

TEST(Lexer, IntegerConstants)
{
    struct Row {
        const char* text;
        bool ok;
        int value;
        uint32_t end;
    };
    const Row rows[] = {
        {"5", true, 5, 1},           {" -5 ", true, -5, 3}, {"- 5", true, -5, 3},
        {"+7)", true, 7, 2},         {"-0", true, 0, 2},    {"999999999", true, 999999999, 9},
        {"1234567890", false, 0, 0}, {"12a", false, 0, 0},  {"x", false, 0, 0},
        {"-", false, 0, 0},          {"3]", true, 3, 1},
    };
    for (const Row& r : rows) {
        Lexer l(r.text);
        int value = 0;
        EXPECT_EQ(HSCRIPT_COMPILER::ReadInteger(l.source, l.cursor, &value), r.ok) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
        EXPECT_EQ(l.cursor.position, r.end) << r.text;
    }
}

TEST(Lexer, TextLiterals)
{
    struct Row {
        const char* text;
        bool ok;
        std::u16string value;
        bool error;
    };
    const Row rows[] = {
        {"'a\"b'", true, u"a\"b", false}, {"\"a'b\"", true, u"a'b", false},
        {"\"\\\\\"", true, u"\\", false}, {"\"\\x41\\X42\\43\\u20ac\\U0041\"", true, u"ABC\u20ACA", false},
        {"\"open", false, u"", false},    {"\"\\x4\"", false, u"", true},
        {"x", false, u"", false},
    };
    for (const Row& r : rows) {
        Lexer l(r.text);
        std::u16string value;
        EXPECT_EQ(l.compiler.ReadString(l.state, l.cursor, &value), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(value, r.value) << r.text;
        }
        EXPECT_EQ(l.state.failed, r.error) << r.text;
    }
    Lexer bad("\r\n\"\\x4\"");
    std::u16string value;
    bad.compiler.ReadString(bad.state, bad.cursor, &value);
    EXPECT_EQ(Narrow(bad.compiler.ErrorText()), "Line 2:  HEX format character error in string constant\r\n");
    Lexer open("\"open");
    open.compiler.ReadString(open.state, open.cursor, &value);
    EXPECT_EQ(open.cursor.position, 5u);  // left at the end of the source
    EXPECT_EQ(open.compiler.ErrorText().Length, 0u);
}

TEST(Lexer, ByteStringLiterals)
{
    struct Row {
        const char* text;
        bool ok;
        Bytes value;
        bool error;
    };
    const Row rows[] = {
        {"S'AB'", true, {'A', 'B'}, false}, {"S\"\\x00\"", true, {0}, false}, {"S'\\41\\\\'", true, {'A', '\\'}, false},
        {"s'AB'", false, {}, false},        {"S 'AB'", false, {}, false},     {"S'\\u0041'", false, {}, true},
        {"S'open", false, {}, false},
    };
    for (const Row& r : rows) {
        Lexer l(r.text);
        HSTRING bytes(4, true);
        EXPECT_EQ(l.compiler.ReadByteString(l.state, l.cursor, &bytes), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(Bytes(bytes.Buffer, bytes.Buffer + bytes.Length), r.value) << r.text;
        }
        EXPECT_EQ(l.state.failed, r.error) << r.text;
    }
}

}  // namespace
