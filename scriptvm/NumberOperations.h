// The number operations of the instruction set on 32-bit values that wrap,
// shared by every executor. Division by zero is the caller's error to report.
#pragma once

#include "scriptc/Instructions.h"

#include <cstdint>

constexpr int32_t KorvoArithmetic(uint8_t sub, int32_t a, int32_t b)
{
    const uint32_t x = uint32_t(a), y = uint32_t(b);
    switch (sub) {
    case ARITH_ADD: return int32_t(x + y);
    case ARITH_SUB: return int32_t(x - y);
    case ARITH_MUL: return int32_t(x * y);
    // The most negative number divided by -1 wraps to itself.
    case ARITH_DIV: return b == -1 ? int32_t(0u - x) : a / b;
    case ARITH_AND: return int32_t(x & y);
    case ARITH_OR: return int32_t(x | y);
    default: return int32_t(x ^ y);
    }
}

constexpr int32_t KorvoUnary(uint8_t sub, int32_t a)
{
    const uint32_t x = uint32_t(a);
    return int32_t(sub == UN_PLUS ? x : sub == UN_NEGATE ? 0u - x : ~x);
}

constexpr bool KorvoCompare(uint8_t relation, int32_t a, int32_t b)
{
    switch (relation) {
    case CMP_EQ: return a == b;
    case CMP_LE: return a <= b;
    case CMP_GE: return a >= b;
    case CMP_LT: return a < b;
    case CMP_GT: return a > b;
    default: return a != b;
    }
}
