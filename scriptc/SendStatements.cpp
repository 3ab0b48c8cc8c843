// Send, the default prefix and suffix definitions, the prefix and suffix
// operands, and the data source identifier.
#include "scriptc/HScriptCompiler.h"
#include "scriptc/RoutineTable.h"

namespace {

// PrefixAlways ( string-expr )
constexpr HCALL_FORM kPrefixAlways{u"PrefixAlways",
                                   {},
                                   u"(",
                                   false,
                                   {OP_AFFIX, AFX_PREFIX_ALWAYS},
                                   {{HARGUMENT_KIND::String, {}, u"Missing string in PrefixAlways statement\r\n"}},
                                   u"Missing right parenthesis at end of PrefixAlways statement\r\n"};

// PrefixWhenDataFound ( string-expr )
constexpr HCALL_FORM kPrefixWhenDataFound{
    u"PrefixWhenDataFound",
    {},
    u"(",
    false,
    {OP_AFFIX, AFX_PREFIX_IF_DATA},
    {{HARGUMENT_KIND::String, {}, u"Missing string in PrefixWhenDataFound statement\r\n"}},
    u"Missing right parenthesis at end of PrefixWhenDataFound statement\r\n"};

// PrefixWhenDataNotFound ( string-expr )
constexpr HCALL_FORM kPrefixWhenDataNotFound{
    u"PrefixWhenDataNotFound",
    {},
    u"(",
    false,
    {OP_AFFIX, AFX_PREFIX_IF_NO_DATA},
    {{HARGUMENT_KIND::String, {}, u"Missing string in PrefixWhenDataNotFound statement\r\n"}},
    u"Missing right parenthesis at end of PrefixWhenDataNotFound statement\r\n"};

// SuffixAlways ( string-expr )
constexpr HCALL_FORM kSuffixAlways{u"SuffixAlways",
                                   {},
                                   u"(",
                                   false,
                                   {OP_AFFIX, AFX_SUFFIX_ALWAYS},
                                   {{HARGUMENT_KIND::String, {}, u"Missing string in SuffixAlways statement\r\n"}},
                                   u"Missing right parenthesis at end of SuffixAlways statement\r\n"};

// SuffixWhenDataFound ( string-expr )
constexpr HCALL_FORM kSuffixWhenDataFound{
    u"SuffixWhenDataFound",
    {},
    u"(",
    false,
    {OP_AFFIX, AFX_SUFFIX_IF_DATA},
    {{HARGUMENT_KIND::String, {}, u"Missing string in SuffixWhenDataFound statement\r\n"}},
    u"Missing right parenthesis at end of SuffixWhenDataFound statement\r\n"};

// SuffixWhenDataNotFound ( string-expr )
constexpr HCALL_FORM kSuffixWhenDataNotFound{
    u"SuffixWhenDataNotFound",
    {},
    u"(",
    false,
    {OP_AFFIX, AFX_SUFFIX_IF_NO_DATA},
    {{HARGUMENT_KIND::String, {}, u"Missing string in SuffixWhenDataNotFound statement\r\n"}},
    u"Missing right parenthesis at end of SuffixWhenDataNotFound statement\r\n"};

// DataSourceID = string-expr
constexpr HCALL_FORM kSetDataSourceID{
    u"DataSourceID",
    {},
    u"=",
    false,
    {OP_SET_SOURCE_ID},
    {{HARGUMENT_KIND::String, {}, u"Missing string command in Set DataSourceID statement\r\n"}},
    {}};

// The parts in which the two default definitions differ; CompileDefaultAffix holds the grammar
// they share.
struct DefaultAffixForm {
    std::u16string_view keyword;
    // Base of three consecutive sub-operations in the order Always, IfData, IfNoData, since
    // CompileDefaultAffix adds the index of the condition word.
    uint8_t firstCondition;  // the sub-operation of "Always"
    std::u16string_view missingString, missingCondition, missingParen;
};

constexpr DefaultAffixForm kDefaultPrefix{u"DefaultPrefix", DEF_PREFIX_ALWAYS,
                                          u"Missing string command in Default Prefix define statement\r\n",
                                          u"Missing condition in Default Prefix define\r\n",
                                          u"Missing right parenthesis at end of Default Prefix statement\r\n"};

constexpr DefaultAffixForm kDefaultSuffix{u"DefaultSuffix", DEF_SUFFIX_ALWAYS,
                                          u"Missing string command in Default Suffix define statement\r\n",
                                          u"Missing condition in Default Suffix define\r\n",
                                          u"Missing right parenthesis at end of Default Suffix statement\r\n"};

// Returns false only when the keyword and its parenthesis do not match, before emitting anything.
// After that the statement is claimed, and the result is true even when an error was reported.
bool CompileDefaultAffix(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor, const DefaultAffixForm& form)
{
    if (!c.MatchSequence(s, cursor, false, false, form.keyword, u"(")) return false;
    c.Emit(s, OP_DEFAULT_AFFIX);
    c.MarkLine(s, cursor);
    // The condition stands before the string in the code but after it in the source. So Always is
    // emitted first and its offset kept; an offset stays valid while the string expression
    // lengthens the code.
    const uint32_t conditionAt = s.program.CodeLength();
    c.Emit(s, form.firstCondition);
    if (!c.CompileStringExpression(s, cursor)) {
        // The general message is used only if the expression has not already failed with its own.
        if (!s.failed) c.Report(s, cursor, form.missingString);
        return true;
    }
    if (c.Keyword(s, cursor, u",")) {
        // The order is that of the sub-operations: IfNoData is at index 2 and patches the byte to
        // firstCondition + 2.
        static constexpr std::u16string_view conditions[] = {u"Always", u"IfData", u"IfNoData"};
        bool found = false;
        for (uint8_t i = 0; i < 3 && !found; ++i) {
            if (c.Keyword(s, cursor, conditions[i])) {
                s.program.Code().Buffer[conditionAt] = uint8_t(form.firstCondition + i);
                found = true;
            }
        }
        // A comma promises a condition, so an unknown word or nothing at all after it is an error
        // and does not fall back on Always.
        if (!found) {
            if (!s.failed) c.Report(s, cursor, form.missingCondition);
            return true;
        }
    }
    c.CloseParenthesis(s, cursor, form.missingParen);
    return true;
}

// Send flags.
enum : uint8_t {
    // Each flag has its own bit, as they are combined in a single byte. Two feedback bits let that
    // byte tell an explicit no (1), an explicit yes (8) and no word at all (neither).
    SEND_NO_INDICATOR_FEEDBACK = 1,
    SEND_THROUGH_FORMATTER = 2,
    SEND_DELAYED = 4,
    SEND_INDICATOR_FEEDBACK = 8,
};
// Sixteen bits wide because it is appended as the two-byte operand of OP_INT16.
constexpr uint16_t kMillisecondsPerSecond = 1000;

}  // namespace

// DefaultPrefix ( string-expr [, Always | IfData | IfNoData] )
static bool CompileDefaultPrefix(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileDefaultAffix(c, s, cursor, kDefaultPrefix);
}

// DefaultSuffix ( string-expr [, Always | IfData | IfNoData] )
static bool CompileDefaultSuffix(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return CompileDefaultAffix(c, s, cursor, kDefaultSuffix);
}

// prefix: DefaultPrefix | PrefixAlways (...) | PrefixWhenDataFound (...) | PrefixWhenDataNotFound (...)
static bool CompilePrefixValue(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // As an operand the bare word selects the default prefix; as a statement, with a parenthesis,
    // DefaultPrefix defines it.
    static constexpr HFIXED_KEYWORD defaultPrefix{u"DefaultPrefix", {}, true, {OP_AFFIX, AFX_DEFAULT_PREFIX}};
    // Tried left to right, stopping at the first that claims the text. False from all four tells
    // CompileSend that no prefix stands here.
    return c.CompileFixedKeyword(s, cursor, defaultPrefix) || c.CompileCallForm(s, cursor, kPrefixAlways) ||
           c.CompileCallForm(s, cursor, kPrefixWhenDataFound) || c.CompileCallForm(s, cursor, kPrefixWhenDataNotFound);
}

// suffix: DefaultSuffix | SuffixAlways (...) | SuffixWhenDataFound (...) | SuffixWhenDataNotFound (...)
static bool CompileSuffixValue(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    static constexpr HFIXED_KEYWORD defaultSuffix{u"DefaultSuffix", {}, true, {OP_AFFIX, AFX_DEFAULT_SUFFIX}};
    return c.CompileFixedKeyword(s, cursor, defaultSuffix) || c.CompileCallForm(s, cursor, kSuffixAlways) ||
           c.CompileCallForm(s, cursor, kSuffixWhenDataFound) || c.CompileCallForm(s, cursor, kSuffixWhenDataNotFound);
}

// DataSourceID [( range )]
static bool CompileGetDataSourceID(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    // Two opcodes are passed because the range is optional. CompileSend also emits
    // OP_GET_SOURCE_ID when its data source is left out.
    return c.CompileReadWithRange(s, cursor, u"DataSourceID", OP_GET_SOURCE_ID, OP_SOURCE_ID_RANGE,
                                  u"Missing ')' after DataSourceID range specifier\r\n");
}

// Send ( [String =] string-expr [, prefix] [, suffix] [, data-source] {, flag} [, delay] [, control-flags] )
static bool CompileSend(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    if (!c.MatchSequence(s, cursor, false, false, u"Send", u"(")) return false;
    auto comma = [&] { return c.Keyword(s, cursor, u","); };
    auto word = [&](std::u16string_view keyword) { return c.Keyword(s, cursor, keyword); };
    // Returns true, not false: once "Send (" has matched, the statement is claimed, and the report
    // carries the fault.
    auto fail = [&](std::u16string_view message) {
        if (!s.failed) c.Report(s, cursor, message);
        return true;
    };
    c.MarkLine(s, cursor);
    c.Emit(s, OP_COMM);
    // Kept so that COMM_SEND can become COMM_SEND_EX if control flags turn up at the end of the
    // list.
    const uint32_t subOpAt = s.program.CodeLength();
    c.Emit(s, COMM_SEND);

    // Each parameter after the text is looked for only while the one before
    // it was followed by a comma; one left out gets its placeholder.
    c.Label(s, cursor, u"String");
    if (!c.CompileStringExpression(s, cursor)) return fail(u"Missing string in Send statement\r\n");
    // True while a comma has been read that no argument has used yet. In Send("A",
    // ThroughFormatter) it stays true past prefix, suffix and data source, which each get a
    // placeholder, until the flag word uses it.
    bool pending = comma();

    struct Optional {
        std::u16string_view label;
        HSCRIPT_COMPILER::Routine compile;
        std::u16string_view missing, note;
        // Opcode emitted when the operand is left out, so that the code holds a prefix, a suffix
        // and a data source in this order either way.
        uint8_t placeholder;
    };
    // Row order is both the order in the source and that in the code. An omitted data source reads
    // the current identifier, unlike the prefix and suffix, whose placeholders mean none.
    static const Optional operands[] = {
        {u"Prefix", CompilePrefixValue, u"Missing prefix in Send statement\r\n", u"Null prefix for Send", OP_NO_PREFIX},
        {u"Suffix", CompileSuffixValue, u"Missing suffix in Send statement\r\n", u"Null suffix for Send", OP_NO_SUFFIX},
        {u"DataSource",
         [](HSCRIPT_COMPILER& compiler, HCOMPILE_STATE& state, HSOURCE_CURSOR& at) {
             return compiler.CompileStringExpression(state, at);
         },
         u"Missing data source identifier in Send statement\r\n", u"No data source for Send", OP_GET_SOURCE_ID},
    };
    for (const Optional& operand : operands) {
        bool given = false;
        if (pending) {
            // A label commits the script to this operand: with it a missing value is an error,
            // without it the text may belong to a later argument.
            const bool labelled = c.Label(s, cursor, operand.label);
            if (operand.compile(c, s, cursor)) {
                given = true;
                pending = comma();
            } else if (labelled) {
                return fail(operand.missing);
            }
        }
        if (s.failed) return true;
        if (!given) {
            // The note goes in first, while CodeLength is still the offset of the placeholder.
            s.lineMap.AddNote(operand.note, s.program.CodeLength(), cursor.line);
            c.Emit(s, operand.placeholder);
        }
    }

    uint8_t flags = 0;
    if (pending) {
        if (word(u"DoNotUseIndicatorFeedback")) {
            flags = SEND_NO_INDICATOR_FEEDBACK;
            pending = comma();
        } else if (word(u"UseIndicatorFeedback")) {
            flags = SEND_INDICATOR_FEEDBACK;
            pending = comma();
        }
    }
    if (pending) {
        if (word(u"ThroughFormatter")) {
            flags |= SEND_THROUGH_FORMATTER;
            pending = comma();
        } else if (word(u"BypassFormatter")) {
            flags &= uint8_t(~SEND_THROUGH_FORMATTER);
            pending = comma();
        }
    }
    c.MarkLine(s, cursor);
    c.Emit(s, OP_INT8);
    // The flags precede the delay in the code, yet only a parsed delay may set SEND_DELAYED, so
    // the byte's offset is kept for patching.
    const uint32_t flagsAt = s.program.CodeLength();
    c.Emit(s, flags);

    // The delay is given in seconds and sent in milliseconds.
    if (pending) {
        const bool labelled = c.Label(s, cursor, u"Delay");
        // Operators come before their operands in the code, so the multiplication by 1000 has to
        // be emitted before the delay is parsed. A delay of 2 becomes multiply, 1000, 2, that is
        // 2000 milliseconds.
        const uint32_t delayAt = s.program.CodeLength();
        c.Emit(s, OP_ARITH, ARITH_MUL);
        c.Emit(s, OP_INT16);
        s.program.Code().AppendShort(kMillisecondsPerSecond, 2);
        if (c.CompileNumericExpression(s, cursor)) {
            s.program.Code().Buffer[flagsAt] |= SEND_DELAYED;
            pending = comma();
        } else {
            // Takes the unfinished multiplication back out; left in, it would take the control
            // flags as its second operand.
            c.TruncateTo(s, delayAt);
            if (labelled) return fail(u"Missing delay in Send statement\r\n");
        }
    }
    if (s.failed) return true;
    if (pending) {
        // An unlabelled number is tried as the delay first, so control flags given without a delay
        // need one of these labels.
        const bool labelled = c.Label(s, cursor, u"ControlFlags") || c.Label(s, cursor, u"FLG");
        if (c.CompileNumericExpression(s, cursor)) {
            // Neither delay nor control flags has a placeholder: SEND_DELAYED and COMM_SEND_EX
            // tell whether they follow.
            s.program.Code().Buffer[subOpAt] = COMM_SEND_EX;
            pending = comma();
        } else if (labelled) {
            return fail(u"Missing control flags value in Send statement\r\n");
        }
    }
    if (s.failed) return true;
    // A comma that no argument used is left over here: Send("A",) gets all three placeholders and
    // then this message.
    if (pending) return fail(u"Extraneous comma after end of argument list in Send statement\r\n");
    c.CloseParenthesis(s, cursor, u"Missing right parenthesis at end of Send statement\r\n");
    return true;
}

// The table is static, so the span stays valid after the return. Prefix and suffix operands have
// no row, since CompileSend reaches them through its own list.
std::span<const HROUTINE_ENTRY> SendRoutines()
{
    // One routine a row: the formatter would fold the rows into columns.
    // clang-format off
    static constexpr HROUTINE_ENTRY routines[] = {
        {"SetDataSourceID", CompileCall<kSetDataSourceID>, {.statement = 80}},
        {"DefaultPrefix", CompileDefaultPrefix, {.statement = 30}},
        {"DefaultSuffix", CompileDefaultSuffix, {.statement = 40}},
        {"GetDataSourceID", CompileGetDataSourceID, {.string = 30}},
        {"Send", CompileSend, {.statement = 10, .boolean = 20}},
    };
    // clang-format on
    return routines;
}
