#include "scriptc/Instructions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The opcode masks exactly as the instruction set lists them.
TEST(InstructionTypes, OpcodeMasks)
{
    struct Row {
        int from, to;
        uint32_t mask;
    };
    const Row rows[] = {
        {0, 0, 2496},     {16, 23, 512},    {48, 49, 512},    {87, 87, 512},    {110, 110, 512}, {140, 141, 512},
        {145, 145, 512},  {162, 163, 512},  {212, 213, 512},  {64, 64, 32},     {65, 65, 2},     {66, 66, 8},
        {67, 67, 16},     {68, 68, 1024},   {80, 86, 0},      {88, 88, 0},      {96, 96, 1},     {97, 97, 32},
        {98, 98, 1},      {99, 99, 2},      {100, 100, 32},   {101, 101, 2},    {102, 102, 32},  {103, 103, 1025},
        {104, 105, 0},    {106, 106, 32},   {107, 107, 2},    {111, 111, 32},   {112, 113, 64},  {114, 115, 128},
        {116, 117, 256},  {118, 119, 1},    {120, 121, 32},   {122, 123, 2},    {124, 124, 3},   {125, 126, 1025},
        {127, 127, 256},  {128, 128, 3},    {129, 129, 256},  {130, 130, 161},  {131, 131, 32},  {132, 132, 2048},
        {133, 133, 1024}, {134, 134, 5},    {135, 135, 2048}, {136, 136, 1024}, {137, 137, 1},   {138, 138, 32},
        {139, 139, 2},    {142, 142, 2048}, {143, 143, 1024}, {144, 144, 1025}, {160, 161, 2},   {164, 165, 1024},
        {170, 174, 32},   {208, 211, 1},    {228, 229, 0},    {230, 231, 33},   {233, 233, 3},   {234, 234, 32},
        {235, 235, 0},    {236, 237, 1},    {239, 239, 0},    {241, 243, 3},    {244, 244, 0},   {245, 246, 33},
        {247, 247, 32},   {248, 249, 33},   {251, 252, 0},    {254, 254, 1},
    };
    bool listed[256] = {};
    for (const Row& r : rows) {
        for (int op = r.from; op <= r.to; ++op) {
            listed[op] = true;
            EXPECT_TRUE(HINSTRUCTION_TYPES::IsLegal(uint8_t(op))) << op;
            EXPECT_EQ(HINSTRUCTION_TYPES::OpcodeMask(uint8_t(op)), r.mask) << op;
        }
    }
    for (int op = 0; op < 256; ++op) {
        if (listed[op]) continue;
        EXPECT_FALSE(HINSTRUCTION_TYPES::IsLegal(uint8_t(op))) << op;
        EXPECT_EQ(HINSTRUCTION_TYPES::OpcodeMask(uint8_t(op)), 0u) << op;
    }
}

TEST(InstructionTypes, SubTableSizesAndMasks)
{
    struct Row {
        uint8_t op;
        std::vector<uint32_t> masks;
    };
    const Row rows[] = {
        {16, {0, 32, 0}},
        {17, {0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 32, 32, 32, 1, 0, 0, 0, 32, 32}},
        {18, {1, 1}},
        {19, {0, 0, 0, 0, 0}},
        {20, {1056, 1, 33, 32, 32, 0, 32}},
        {21, {1, 32, 32, 1}},
        {22, {1056}},
        {23, {32}},
        {48, {1025, 1024, 1024, 1024, 32, 32, 32, 161}},
        {49, {32}},
        {87, {1024, 1024, 1024}},
        {110, {1, 32, 2, 1024, 1024, 1024, 32, 0, 0, 32, 1024, 2, 1024}},
        {145, {2048, 2048, 1024, 1024, 1025, 2048, 1025, 2048, 1024}},
        {140, {0, 0, 0, 0, 0, 0}},
        {141, {8, 16, 8, 8, 8, 16, 16, 16}},
        {162, {2, 1024}},
        {163, {2, 2, 1024, 1024}},
        {212, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {213, {0, 0}},
    };
    int tables = 0;
    for (int op = 0; op < 256; ++op)
        tables += HINSTRUCTION_TYPES::HasSubTable(uint8_t(op));
    EXPECT_EQ(tables, 19);
    for (const Row& r : rows) {
        ASSERT_TRUE(HINSTRUCTION_TYPES::HasSubTable(r.op)) << int(r.op);
        EXPECT_EQ(HINSTRUCTION_TYPES::OpcodeMask(r.op), uint32_t(VT_SUBTABLE));
        ASSERT_EQ(HINSTRUCTION_TYPES::SubTableSize(r.op), r.masks.size()) << int(r.op);
        for (size_t i = 0; i < r.masks.size(); ++i)
            EXPECT_EQ(HINSTRUCTION_TYPES::SubOpMask(r.op, uint8_t(i)), r.masks[i]) << int(r.op) << "/" << i;
        EXPECT_EQ(HINSTRUCTION_TYPES::SubOpMask(r.op, uint8_t(r.masks.size())), 0u);
    }
}

TEST(InstructionTypes, TypeTest)
{
    const uint8_t nop[] = {OP_NOP};
    // The "no store" operand stands for every store kind.
    for (uint32_t m : {VT_BOOL_VAR, VT_NUMBER_VAR, VT_STRING_VAR, VT_WIDE_VAR})
        EXPECT_TRUE(HINSTRUCTION_TYPES::Matches(nop, 1, 0, m));
    EXPECT_FALSE(HINSTRUCTION_TYPES::Matches(nop, 1, 0, VT_NUMBER));
    // A sub-table opcode as the last byte fails.
    const uint8_t lastByte[] = {OP_INT32, 1, 0, 0, 0, OP_WIDE_VAR};
    EXPECT_FALSE(HINSTRUCTION_TYPES::Matches(lastByte, 6, 5, VT_WIDE));
    EXPECT_TRUE(HINSTRUCTION_TYPES::Matches(lastByte, 6, 0, VT_NUMBER));
    EXPECT_FALSE(HINSTRUCTION_TYPES::Matches(lastByte, 6, 6, VT_NUMBER));
    // Sub-operation 19 of the display opcode lies beyond its 19-entry table.
    const uint8_t display[] = {OP_DISPLAY, 19, OP_DISPLAY, 17};
    EXPECT_FALSE(HINSTRUCTION_TYPES::Matches(display, 4, 0, 0xFFFFFFFF));
    EXPECT_TRUE(HINSTRUCTION_TYPES::Matches(display, 4, 2, VT_NUMBER));
    const uint8_t wideGet[] = {OP_WIDE_VAR, WV_GET};
    EXPECT_TRUE(HINSTRUCTION_TYPES::Matches(wideGet, 2, 0, VT_WIDE));
    EXPECT_FALSE(HINSTRUCTION_TYPES::Matches(wideGet, 2, 0, VT_WIDE_VAR));
}

TEST(InstructionTypes, NamesComeFromTheLists)
{
    EXPECT_STREQ(HINSTRUCTION_TYPES::Name(OP_IF), "OP_IF");
    EXPECT_STREQ(HINSTRUCTION_TYPES::Name(254), "OP_COMPARE_CHAR");
    EXPECT_EQ(HINSTRUCTION_TYPES::Name(1), nullptr);
    EXPECT_STREQ(HINSTRUCTION_TYPES::SubOpName(OP_WIDE_VAR, WV_REGISTER), "WV_REGISTER");
    EXPECT_STREQ(HINSTRUCTION_TYPES::SubOpName(OP_STR_COMPARE, SC_WILD_WIDE_DEFAULT), "SC_WILD_WIDE_DEFAULT");
    EXPECT_EQ(int(ARITH_XOR), 6);
    EXPECT_EQ(int(CMP_NE), 5);
    EXPECT_STREQ(g_OperandKinds[OPK_GET_RANGE].word, "get range");
    for (int k = 0; k <= OPK_BLOCK_LOCATION; ++k)
        EXPECT_EQ(int(g_OperandKinds[k].kind), k);
}

}  // namespace
