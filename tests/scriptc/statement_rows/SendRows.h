// Send, the default prefix and suffix, the prefix and suffix operands, and the
// data source identifier.
#pragma once

#include "../StatementTestSupport.h"

namespace statements_test {
namespace send_rows {

// 21, sub-op, text, prefix, suffix, data source, flags.
inline Bytes Send(Bytes text, Bytes prefix = {OP_NO_PREFIX}, Bytes suffix = {OP_NO_SUFFIX},
                  Bytes dataSource = {OP_GET_SOURCE_ID}, int flags = 0, int subOp = 0)
{
    // Omitted operands keep their place through the default arguments, so a text alone gives 21,
    // 0, the text, OP_NO_PREFIX, OP_NO_SUFFIX, OP_GET_SOURCE_ID and flags 0. Delay and control
    // flags are not part of the result; a row appends them behind it, the delay first. subOp has
    // to be 3 when control flags follow and stays 0 for a delay alone. The cast is there because
    // an int variable in a brace list of bytes would be a narrowing conversion.
    return Cat({{21, uint8_t(subOp)}, text, prefix, suffix, dataSource, I8(flags)});
}
// The operator stands before its operands: 1000 * 2 = 2000 milliseconds for Delay = 2. The product
// stays in the code as a multiplication and is not folded into a single I32(2000), even though
// both factors are constants. A row that appends this must also pass 4 in the flags of Send, as
// Delay and DelayAndFlagsWithoutLabels do.
inline const Bytes kDelayOf2 = Cat({{OP_ARITH, ARITH_MUL}, I16(1000), I32(2)});

// An affix operand is 141 and a number: 0 and 1 for DefaultPrefix and DefaultSuffix, which carry
// no text, then 2 to 4 for prefixes and 5 to 7 for suffixes with their text behind. Both groups
// run in the order always, data found, data not found. The defining statements use 140 with
// numbers two lower: IfNoData is 2 for a prefix and 5 for a suffix, against 4 and 7 here. Without
// a condition the first number of the group applies, so DefaultSuffix(">") gives 3.
inline std::vector<Row> SendRows()
{
    // In the Flags row the words come in pairs, so 3 and 8 each belong to two words together and
    // do not show which word sets which bit. Operands without label are told apart by type: a
    // string behind the affixes is the data source, a number the delay. Send("a", 2, FLG = a) thus
    // has flags 4, sub-op 3, the delay product and then GetInt(A). An affix without text or
    // closing bracket is reported under its own name, not as Send. DataSourceID reads as 143, or
    // as 144, 134 with a range, and writes as 142.
    return {
        Ok("TextOnly", "Send(\"a\")", Send(Wide("a"))),
        Ok("AsBoolean", "p = Send(s)", Cat({SetBool(P), Send(GetStr(S))})),
        Ok("DefaultAffixes", "Send(\"a\", DefaultPrefix, DefaultSuffix, \"src\")",
           Send(Wide("a"), {141, 0}, {141, 1}, Wide("src"))),
        Ok("AffixesWithText", "Send(String = \"a\", Prefix = PrefixAlways(\"<\"), Suffix = SuffixWhenDataFound(\">\"))",
           Send(Wide("a"), Cat({{141, 2}, Wide("<")}), Cat({{141, 6}, Wide(">")}))),
        Ok("EveryAffixOperand",
           "Send(\"a\", PrefixWhenDataFound(\"1\"))\r\nSend(\"a\", PrefixWhenDataNotFound(\"2\"))\r\n"
           "Send(\"a\", SuffixAlways(\"3\"))\r\nSend(\"a\", SuffixWhenDataNotFound(\"4\"))",
           Cat({Send(Wide("a"), Cat({{141, 3}, Wide("1")})), Send(Wide("a"), Cat({{141, 4}, Wide("2")})),
                Send(Wide("a"), {OP_NO_PREFIX}, Cat({{141, 5}, Wide("3")})),
                Send(Wide("a"), {OP_NO_PREFIX}, Cat({{141, 7}, Wide("4")}))})),
        Ok("Flags",
           "Send(\"a\", DoNotUseIndicatorFeedback, ThroughFormatter)\r\n"
           "Send(\"a\", UseIndicatorFeedback, BypassFormatter)",
           Cat({Send(Wide("a"), {OP_NO_PREFIX}, {OP_NO_SUFFIX}, {OP_GET_SOURCE_ID}, 3),
                Send(Wide("a"), {OP_NO_PREFIX}, {OP_NO_SUFFIX}, {OP_GET_SOURCE_ID}, 8)})),
        // A delay sets the flags value 4 and is sent in milliseconds.
        Ok("Delay", "Send(\"a\", Delay = 2)",
           Cat({Send(Wide("a"), {OP_NO_PREFIX}, {OP_NO_SUFFIX}, {OP_GET_SOURCE_ID}, 4), kDelayOf2})),
        Ok("ControlFlags", "Send(\"a\", ControlFlags = 1)",
           Cat({Send(Wide("a"), {OP_NO_PREFIX}, {OP_NO_SUFFIX}, {OP_GET_SOURCE_ID}, 0, 3), I32(1)})),
        Ok("DelayAndFlagsWithoutLabels", "Send(\"a\", 2, FLG = a)",
           Cat({Send(Wide("a"), {OP_NO_PREFIX}, {OP_NO_SUFFIX}, {OP_GET_SOURCE_ID}, 4, 3), kDelayOf2, GetInt(A)})),
        Err("TwoCommas", "Send(\"a\", , DefaultSuffix)",
            "Extraneous comma after end of argument list in Send statement\r\n"),
        Err("NoText", "Send()", "Missing string in Send statement\r\n"),
        Err("PrefixLabel", "Send(\"a\", Prefix = \"x\")", "Missing prefix in Send statement\r\n"),
        Err("SuffixLabel", "Send(\"a\", Suffix = )", "Missing suffix in Send statement\r\n"),
        Err("DataSourceLabel", "Send(\"a\", DataSource = 1)", "Missing data source identifier in Send statement\r\n"),
        Err("DelayLabel", "Send(\"a\", Delay = \"x\")", "Missing delay in Send statement\r\n"),
        Err("ControlFlagsLabel", "Send(\"a\", ControlFlags = )", "Missing control flags value in Send statement\r\n"),
        Err("Paren", "Send(\"a\"", "Missing right parenthesis at end of Send statement\r\n"),
        Err("PrefixAlwaysNoText", "Send(\"a\", PrefixAlways())", "Missing string in PrefixAlways statement\r\n"),
        Err("PrefixAlwaysParen", "Send(\"a\", PrefixAlways(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of PrefixAlways statement\r\n"),
        Err("PrefixFoundNoText", "Send(\"a\", PrefixWhenDataFound())",
            "Missing string in PrefixWhenDataFound statement\r\n"),
        Err("PrefixFoundParen", "Send(\"a\", PrefixWhenDataFound(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of PrefixWhenDataFound statement\r\n"),
        Err("PrefixNotFoundNoText", "Send(\"a\", PrefixWhenDataNotFound())",
            "Missing string in PrefixWhenDataNotFound statement\r\n"),
        Err("PrefixNotFoundParen", "Send(\"a\", PrefixWhenDataNotFound(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of PrefixWhenDataNotFound statement\r\n"),
        Err("SuffixAlwaysNoText", "Send(\"a\", SuffixAlways())", "Missing string in SuffixAlways statement\r\n"),
        Err("SuffixAlwaysParen", "Send(\"a\", SuffixAlways(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of SuffixAlways statement\r\n"),
        Err("SuffixFoundNoText", "Send(\"a\", SuffixWhenDataFound())",
            "Missing string in SuffixWhenDataFound statement\r\n"),
        Err("SuffixFoundParen", "Send(\"a\", SuffixWhenDataFound(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of SuffixWhenDataFound statement\r\n"),
        Err("SuffixNotFoundNoText", "Send(\"a\", SuffixWhenDataNotFound())",
            "Missing string in SuffixWhenDataNotFound statement\r\n"),
        Err("SuffixNotFoundParen", "Send(\"a\", SuffixWhenDataNotFound(\"x\" DefaultSuffix))",
            "Missing right parenthesis at end of SuffixWhenDataNotFound statement\r\n"),

        Ok("DefaultPrefixIfNoData", "DefaultPrefix(\"<\", IfNoData)", Cat({{140, 2}, Wide("<")})),
        Ok("DefaultSuffixAlone", "DefaultSuffix(\">\")", Cat({{140, 3}, Wide(">")})),
        Ok("DefaultConditions",
           "DefaultPrefix(s, Always)\r\nDefaultPrefix(s, IfData)\r\n"
           "DefaultSuffix(s, IfData)\r\nDefaultSuffix(s, IfNoData)",
           Cat({{140, 0}, GetStr(S), {140, 1}, GetStr(S), {140, 4}, GetStr(S), {140, 5}, GetStr(S)})),
        Err("DefaultPrefixNoText", "DefaultPrefix()", "Missing string command in Default Prefix define statement\r\n"),
        Err("DefaultPrefixCondition", "DefaultPrefix(s, Sometimes)", "Missing condition in Default Prefix define\r\n"),
        Err("DefaultPrefixParen", "DefaultPrefix(s",
            "Missing right parenthesis at end of Default Prefix statement\r\n"),
        Err("DefaultSuffixNoText", "DefaultSuffix(1)", "Missing string command in Default Suffix define statement\r\n"),
        Err("DefaultSuffixCondition", "DefaultSuffix(s, )", "Missing condition in Default Suffix define\r\n"),
        Err("DefaultSuffixParen", "DefaultSuffix(s, IfData",
            "Missing right parenthesis at end of Default Suffix statement\r\n"),

        Ok("SourceIdRead", "s = DataSourceID\r\ns = DataSourceID(1, 2)",
           Cat({SetStr(S), {143}, SetStr(S), {144, 134}, I32(1), I32(2)})),
        Err("SourceIdRangeParen", "s = DataSourceID(1, 2", "Missing ')' after DataSourceID range specifier\r\n"),
        Ok("SourceIdWrite", "DataSourceID = \"a\"", Cat({{142}, Wide("a")})),
        Err("SourceIdWriteNoText", "DataSourceID = 5", "Missing string command in Set DataSourceID statement\r\n"),
        // Neither the read form (a delimiter must follow) nor the write form.
        Err("SourceIdsIsNeither", "s = DataSourceIDs", "Missing string expression after assignment\r\n"),
        Err("SourceIdsIsNoWrite", "DataSourceIDs = \"a\"", "Unrecognized command encountered\r\n"),
    };
}
}  // namespace send_rows

using send_rows::SendRows;

}  // namespace statements_test
