// Tables of statement cases: a main-program body compiles either to the given
// code (before the closing OP_EXIT) or to an error whose first report is the
// given message on the given line. The globals stand on line 1, "Program" on
// line 2, so the body starts on line 3.
#pragma once

#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace statements_test {

using korvo_test::Bytes;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Addr(uint32_t v)
{
    Bytes b;
    korvo_test::Put32(b, v);
    return b;
}
inline Bytes I8(int v) { return {OP_INT8, uint8_t(v)}; }
inline Bytes I16(int v) { return {OP_INT16, uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes I32(int64_t v) { return Cat({{OP_INT32}, Addr(uint32_t(v))}); }
inline Bytes Wide(std::string_view text)
{
    Bytes b = {OP_WIDE_LITERAL, uint8_t(text.size())};
    for (char c : text)
        b.insert(b.end(), {uint8_t(c), 0});
    return b;
}
inline Bytes GetInt(uint32_t at) { return Cat({{OP_GET_INT}, Addr(at)}); }
inline Bytes SetInt(uint32_t at) { return Cat({{OP_SET_INT}, Addr(at)}); }
inline Bytes GetBool(uint32_t at) { return Cat({{OP_GET_BOOL}, Addr(at)}); }
inline Bytes SetBool(uint32_t at) { return Cat({{OP_SET_BOOL}, Addr(at)}); }
inline Bytes GetStr(uint32_t at) { return Cat({{OP_WIDE_VAR, WV_GET}, Addr(at)}); }
inline Bytes SetStr(uint32_t at) { return Cat({{OP_WIDE_VAR, WV_SET}, Addr(at)}); }
inline const Bytes kIntRegister = {OP_INT_REGISTER, 0};
inline const Bytes kStrRegister = {OP_WIDE_VAR, WV_REGISTER, 0};

// Int a@0, b@4, c@8, x@12; Boolean p@16, q@17; String s@18, t@30 (capacity 4).
// All on line 1, so that a body starts on line 3.
inline const std::string kVars = "Int a, b, c, x  Boolean p, q  String s * 4, t * 4";
constexpr uint32_t A = 0, B = 4, C = 8, X = 12, P = 16, Q = 17, S = 18, T = 30;

struct Row {
    std::string name;
    std::string globals;
    std::string body;
    Bytes code;         // when error is empty
    std::string error;  // the first report's message
    unsigned line = 0;  // and its line
};

inline Row Ok(std::string name, std::string body, Bytes code, std::string globals = kVars)
{
    return Row{std::move(name), std::move(globals), std::move(body), std::move(code), {}, 0};
}
inline Row Err(std::string name, std::string body, std::string error, unsigned line = 3, std::string globals = kVars)
{
    return Row{std::move(name), std::move(globals), std::move(body), {}, std::move(error), line};
}

inline std::string SourceOf(const Row& row) { return row.globals + "\r\nProgram\r\n" + row.body + "\r\nEnd\r\n"; }

inline void Check(const Row& row)
{
    const korvo_test::Compiled r = korvo_test::Compile(SourceOf(row));
    if (row.error.empty()) {
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.code, Cat({row.code, {OP_EXIT}}));
        return;
    }
    EXPECT_FALSE(r.ok);
    const std::string first = "Line " + std::to_string(row.line) + ":  " + row.error;
    EXPECT_EQ(r.error.substr(0, first.size()), first) << "whole text: " << r.error;
}

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

inline std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

}  // namespace statements_test

// One parameterised suite per table: KORVO_STATEMENT_TABLE(Display, DisplayRows()).
#define KORVO_STATEMENT_TABLE(suite, rows)                                                                             \
    class suite : public ::testing::TestWithParam<statements_test::Row> {};                                            \
    TEST_P(suite, CompilesOrReports) { statements_test::Check(GetParam()); }                                           \
    INSTANTIATE_TEST_SUITE_P(Korvo, suite, ::testing::ValuesIn(rows), statements_test::RowName)
