// Korvo byte code: opcodes, sub-operations, value kinds and operand kinds.
// Shared by the compiler (scriptc) and the processor (scriptvm); the lists
// below are the single source of every name, number and type mask.
//
// Instruction shape (prefix order, operands follow their operation):
//
//   +--------+--------+-----------------------------+------------------------+
//   | opcode | [sub]  | inline items                | operand instructions   |
//   | u8     | u8     | u8/u16/u32/i8/i16/i32, data,| complete instructions  |
//   |        |        | code (u32), bcd, raw chars  | that compute a value   |
//   +--------+--------+-----------------------------+------------------------+
//
// All multi-byte values are little-endian. There are no registers in the
// encoding: a value-producing instruction leaves its value in a result
// register of the execution context, which the asking instruction reads.
// a + b is written 173 0 <a> <b>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// ---------------------------------------------------------------------------
// Value kinds and store roles (the type mask of an instruction).
enum : uint32_t {
    // The kinds are single bits, so an instruction that can serve in several roles carries their
    // sum and a test is one AND. OP_JUSTIFY, for example, has VT_BOOL | VT_WIDE = 1 + 1024 = 1025
    // and meets a request for either kind. A new kind must take an unused power of two, or it
    // would match instructions of another kind.
    VT_BOOL = 1,          // b
    VT_STRING = 2,        // s  byte string
    VT_RANGE = 4,         // r
    VT_PREFIX = 8,        // p
    VT_SUFFIX = 16,       // x
    VT_NUMBER = 32,       // n
    // Store roles have bits apart from the value kinds, so an instruction that writes a variable
    // isn't accepted where a value is asked for. OP_SET_INT has only VT_NUMBER_VAR (128) and
    // OP_GET_INT only VT_NUMBER (32); 128 & 32 is 0, so neither can stand in for the other.
    VT_BOOL_VAR = 64,     // B  store of a bool
    VT_NUMBER_VAR = 128,  // N
    VT_STRING_VAR = 256,  // S
    // A marker, not a kind of value. An opcode with this bit has no mask of its own: MaskAt reads
    // the byte after the opcode and returns the mask of that sub-operation instead. None of the
    // sub-operation lists uses the bit, so MaskAt never returns it and one lookup is enough.
    VT_SUBTABLE = 512,    // T  look the sub-operation up
    // Wide strings have bits of their own instead of sharing VT_STRING, so the width of a result
    // can be read from the mask alone. The string operand kinds in g_OperandKinds use that to tell
    // a direct match from one that needs a conversion.
    VT_WIDE = 1024,       // w  wide (UTF-16) string
    VT_WIDE_VAR = 2048,   // W
};

// ---------------------------------------------------------------------------
// Operand kinds of the processor's operand decoder.
#define KORVO_OPERAND_KINDS(X)                                                                                         \
    X(OPK_GET_BOOL, 0, "get boolean")                                                                                  \
    X(OPK_SET_BOOL, 1, "set boolean")                                                                                  \
    X(OPK_GET_NUMBER, 2, "get numeric")                                                                                \
    X(OPK_SET_NUMBER, 3, "set number")                                                                                 \
    X(OPK_GET_STRING, 4, "get string")                                                                                 \
    X(OPK_STRING_REGISTER, 5, "get string")                                                                            \
    X(OPK_SET_STRING, 6, "set string")                                                                                 \
    X(OPK_GET_WIDE, 7, "get wide string")                                                                              \
    X(OPK_WIDE_REGISTER, 8, "get wide string")                                                                         \
    X(OPK_SET_WIDE, 9, "set wide string")                                                                              \
    X(OPK_DATA_ADDRESS, 10, "data address")                                                                            \
    X(OPK_CODE_ADDRESS, 11, "code address")                                                                            \
    X(OPK_SUBOP, 12, "sub-instruction")                                                                                \
    X(OPK_RANGE_RETURN, 13, "range return")                                                                            \
    X(OPK_PREFIX, 14, "prefix return")                                                                                 \
    X(OPK_SUFFIX, 15, "suffix return")                                                                                 \
    X(OPK_GET_RANGE, 16, "get range")                                                                                  \
    X(OPK_BLOCK_LOCATION, 17, "block location")

// The expansion uses only name and value; the word is dropped here and stands again in
// g_OperandKinds. A new kind therefore needs a line in the macro and a row in that table. The
// underlying type is uint8_t, so a HOPERAND_LAYOUT can hold its kinds as single bytes.
enum OperandKind : uint8_t {
#define KORVO_X(name, value, word) name = value,
    KORVO_OPERAND_KINDS(KORVO_X)
#undef KORVO_X
};

// The type mask each operand kind accepts first (the string kinds fall back to
// the other width, converting).
struct HOPERAND_KIND_INFO {
    // Repeats the row's own position in g_OperandKinds: the row at index i has the kind numbered
    // i.
    OperandKind kind;
    // The word doesn't identify a kind. OPK_GET_STRING and OPK_STRING_REGISTER both carry "get
    // string", and the two wide kinds share "get wide string" in the same way, so code that must
    // tell them apart has to use kind.
    const char* word;
    // 0 for data address, code address, sub-instruction and block location. These are items
    // written inline in the code, not nested instructions that yield a value, so there is no mask
    // to test. Passing such a 0 to Matches gives false for every instruction.
    uint32_t accepts;
    // Non-zero only for the string kinds, where it names the same role in the other width. With
    // OPK_GET_STRING and an OP_WIDE_LITERAL in the code, the mask is VT_WIDE (1024): 1024 &
    // VT_STRING is 0, so accepts fails, and 1024 & VT_WIDE then matches the fallback. Reads fall
    // back to reads and stores to stores, never one to the other.
    uint32_t fallback;
};

// The rows stand in the numeric order of OperandKind, 0 to 17, so the table can be indexed with
// the kind: g_OperandKinds[OPK_GET_RANGE] is row 16. Keep that order when adding a kind, and add
// it at the end, since inserting one in the middle would shift every row after it.
inline constexpr HOPERAND_KIND_INFO g_OperandKinds[] = {
    {OPK_GET_BOOL, "get boolean", VT_BOOL, 0},
    {OPK_SET_BOOL, "set boolean", VT_BOOL_VAR, 0},
    {OPK_GET_NUMBER, "get numeric", VT_NUMBER, 0},
    {OPK_SET_NUMBER, "set number", VT_NUMBER_VAR, 0},
    {OPK_GET_STRING, "get string", VT_STRING, VT_WIDE},
    {OPK_STRING_REGISTER, "get string", VT_STRING, VT_WIDE},
    {OPK_SET_STRING, "set string", VT_STRING_VAR, VT_WIDE_VAR},
    {OPK_GET_WIDE, "get wide string", VT_WIDE, VT_STRING},
    {OPK_WIDE_REGISTER, "get wide string", VT_WIDE, VT_STRING},
    {OPK_SET_WIDE, "set wide string", VT_WIDE_VAR, VT_STRING_VAR},
    {OPK_DATA_ADDRESS, "data address", 0, 0},
    {OPK_CODE_ADDRESS, "code address", 0, 0},
    {OPK_SUBOP, "sub-instruction", 0, 0},
    {OPK_RANGE_RETURN, "range return", VT_RANGE, 0},
    {OPK_PREFIX, "prefix return", VT_PREFIX, 0},
    {OPK_SUFFIX, "suffix return", VT_SUFFIX, 0},
    {OPK_GET_RANGE, "get range", VT_RANGE, 0},
    {OPK_BLOCK_LOCATION, "block location", 0, 0},
};

// ---------------------------------------------------------------------------
// Opcodes: name, number, type mask. Every number not listed is illegal.
//
// OP_STR_RANGE (124) is data (a byte-string variable), then a range. The
// compiler never writes it: the language declares only wide String variables
// (read through OP_WIDE_VAR), and Data In, which names no variable, is
// refused at compile time.
//
// The counts of OP_REPLACE_CHARS and OP_SUPPRESS_CHARS (1 to 15) are packed
// BCD like every other count: 12 is 0x12.
#define KORVO_OPCODES(X)                                                                                               \
    X(OP_NOP, 0, VT_BOOL_VAR | VT_NUMBER_VAR | VT_STRING_VAR | VT_WIDE_VAR)                                            \
    X(OP_TIMER, 16, VT_SUBTABLE)                                                                                       \
    X(OP_DISPLAY, 17, VT_SUBTABLE)                                                                                     \
    X(OP_DISPLAY_OUTPUT, 18, VT_SUBTABLE)                                                                              \
    X(OP_SIGNAL, 19, VT_SUBTABLE)                                                                                      \
    X(OP_INPUT, 20, VT_SUBTABLE)                                                                                       \
    X(OP_COMM, 21, VT_SUBTABLE)                                                                                        \
    X(OP_SPECIAL, 22, VT_SUBTABLE)                                                                                     \
    X(OP_POWER, 23, VT_SUBTABLE)                                                                                       \
    X(OP_OS_CONFIG, 48, VT_SUBTABLE)                                                                                   \
    X(OP_OS_STATUS, 49, VT_SUBTABLE)                                                                                   \
    X(OP_ZERO, 64, VT_NUMBER)                                                                                          \
    X(OP_EMPTY_STRING, 65, VT_STRING)                                                                                  \
    X(OP_NO_PREFIX, 66, VT_PREFIX)                                                                                     \
    X(OP_NO_SUFFIX, 67, VT_SUFFIX)                                                                                     \
    X(OP_EMPTY_WIDE, 68, VT_WIDE)                                                                                      \
    X(OP_IF, 80, 0)                                                                                                    \
    X(OP_WHILE, 81, 0)                                                                                                 \
    X(OP_DO_WHILE, 82, 0)                                                                                              \
    X(OP_EXECUTE, 83, 0)                                                                                               \
    X(OP_EXIT, 84, 0)                                                                                                  \
    X(OP_FOREVER, 85, 0)                                                                                               \
    X(OP_TEST_ROUTINE, 86, 0)                                                                                          \
    X(OP_HOST_WAIT, 87, VT_SUBTABLE)                                                                                   \
    X(OP_GOTO, 88, 0)                                                                                                  \
    X(OP_STR_TO_BOOL, 96, VT_BOOL)                                                                                     \
    X(OP_STR_TO_INT, 97, VT_NUMBER)                                                                                    \
    X(OP_INT_TO_BOOL, 98, VT_BOOL)                                                                                     \
    X(OP_INT_TO_STR, 99, VT_STRING)                                                                                    \
    X(OP_BOOL_TO_INT, 100, VT_NUMBER)                                                                                  \
    X(OP_BOOL_TO_STR, 101, VT_STRING)                                                                                  \
    X(OP_STR_LENGTH, 102, VT_NUMBER)                                                                                   \
    X(OP_JUSTIFY, 103, VT_BOOL | VT_WIDE)                                                                              \
    X(OP_SET_STR_LENGTH, 104, 0)                                                                                       \
    X(OP_SET_STR_ARRAY_LENGTH, 105, 0)                                                                                 \
    X(OP_CHAR_TO_INT, 106, VT_NUMBER)                                                                                  \
    X(OP_INT_TO_CHAR, 107, VT_STRING)                                                                                  \
    X(OP_WIDE, 110, VT_SUBTABLE)                                                                                       \
    X(OP_FIND, 111, VT_NUMBER)                                                                                         \
    X(OP_SET_BOOL, 112, VT_BOOL_VAR)                                                                                   \
    X(OP_SET_BOOL_ARRAY, 113, VT_BOOL_VAR)                                                                             \
    X(OP_SET_INT, 114, VT_NUMBER_VAR)                                                                                  \
    X(OP_SET_INT_ARRAY, 115, VT_NUMBER_VAR)                                                                            \
    X(OP_SET_STR, 116, VT_STRING_VAR)                                                                                  \
    X(OP_SET_STR_ARRAY, 117, VT_STRING_VAR)                                                                            \
    X(OP_GET_BOOL, 118, VT_BOOL)                                                                                       \
    X(OP_GET_BOOL_ARRAY, 119, VT_BOOL)                                                                                 \
    X(OP_GET_INT, 120, VT_NUMBER)                                                                                      \
    X(OP_GET_INT_ARRAY, 121, VT_NUMBER)                                                                                \
    X(OP_GET_STR, 122, VT_STRING)                                                                                      \
    X(OP_GET_STR_ARRAY, 123, VT_STRING)                                                                                \
    X(OP_STR_RANGE, 124, VT_BOOL | VT_STRING)                                                                          \
    X(OP_EDIT_RANGE, 125, VT_BOOL | VT_WIDE)                                                                           \
    X(OP_HOST_RANGE, 126, VT_BOOL | VT_WIDE)                                                                           \
    X(OP_SET_STR_ARRAY_RANGE, 127, VT_STRING_VAR)                                                                      \
    X(OP_STR_ARRAY_RANGE, 128, VT_BOOL | VT_STRING)                                                                    \
    X(OP_SET_STR_RANGE, 129, VT_STRING_VAR)                                                                            \
    X(OP_SET_CURSOR, 130, VT_BOOL | VT_NUMBER | VT_NUMBER_VAR)                                                         \
    X(OP_GET_CURSOR, 131, VT_NUMBER)                                                                                   \
    X(OP_SET_EDIT_BUFFER, 132, VT_WIDE_VAR)                                                                            \
    X(OP_GET_EDIT_BUFFER, 133, VT_WIDE)                                                                                \
    X(OP_RANGE, 134, VT_BOOL | VT_RANGE)                                                                               \
    X(OP_SET_HOST, 135, VT_WIDE_VAR)                                                                                   \
    X(OP_GET_HOST, 136, VT_WIDE)                                                                                       \
    X(OP_BOOL_REGISTER, 137, VT_BOOL)                                                                                  \
    X(OP_INT_REGISTER, 138, VT_NUMBER)                                                                                 \
    X(OP_STR_REGISTER, 139, VT_STRING)                                                                                 \
    X(OP_DEFAULT_AFFIX, 140, VT_SUBTABLE)                                                                              \
    X(OP_AFFIX, 141, VT_SUBTABLE)                                                                                      \
    X(OP_SET_SOURCE_ID, 142, VT_WIDE_VAR)                                                                              \
    X(OP_GET_SOURCE_ID, 143, VT_WIDE)                                                                                  \
    X(OP_SOURCE_ID_RANGE, 144, VT_BOOL | VT_WIDE)                                                                      \
    X(OP_WIDE_VAR, 145, VT_SUBTABLE)                                                                                   \
    X(OP_STR_LITERAL, 160, VT_STRING)                                                                                  \
    X(OP_STR_LITERAL_LONG, 161, VT_STRING)                                                                             \
    X(OP_CONCAT, 162, VT_SUBTABLE)                                                                                     \
    X(OP_CASE, 163, VT_SUBTABLE)                                                                                       \
    X(OP_WIDE_LITERAL, 164, VT_WIDE)                                                                                   \
    X(OP_WIDE_LITERAL_LONG, 165, VT_WIDE)                                                                              \
    X(OP_INT8, 170, VT_NUMBER)                                                                                         \
    X(OP_INT16, 171, VT_NUMBER)                                                                                        \
    X(OP_INT32, 172, VT_NUMBER)                                                                                        \
    X(OP_ARITH, 173, VT_NUMBER)                                                                                        \
    X(OP_UNARY, 174, VT_NUMBER)                                                                                        \
    X(OP_COMPARE, 208, VT_BOOL)                                                                                        \
    X(OP_LOGIC, 209, VT_BOOL)                                                                                          \
    X(OP_NOT, 210, VT_BOOL)                                                                                            \
    X(OP_BOOL_CONST, 211, VT_BOOL)                                                                                     \
    X(OP_STR_COMPARE, 212, VT_SUBTABLE)                                                                                \
    X(OP_COMPARE_DEFAULT, 213, VT_SUBTABLE)                                                                            \
    X(OP_REPLACE_CHARS, 228, 0)                                                                                        \
    X(OP_NO_REPLACE, 229, 0)                                                                                           \
    X(OP_CURSOR_AHEAD_TO_NON, 230, VT_BOOL | VT_NUMBER)                                                                \
    X(OP_CURSOR_BACK_TO_NON, 231, VT_BOOL | VT_NUMBER)                                                                 \
    X(OP_SEND_ALL_BUT_LAST, 233, VT_BOOL | VT_STRING)                                                                  \
    X(OP_CURSOR_TO_END, 234, VT_NUMBER)                                                                                \
    X(OP_TOGGLE_AUX, 235, 0)                                                                                           \
    X(OP_IS_NUMERIC, 236, VT_BOOL)                                                                                     \
    X(OP_IS_NON_NUMERIC, 237, VT_BOOL)                                                                                 \
    X(OP_FORMAT_DELAY, 239, 0)                                                                                         \
    X(OP_SEND_TO_END, 241, VT_BOOL | VT_STRING)                                                                        \
    X(OP_SEND_N, 242, VT_BOOL | VT_STRING)                                                                             \
    X(OP_SEND_TO_CHAR, 243, VT_BOOL | VT_STRING)                                                                       \
    X(OP_SEND_CHAR_TIMES, 244, 0)                                                                                      \
    X(OP_CURSOR_AHEAD, 245, VT_BOOL | VT_NUMBER)                                                                       \
    X(OP_CURSOR_BACK, 246, VT_BOOL | VT_NUMBER)                                                                        \
    X(OP_CURSOR_TO_START, 247, VT_NUMBER)                                                                              \
    X(OP_CURSOR_AHEAD_TO, 248, VT_BOOL | VT_NUMBER)                                                                    \
    X(OP_CURSOR_BACK_TO, 249, VT_BOOL | VT_NUMBER)                                                                     \
    X(OP_SUPPRESS_CHARS, 251, 0)                                                                                       \
    X(OP_NO_SUPPRESS, 252, 0)                                                                                          \
    X(OP_COMPARE_CHAR, 254, VT_BOOL)

// The numbers are the bytes of the encoding, so renumbering a row changes the meaning of code that
// is already compiled. Two rows must not share a number: the enum would accept the duplicate, and
// Build would keep just the later row. A number above 255 doesn't compile, because the underlying
// type is uint8_t. The enum is unscoped so that an opcode converts to a table index without a
// cast.
enum Opcode : uint8_t {
// The mask is left out here; Build expands the same list a second time to record it together with
// the name.
#define KORVO_X(name, value, mask) name = value,
    KORVO_OPCODES(KORVO_X)
#undef KORVO_X
};

// ---------------------------------------------------------------------------
// Sub-operations of the opcodes whose mask is VT_SUBTABLE: name, number, mask.
// One sub-operation a row: the formatter would fold these rows into a staircase.
// clang-format off
#define KORVO_SUB_TIMER(X)                                                                                             \
    X(TIMER_RESET, 0, 0)                                                                                               \
    X(TIMER_GET, 1, VT_NUMBER)                                                                                         \
    X(TIMER_WAIT, 2, 0)
// Mask 0 marks a sub-operation that leaves no value, so it can stand as a statement but never as
// an operand. The bytes 17 4 (DSP_ERASE) give MaskAt the result 0, while 17 9 (DSP_HEIGHT) give
// VT_NUMBER, which satisfies OPK_GET_NUMBER. Changing a mask here changes where the sub-operation
// is accepted.
#define KORVO_SUB_DISPLAY(X)                                                                                           \
    X(DSP_BACKLIGHT_ON, 0, 0)                                                                                          \
    X(DSP_BACKLIGHT_OFF, 1, 0)                                                                                         \
    X(DSP_ON, 2, 0)                                                                                                    \
    X(DSP_OFF, 3, 0)                                                                                                   \
    X(DSP_ERASE, 4, 0)                                                                                                 \
    X(DSP_SET_FONT, 5, 0)                                                                                              \
    X(DSP_RESTORE, 6, VT_BOOL)                                                                                         \
    X(DSP_PRESERVE, 7, 0)                                                                                              \
    X(DSP_MOVE_CURSOR, 8, VT_BOOL)                                                                                     \
    X(DSP_HEIGHT, 9, VT_NUMBER)                                                                                        \
    X(DSP_WIDTH, 10, VT_NUMBER)                                                                                        \
    X(DSP_CHAR_HEIGHT, 11, VT_NUMBER)                                                                                  \
    X(DSP_CHAR_WIDTH, 12, VT_NUMBER)                                                                                   \
    X(DSP_SCROLL, 13, VT_BOOL)                                                                                         \
    X(DSP_TEMP_BACKLIGHT, 14, 0)                                                                                       \
    X(DSP_TEMP_DISPLAY, 15, 0)                                                                                         \
    X(DSP_ERASE_LINE, 16, 0)                                                                                           \
    X(DSP_GET_FONT, 17, VT_NUMBER)                                                                                     \
    X(DSP_CURSOR, 18, VT_NUMBER)
// Both rows yield a bool, so either can be used directly as the condition operand of OP_IF or
// OP_WHILE, which ask for OPK_GET_BOOL.
#define KORVO_SUB_DISPLAY_OUTPUT(X)                                                                                    \
    X(OUT_LOAD_IMAGE, 0, VT_BOOL)                                                                                      \
    X(OUT_STRING, 1, VT_BOOL)
// With every mask 0, no sub-operation of OP_SIGNAL can be an operand. The mask alone also can't
// tell a listed byte from an unlisted one here: 19 4 and 19 5 both give 0. SubOpName separates
// them, with "SIG_TERMINATE" for the first and nullptr for the second.
#define KORVO_SUB_SIGNAL(X)                                                                                            \
    X(SIG_BEEP, 0, 0)                                                                                                  \
    X(SIG_INDICATOR, 1, 0)                                                                                             \
    X(SIG_WARNING, 2, 0)                                                                                               \
    X(SIG_ERROR, 3, 0)                                                                                                 \
    X(SIG_TERMINATE, 4, 0)
// Some rows have two value kinds. IN_NUMBER has VT_BOOL | VT_NUMBER = 33, so the same bytes 20 2
// are accepted both as a condition and as a number; which one is meant depends on the operand kind
// of the asking instruction.
#define KORVO_SUB_INPUT(X)                                                                                             \
    X(IN_GET_KEY, 0, VT_NUMBER | VT_WIDE)                                                                              \
    X(IN_TRIGGER_HIT, 1, VT_BOOL)                                                                                      \
    X(IN_NUMBER, 2, VT_BOOL | VT_NUMBER)                                                                               \
    X(IN_STRING, 3, VT_NUMBER)                                                                                         \
    X(IN_KEY_HIT, 4, VT_NUMBER)                                                                                        \
    X(IN_KEY_CONFIG, 5, 0)                                                                                             \
    X(IN_STRING_EX, 6, VT_NUMBER)
// COMM_SEND and COMM_SEND_EX have the same mask, so the type test can't distinguish them; only the
// sub-operation byte, 0 or 3, does.
#define KORVO_SUB_COMM(X)                                                                                              \
    X(COMM_SEND, 0, VT_BOOL)                                                                                           \
    X(COMM_RADIO_STRENGTH, 1, VT_NUMBER)                                                                               \
    X(COMM_TX_SUCCESS, 2, VT_NUMBER)                                                                                   \
    X(COMM_SEND_EX, 3, VT_BOOL)
// A list with a single row still makes a table, and the opcode still needs its sub-operation byte:
// 22 0, not 22 alone. For a lone 22 at the end of the code MaskAt returns 0, as the byte it needs
// lies outside.
#define KORVO_SUB_SPECIAL(X) X(SPC_DISPLAY_MENU, 0, VT_NUMBER | VT_WIDE)
#define KORVO_SUB_POWER(X) X(PWR_BATTERY, 0, VT_NUMBER)
// OS_SET_EDIT_FLAGS combines value kinds with a store role: VT_BOOL | VT_NUMBER | VT_NUMBER_VAR =
// 1 + 32 + 128 = 161, the same mask as OP_SET_CURSOR. It therefore passes as a condition, as a
// number and as the target of a number store. OS_GET_EDIT_FLAGS is only a number.
#define KORVO_SUB_OS_CONFIG(X)                                                                                         \
    X(OS_MENU_COMMAND, 0, VT_BOOL | VT_WIDE)                                                                           \
    X(OS_LANGUAGE, 1, VT_WIDE)                                                                                         \
    X(OS_VERSION, 2, VT_WIDE)                                                                                          \
    X(OS_SCANNER_ID, 3, VT_WIDE)                                                                                       \
    X(OS_WORKGROUP, 4, VT_NUMBER)                                                                                      \
    X(OS_TERMINAL_ID, 5, VT_NUMBER)                                                                                    \
    X(OS_GET_EDIT_FLAGS, 6, VT_NUMBER)                                                                                 \
    X(OS_SET_EDIT_FLAGS, 7, VT_BOOL | VT_NUMBER | VT_NUMBER_VAR)
#define KORVO_SUB_OS_STATUS(X) X(OS_LAST_OPERATION, 0, VT_NUMBER)
// The three rows yield a wide string. They can feed a narrow string operand too, but only through
// the fallback mask of OPK_GET_STRING, which means a conversion.
#define KORVO_SUB_HOST_WAIT(X)                                                                                         \
    X(HOST_WAIT_COMMAND, 0, VT_WIDE)                                                                                   \
    X(HOST_WAIT_MULTIPLE, 1, VT_WIDE)                                                                                  \
    X(HOST_CHECK_COMMAND, 2, VT_WIDE)
// These rows follow the narrow conversions at opcodes 96 to 107, with VT_WIDE where those have
// VT_STRING: OP_INT_TO_STR is a VT_STRING, W_FROM_INT a VT_WIDE. The two length setters keep mask
// 0, as OP_SET_STR_LENGTH and OP_SET_STR_ARRAY_LENGTH do. The rows that cross between widths, such
// as W_TO_STR and W_FROM_STR, have the mask of the width they produce.
#define KORVO_SUB_WIDE(X)                                                                                              \
    X(W_TO_BOOL, 0, VT_BOOL)                                                                                           \
    X(W_TO_INT, 1, VT_NUMBER)                                                                                          \
    X(W_TO_STR, 2, VT_STRING)                                                                                          \
    X(W_FROM_INT, 3, VT_WIDE)                                                                                          \
    X(W_FROM_BOOL, 4, VT_WIDE)                                                                                         \
    X(W_FROM_STR, 5, VT_WIDE)                                                                                          \
    X(W_LENGTH, 6, VT_NUMBER)                                                                                          \
    X(W_SET_LENGTH, 7, 0)                                                                                              \
    X(W_SET_ARRAY_LENGTH, 8, 0)                                                                                        \
    X(W_CHAR_TO_INT, 9, VT_NUMBER)                                                                                     \
    X(W_INT_TO_CHAR, 10, VT_WIDE)                                                                                      \
    X(W_CHAR_TO_NARROW, 11, VT_STRING)                                                                                 \
    X(W_CHAR_FROM_NARROW, 12, VT_WIDE)
// The rows mirror the narrow variable opcodes 116, 117, 122, 123, 124, 127, 128, 129 and 139 in
// that order, with the wide kind in place of the narrow one. WV_SET_ARRAY_RANGE (5), for instance,
// corresponds to OP_SET_STR_ARRAY_RANGE (127): VT_WIDE_VAR against VT_STRING_VAR. A change to the
// mask of one side usually has to be weighed for the other.
#define KORVO_SUB_WIDE_VAR(X)                                                                                          \
    X(WV_SET, 0, VT_WIDE_VAR)                                                                                          \
    X(WV_SET_ARRAY, 1, VT_WIDE_VAR)                                                                                    \
    X(WV_GET, 2, VT_WIDE)                                                                                              \
    X(WV_GET_ARRAY, 3, VT_WIDE)                                                                                        \
    X(WV_RANGE, 4, VT_BOOL | VT_WIDE)                                                                                  \
    X(WV_SET_ARRAY_RANGE, 5, VT_WIDE_VAR)                                                                              \
    X(WV_ARRAY_RANGE, 6, VT_BOOL | VT_WIDE)                                                                            \
    X(WV_SET_RANGE, 7, VT_WIDE_VAR)                                                                                    \
    X(WV_REGISTER, 8, VT_WIDE)
// All masks are 0: these instructions stand alone and yield no prefix or suffix, so they can't
// fill an OPK_PREFIX or OPK_SUFFIX operand. The rows of OP_AFFIX do that.
#define KORVO_SUB_DEFAULT_AFFIX(X)                                                                                     \
    X(DEF_PREFIX_ALWAYS, 0, 0)                                                                                         \
    X(DEF_PREFIX_IF_DATA, 1, 0)                                                                                        \
    X(DEF_PREFIX_IF_NO_DATA, 2, 0)                                                                                     \
    X(DEF_SUFFIX_ALWAYS, 3, 0)                                                                                         \
    X(DEF_SUFFIX_IF_DATA, 4, 0)                                                                                        \
    X(DEF_SUFFIX_IF_NO_DATA, 5, 0)
// The two default rows come first, so each other row is the matching OP_DEFAULT_AFFIX number plus
// 2: DEF_SUFFIX_IF_DATA is 4 and AFX_SUFFIX_IF_DATA is 6. The numbers aren't interchangeable
// between the two opcodes. VT_PREFIX (8) and VT_SUFFIX (16) are separate bits, so a suffix row is
// refused where a prefix is asked for.
#define KORVO_SUB_AFFIX(X)                                                                                             \
    X(AFX_DEFAULT_PREFIX, 0, VT_PREFIX)                                                                                \
    X(AFX_DEFAULT_SUFFIX, 1, VT_SUFFIX)                                                                                \
    X(AFX_PREFIX_ALWAYS, 2, VT_PREFIX)                                                                                 \
    X(AFX_PREFIX_IF_DATA, 3, VT_PREFIX)                                                                                \
    X(AFX_PREFIX_IF_NO_DATA, 4, VT_PREFIX)                                                                             \
    X(AFX_SUFFIX_ALWAYS, 5, VT_SUFFIX)                                                                                 \
    X(AFX_SUFFIX_IF_DATA, 6, VT_SUFFIX)                                                                                \
    X(AFX_SUFFIX_IF_NO_DATA, 7, VT_SUFFIX)
// The sub-operation byte selects the width of the result, which is why the opcode needs a table:
// 162 0 is a VT_STRING and 162 1 a VT_WIDE.
#define KORVO_SUB_CONCAT(X)                                                                                            \
    X(CAT_STR, 0, VT_STRING)                                                                                           \
    X(CAT_WIDE, 1, VT_WIDE)
// The wide form of a row is its narrow number plus 2: CASE_LOWER_STR is 1 and CASE_LOWER_WIDE is
// 3.
#define KORVO_SUB_CASE(X)                                                                                              \
    X(CASE_UPPER_STR, 0, VT_STRING)                                                                                    \
    X(CASE_LOWER_STR, 1, VT_STRING)                                                                                    \
    X(CASE_UPPER_WIDE, 2, VT_WIDE)                                                                                     \
    X(CASE_LOWER_WIDE, 3, VT_WIDE)
// The number is built from three choices: 6 for wide, 3 for wildcard, and 0, 1 or 2 for sensitive,
// insensitive or default. SC_WILD_WIDE_INSENSITIVE is 6 + 3 + 1 = 10. All rows yield a bool, yet
// the table still matters: a byte of 12 or more gets mask 0, whereas OP_COMPARE, which has no
// table, gives VT_BOOL whatever its sub-operation byte is.
#define KORVO_SUB_STR_COMPARE(X)                                                                                       \
    X(SC_STR_SENSITIVE, 0, VT_BOOL)                                                                                    \
    X(SC_STR_INSENSITIVE, 1, VT_BOOL)                                                                                  \
    X(SC_STR_DEFAULT, 2, VT_BOOL)                                                                                      \
    X(SC_WILD_STR_SENSITIVE, 3, VT_BOOL)                                                                               \
    X(SC_WILD_STR_INSENSITIVE, 4, VT_BOOL)                                                                             \
    X(SC_WILD_STR_DEFAULT, 5, VT_BOOL)                                                                                 \
    X(SC_WIDE_SENSITIVE, 6, VT_BOOL)                                                                                   \
    X(SC_WIDE_INSENSITIVE, 7, VT_BOOL)                                                                                 \
    X(SC_WIDE_DEFAULT, 8, VT_BOOL)                                                                                     \
    X(SC_WILD_WIDE_SENSITIVE, 9, VT_BOOL)                                                                              \
    X(SC_WILD_WIDE_INSENSITIVE, 10, VT_BOOL)                                                                           \
    X(SC_WILD_WIDE_DEFAULT, 11, VT_BOOL)
// Sensitive is 0 and insensitive 1, the same order as inside each group of three in the
// OP_STR_COMPARE list. Mask 0 keeps both rows out of operand positions.
#define KORVO_SUB_COMPARE_DEFAULT(X)                                                                                   \
    X(CDEF_SENSITIVE, 0, 0)                                                                                            \
    X(CDEF_INSENSITIVE, 1, 0)
// clang-format on

// The opcodes with a sub-instruction table, in the order of their tables.
#define KORVO_SUBTABLES(X)                                                                                             \
    X(OP_TIMER, KORVO_SUB_TIMER)                                                                                       \
    X(OP_DISPLAY, KORVO_SUB_DISPLAY)                                                                                   \
    X(OP_DISPLAY_OUTPUT, KORVO_SUB_DISPLAY_OUTPUT)                                                                     \
    X(OP_SIGNAL, KORVO_SUB_SIGNAL)                                                                                     \
    X(OP_INPUT, KORVO_SUB_INPUT)                                                                                       \
    X(OP_COMM, KORVO_SUB_COMM)                                                                                         \
    X(OP_SPECIAL, KORVO_SUB_SPECIAL)                                                                                   \
    X(OP_POWER, KORVO_SUB_POWER)                                                                                       \
    X(OP_OS_CONFIG, KORVO_SUB_OS_CONFIG)                                                                               \
    X(OP_OS_STATUS, KORVO_SUB_OS_STATUS)                                                                               \
    X(OP_HOST_WAIT, KORVO_SUB_HOST_WAIT)                                                                               \
    X(OP_WIDE, KORVO_SUB_WIDE)                                                                                         \
    X(OP_WIDE_VAR, KORVO_SUB_WIDE_VAR)                                                                                 \
    X(OP_DEFAULT_AFFIX, KORVO_SUB_DEFAULT_AFFIX)                                                                       \
    X(OP_AFFIX, KORVO_SUB_AFFIX)                                                                                       \
    X(OP_CONCAT, KORVO_SUB_CONCAT)                                                                                     \
    X(OP_CASE, KORVO_SUB_CASE)                                                                                         \
    X(OP_STR_COMPARE, KORVO_SUB_STR_COMPARE)                                                                           \
    X(OP_COMPARE_DEFAULT, KORVO_SUB_COMPARE_DEFAULT)

// Each sub-operation family is an enum of its own (the numbers overlap).
#define KORVO_X_SUB_ENUMERATOR(name, value, mask) name = value,
// The enum name is pasted from the opcode name, so OP_TIMER gives OP_TIMER_SUB. The enums are
// unscoped: their numbers may overlap, but the enumerator names share one scope with each other
// and with the opcodes, so every name in the lists must be unique. That is what the prefixes such
// as DSP_ and WV_ provide. A number that doesn't fit in a byte fails to compile.
#define KORVO_X_SUB_ENUM(op, list) enum op##_SUB : uint8_t{list(KORVO_X_SUB_ENUMERATOR)};
// Both helper macros must still be defined at this line, because the lists are expanded here and
// not where the helpers are written. The first entry becomes enum OP_TIMER_SUB :
// uint8_t{TIMER_RESET = 0, TIMER_GET = 1, TIMER_WAIT = 2,}; and the trailing comma is legal in an
// enum.
KORVO_SUBTABLES(KORVO_X_SUB_ENUM)
#undef KORVO_X_SUB_ENUM
#undef KORVO_X_SUB_ENUMERATOR

// Sub-operations of opcodes that have no sub-table (their masks are the
// opcode's own).
enum ArithSubOp : uint8_t {
    // The number is the byte after opcode 173, read through the OPK_SUBOP entry that opens the
    // layout of OP_ARITH. 173 2 therefore starts an ARITH_MUL, followed by its two number
    // operands. Every row yields a number, so the opcode's mask covers them all and no sub-table
    // is needed.
    ARITH_ADD = 0,
    ARITH_SUB = 1,
    ARITH_MUL = 2,
    ARITH_DIV = 3,
    ARITH_AND = 4,
    ARITH_OR = 5,
    ARITH_XOR = 6,
};
// Follows opcode 174 in the same way, but with one operand: 174 1 and then the instruction whose
// number is negated.
enum UnarySubOp : uint8_t { UN_PLUS = 0, UN_NEGATE = 1, UN_COMPLEMENT = 2 };
// Relation bytes of OP_COMPARE, shared by the string comparisons of OP_STR_COMPARE.
enum CompareSubOp : uint8_t {
    // The order isn't the usual one of less, equal, greater, so a relation must be written by
    // name. Opposite relations add up to 5: CMP_EQ (0) with CMP_NE (5), CMP_LE (1) with CMP_GT
    // (4), CMP_GE (2) with CMP_LT (3). Renumbering a row would break that as well as existing
    // code.
    CMP_EQ = 0,
    CMP_LE = 1,
    CMP_GE = 2,
    CMP_LT = 3,
    CMP_GT = 4,
    CMP_NE = 5,
};
// Both operands are OPK_GET_BOOL and the result is a bool, so logic instructions can nest inside
// one another: 209 0 and then two complete bool instructions.
enum LogicSubOp : uint8_t { LOGIC_AND = 0, LOGIC_OR = 1 };
// The one sub-operation still takes its byte, because the layout of OP_NOT lists OPK_SUBOP before
// the operand: 210 0 and then the bool to invert.
enum NotSubOp : uint8_t { NOT_BOOL = 0 };
// True is 0 and false is 1, the reverse of a C++ bool. Writing a bool straight into the byte would
// invert the constant: true converts to 1, and 211 1 is CONST_FALSE.
enum BoolConstSubOp : uint8_t { CONST_TRUE = 0, CONST_FALSE = 1 };

// ---------------------------------------------------------------------------
// Operand layouts: what follows the opcode of an instruction of a fixed
// shape, in order. OPK_SUBOP is the sub-operation byte; OPK_BLOCK_LOCATION is
// a u16 absolute code offset, patched by the compiler once the part of the
// block it marks is compiled (If: the false part, then the end; While and
// Forever: the end; Do ... While: the condition, then the end). Blocks run
// their enclosed instructions after what the layout lists.
#define KORVO_LAYOUTS(X)                                                                                               \
    X(OP_IF, OPK_BLOCK_LOCATION, OPK_BLOCK_LOCATION, OPK_GET_BOOL)                                                     \
    X(OP_WHILE, OPK_BLOCK_LOCATION, OPK_GET_BOOL)                                                                      \
    X(OP_DO_WHILE, OPK_BLOCK_LOCATION, OPK_BLOCK_LOCATION)                                                             \
    X(OP_FOREVER, OPK_BLOCK_LOCATION)                                                                                  \
    X(OP_TEST_ROUTINE, OPK_GET_NUMBER, OPK_GET_NUMBER)                                                                 \
    X(OP_GOTO, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_GET_NUMBER, OPK_CODE_ADDRESS)                       \
    X(OP_ARITH, OPK_SUBOP, OPK_GET_NUMBER, OPK_GET_NUMBER)                                                             \
    X(OP_UNARY, OPK_SUBOP, OPK_GET_NUMBER)                                                                             \
    X(OP_COMPARE, OPK_SUBOP, OPK_GET_NUMBER, OPK_GET_NUMBER)                                                           \
    X(OP_LOGIC, OPK_SUBOP, OPK_GET_BOOL, OPK_GET_BOOL)                                                                 \
    X(OP_NOT, OPK_SUBOP, OPK_GET_BOOL)                                                                                 \
    X(OP_BOOL_CONST, OPK_SUBOP)

// Register numbers run 0 to 15 in each bank.
inline constexpr unsigned KORVO_REGISTER_COUNT = 16;

// ---------------------------------------------------------------------------
// Table records generated from the lists above.
struct HOPCODE_INFO {
    const char* name;  // nullptr: illegal opcode
    // A mask of 0 doesn't mean that the opcode is illegal. OP_IF and OP_EXIT have mask 0 because
    // they yield nothing, yet both are listed. Legality is decided by name, and mask says only
    // what the instruction can be used as.
    uint32_t mask;
};

// Holds no number, because the position of the row in its table is the number. That works only
// while each list runs 0, 1, 2, ... without gaps, which the static_assert after SubTablesAreDense
// enforces.
struct HSUBOP_INFO {
    const char* name;
    uint32_t mask;
};

// An instruction's operand kinds; count 0 where no layout is listed.
struct HOPERAND_LAYOUT {
    // Set by the longest layout listed, OP_GOTO with four numbers and a code address. A longer
    // layout needs a larger value here; without it, Layout would write past kinds, and since
    // g_Tables is built at compile time, that stops the compilation instead of damaging memory.
    static constexpr unsigned kMaximum = 5;
    // The unused entries are 0, which is also the number of OPK_GET_BOOL, so they look like real
    // operands. Only the first count entries mean anything.
    OperandKind kinds[kMaximum]{};
    uint8_t count = 0;
};

namespace korvo_tables {

// The number is dropped and the name becomes text, so the rows are placed purely by their order in
// the list.
#define KORVO_X_SUB_ROW(name, value, mask) HSUBOP_INFO{#name, mask},
// Produces one named array for each family, such as OP_TIMER_TABLE. The arrays must be
// namespace-scope objects and not locals of Build, because g_Tables keeps pointers to them and a
// constexpr object may point only to static storage. They are inline so that each file that
// includes the header refers to the same array.
#define KORVO_X_SUB_ARRAY(op, list) inline constexpr HSUBOP_INFO op##_TABLE[] = {list(KORVO_X_SUB_ROW)};
KORVO_SUBTABLES(KORVO_X_SUB_ARRAY)
#undef KORVO_X_SUB_ARRAY
#undef KORVO_X_SUB_ROW

struct SubTableRef {
    // Stays nullptr for an opcode without a sub-table, which is what HasSubTable tests.
    const HSUBOP_INFO* entries = nullptr;
    // The default 0 makes the range check in SubOpMask and SubOpName fail for every byte, so the
    // null entries pointer is never followed.
    uint32_t size = 0;
};

// Each array has 256 rows, one for every value of a byte. The uint8_t opcode parameters of
// HINSTRUCTION_TYPES can therefore index them without a range check, even with a byte that is no
// opcode at all.
struct Tables {
    HOPCODE_INFO opcodes[256]{};
    SubTableRef subTables[256]{};
    HOPERAND_LAYOUT layouts[256]{};
};

// Turns a braced list of kinds into the fixed-size record that fits in a table, and count ends up
// as the number of kinds given. For OP_WHILE the list is {OPK_BLOCK_LOCATION, OPK_GET_BOOL}, so
// kinds[0] and kinds[1] are filled and count is 2.
constexpr HOPERAND_LAYOUT Layout(std::initializer_list<OperandKind> kinds)
{
    HOPERAND_LAYOUT layout{};
    for (const OperandKind kind : kinds)
        layout.kinds[layout.count++] = kind;
    return layout;
}

// Fills the tables from three expansions: the opcode names and masks, the references to the
// sub-tables with their row counts, and the operand layouts. The row count comes from the array
// itself, 4 for OP_CASE, so a row added to a list is counted without further work. The passes
// write to separate arrays, so their order doesn't matter.
constexpr Tables Build()
{
    // The empty braces clear every row first. The opcodes that no list mentions keep a null name,
    // mask 0, no sub-table and an empty layout, and IsLegal depends on that null name.
    Tables t{};
// Rows are addressed by number, not by order in the list, so gaps between opcodes are allowed
// here, unlike in the sub-operation lists.
#define KORVO_X(name, value, mask) t.opcodes[value] = HOPCODE_INFO{#name, mask};
    KORVO_OPCODES(KORVO_X)
#undef KORVO_X
#define KORVO_X(op, list) t.subTables[op] = SubTableRef{op##_TABLE, uint32_t(sizeof(op##_TABLE) / sizeof(HSUBOP_INFO))};
    KORVO_SUBTABLES(KORVO_X)
#undef KORVO_X
#define KORVO_X(op, ...) t.layouts[op] = Layout({__VA_ARGS__});
    KORVO_LAYOUTS(KORVO_X)
#undef KORVO_X
    return t;
}

// Being constexpr, the tables are computed by the compiler and need no set-up at run time, so they
// can be read from static initialisers and in static_assert. Being inline, they are one object for
// the whole program.
inline constexpr Tables g_Tables = Build();

// Every sub-operation list is dense: entry i has number i.
constexpr bool SubTablesAreDense()
{
    // Once false it stays false, so a single bad row in any family fails the whole check.
    bool dense = true;
    // The number expected next. It starts again at 0 for each family, since each table is indexed
    // from its own first row.
    int index = 0;
// Compares a row's number with its position and then moves on. In a list numbered 0, 1, 3 the
// third row compares 3 with 2 and clears dense. After that the && skips the increment, which does
// no harm because the result can no longer change.
#define KORVO_X_CHECK(name, value, mask) dense = dense && (value == index++);
#define KORVO_X(op, list)                                                                                              \
    index = 0;                                                                                                         \
    list(KORVO_X_CHECK)
    // Walks the same KORVO_SUBTABLES list that fills the tables in Build, so a family added there
    // is checked as well.
    KORVO_SUBTABLES(KORVO_X)
#undef KORVO_X
#undef KORVO_X_CHECK
    return dense;
}
// SubOpMask and SubOpName use the sub-operation byte as an index. With a gap or a swapped pair
// they would return the mask and name of another row, so a misnumbered list must not compile.
static_assert(SubTablesAreDense(), "sub-operation lists must be numbered 0, 1, 2, ...");

}  // namespace korvo_tables

// ---------------------------------------------------------------------------
// The instruction type tables: the mask of every opcode and, for opcodes whose
// mask is VT_SUBTABLE, of every sub-operation.
class HINSTRUCTION_TYPES {
public:
    // Tests the name and not the mask, as several legal opcodes have mask 0. Opcode 108, which no
    // row lists, has a null name and is illegal; OP_EXIT (84) is legal with mask 0.
    static constexpr bool IsLegal(uint8_t opcode) { return korvo_tables::g_Tables.opcodes[opcode].name != nullptr; }
    // Returns nullptr for an illegal opcode, so check the result before printing it.
    static constexpr const char* Name(uint8_t opcode) { return korvo_tables::g_Tables.opcodes[opcode].name; }
    // For an opcode with a sub-table this is just VT_SUBTABLE (512), which says nothing about the
    // result. MaskAt resolves it to the mask of the sub-operation. An illegal opcode gives 0.
    static constexpr uint32_t OpcodeMask(uint8_t opcode) { return korvo_tables::g_Tables.opcodes[opcode].mask; }
    // Agrees with the VT_SUBTABLE bit as long as every opcode with that bit also has a line in
    // KORVO_SUBTABLES. An opcode with the bit but no line there would get mask 0 for each of its
    // sub-operations and could never be used as an operand.
    static constexpr bool HasSubTable(uint8_t opcode)
    {
        return korvo_tables::g_Tables.subTables[opcode].entries != nullptr;
    }
    // Valid sub-operation bytes are those below this size. It is 0 for opcodes without a table,
    // including those such as OP_ARITH that do have a sub-operation byte.
    static constexpr uint32_t SubTableSize(uint8_t opcode) { return korvo_tables::g_Tables.subTables[opcode].size; }
    // Mask of a sub-operation; 0 at or beyond the table's size or without a table.
    static constexpr uint32_t SubOpMask(uint8_t opcode, uint8_t subOp)
    {
        const auto& table = korvo_tables::g_Tables.subTables[opcode];
        // The comparison comes before the index, so a byte from the code can't reach beyond the
        // table. For OP_CASE, with 4 rows, byte 3 gives VT_WIDE and byte 4 gives 0. A result of 0
        // may also belong to a listed row without a value, such as TIMER_RESET.
        return subOp < table.size ? table.entries[subOp].mask : 0;
    }
    // Use this to learn whether a sub-operation exists, since nullptr comes back only when there
    // is no row for it. It knows only the families in KORVO_SUBTABLES: for OP_ARITH with ARITH_ADD
    // the result is nullptr too.
    static constexpr const char* SubOpName(uint8_t opcode, uint8_t subOp)
    {
        const auto& table = korvo_tables::g_Tables.subTables[opcode];
        return subOp < table.size ? table.entries[subOp].name : nullptr;
    }
    // The operand layout of an instruction of a fixed shape; empty for the others.
    static constexpr std::span<const OperandKind> Layout(uint8_t opcode)
    {
        // Must stay a reference. The span returned below points into this record, and a local copy
        // would be gone when the function returns.
        const HOPERAND_LAYOUT& layout = korvo_tables::g_Tables.layouts[opcode];
        // The length is count and not kMaximum, so the cleared entries behind the last operand,
        // which would read as OPK_GET_BOOL, stay hidden from callers.
        return {layout.kinds, layout.count};
    }
    // The leading block locations of a block instruction's layout.
    static constexpr unsigned BlockLocations(uint8_t opcode)
    {
        // Gives 2 for OP_IF and OP_DO_WHILE, 1 for OP_WHILE and OP_FOREVER, and 0 for the other
        // opcodes. Each location is a u16, so an OP_IF has four bytes of offsets between its
        // opcode and its condition.
        unsigned n = 0;
        for (const OperandKind kind : Layout(opcode)) {
            // Counting stops at the first other kind, so the result is also the index of the
            // operand that follows the locations, which is how OperandAfterBlockLocations uses it.
            if (kind != OPK_BLOCK_LOCATION) break;
            ++n;
        }
        return n;
    }
    // The kind of the operand after an instruction's leading block locations
    // (the condition of If and While); OPK_BLOCK_LOCATION when there is none.
    static constexpr OperandKind OperandAfterBlockLocations(uint8_t opcode)
    {
        const auto layout = Layout(opcode);
        const unsigned n = BlockLocations(opcode);
        // For OP_IF n is 2 and the layout has 3 entries, so entry 2, OPK_GET_BOOL, is returned.
        // For OP_DO_WHILE n is 2 and so is the size, and the comparison prevents a read past the
        // end. OPK_BLOCK_LOCATION can serve as the answer for none because the operand after the
        // leading locations can't be a location itself. An instruction without locations returns
        // its first operand, OPK_SUBOP for OP_ARITH.
        return n < layout.size() ? layout[n] : OPK_BLOCK_LOCATION;
    }
    // Compares the whole layout, in order, with the kinds given. Being constexpr, it lets code
    // that handles an instruction by hand state the shape it relies on in a static_assert, so a
    // change in KORVO_LAYOUTS is noticed there. An empty list matches every opcode without a
    // layout.
    static constexpr bool LayoutIs(uint8_t opcode, std::initializer_list<OperandKind> kinds)
    {
        const auto layout = Layout(opcode);
        // Rules out a list that is only the start of the layout, or longer than it, and keeps the
        // index in the loop below within the span.
        if (layout.size() != kinds.size()) return false;
        size_t i = 0;
        for (const OperandKind kind : kinds)
            if (layout[i++] != kind) return false;
        return true;
    }

    // The mask of the instruction at position; 0 outside the code or when a
    // needed sub-operation byte lies outside it.
    static constexpr uint32_t MaskAt(const uint8_t* code, size_t size, size_t position)
    {
        // Also covers empty code, where size is 0. It must come before the read of code[position].
        if (position >= size) return 0;
        const uint8_t opcode = code[position];
        const uint32_t mask = OpcodeMask(opcode);
        // Opcodes without a sub-table end here and an unlisted opcode returns its mask of 0. A
        // sub-operation byte, if there is one, isn't looked at: 173 followed by any byte is a
        // VT_NUMBER.
        if (!(mask & VT_SUBTABLE)) return mask;
        // The second byte is needed only from here on, so an opcode without a table may be the
        // last byte of the code. The addition can't wrap, because position is already known to be
        // below size.
        if (position + 1 >= size) return 0;
        // For the bytes 21 1 this returns the mask of COMM_RADIO_STRENGTH, VT_NUMBER; for 21 9,
        // beyond the 4 rows of the table, it returns 0.
        return SubOpMask(opcode, code[position + 1]);
    }
    // Type test: the instruction at position yields (or stores) a kind in mask.
    static constexpr bool Matches(const uint8_t* code, size_t size, size_t position, uint32_t mask)
    {
        // One common bit is enough, so mask may name several kinds at once. OP_NOP has all four
        // store roles, 64 + 128 + 256 + 2048 = 2496, and so matches any store that is asked for. A
        // mask of 0 never matches. Only the instruction's own opcode and sub-operation are
        // examined; its operands aren't checked. The inner parentheses are needed because != binds
        // tighter than &.
        return (MaskAt(code, size, position) & mask) != 0;
    }
};
