// The routine dispatch: trying only the routines that can begin at the next
// letter finds what trying every routine of the list in turn finds, at every
// position of a program that uses every statement; and what the probe learns
// of a routine's first keywords.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

using namespace korvo_test;

namespace {

// Everything one dispatch leaves behind.
struct Outcome {
    bool found = false;
    bool failed = false;
    uint32_t position = 0;
    uint32_t line = 0;
    Bytes code;
    std::string error;
    size_t marks = 0;
    // The defaulted comparison covers each field above, so a field added later is compared without
    // further work.
    bool operator==(const Outcome&) const = default;
};

// The program's variables, as statements.ko declares them.
void Declare(HSCRIPT_PROGRAM& program)
{
    // Offsets are packed without padding: the four ints take bytes 0 to 15, ok the byte at 16, and
    // text starts at 17. The 44 added for id is the room text takes, four bytes and two for each
    // of its 20 characters, which puts id at 61.
    uint32_t at = 0;
    for (const char16_t* name : {u"n", u"count", u"flags", u"wait"}) {
        program.AddIntVariable(name, at, 4, 1, 0, nullptr, u"GLOBAL$");
        at += 4;
    }
    program.AddBoolVariable(u"ok", at++, 1, 1, 0, nullptr, u"GLOBAL$");
    program.AddStringVariable(u"text", at, 20, 1, 0, nullptr, u"GLOBAL$");
    program.AddStringVariable(u"id", at + 44, 8, 1, 0, nullptr, u"GLOBAL$");
}

// ADD_FAILURE does not end the test, so a misspelt name must still give the caller something to
// call. The fallback routine refuses whatever it is given and touches nothing.
HSCRIPT_COMPILER::Routine StatementNamed(std::string_view name)
{
    for (const HSCRIPT_COMPILER::RoutineSlot& slot : HSCRIPT_COMPILER::StatementSlots())
        if (slot.name == name) return slot.routine;
    ADD_FAILURE() << "no statement routine " << name;
    return [](HSCRIPT_COMPILER&, HCOMPILE_STATE&, HSOURCE_CURSOR&) { return false; };
}

// Compiler, program, line map and cursor are made anew for each call, so code or errors from one
// attempt cannot leak into the next. The cursor's line is not derived from the position, so it
// compares between two calls but is no true source line.
Outcome Dispatch(const HWSTRING& source, uint32_t position, std::span<const HSCRIPT_COMPILER::RoutineSlot> slots,
                 bool everyRoutine)
{
    HSCRIPT_COMPILER compiler;
    HSCRIPT_PROGRAM program(u"1.14");
    Declare(program);
    HLINE_MAP lineMap;
    HCOMPILE_STATE s{source, program, lineMap};
    HSOURCE_CURSOR cursor;
    cursor.position = position;
    cursor.scope = u"MAIN$";
    Outcome out;
    if (everyRoutine) {
        for (const HSCRIPT_COMPILER::RoutineSlot& slot : slots) {
            // A routine may set the failed flag and still return false. The search has to end
            // there, or a later routine could match and hide the error.
            if (s.failed) break;
            if (slot.routine(compiler, s, cursor)) {
                out.found = true;
                break;
            }
        }
    } else {
        out.found = compiler.TrySlots(slots, s, cursor);
    }
    out.failed = s.failed;
    out.position = cursor.position;
    out.line = cursor.line;
    // The bytes are copied out because the program ends with this call.
    out.code.assign(program.Code().Buffer, program.Code().Buffer + program.CodeLength());
    out.error = Narrow(compiler.ErrorText());
    out.marks = lineMap.Entries().size();
    return out;
}

TEST(Dispatch, FindsWhatTryingEveryRoutineFinds)
{
    const std::u16string text = Widen(GoldenText("statements.ko"));
    // A missing or cut-off golden file would otherwise leave the loops with next to nothing to
    // compare.
    ASSERT_GT(text.size(), 1000u);
    const HWSTRING source(text.data(), unsigned(text.size()), true, false);
    const std::pair<const char*, std::span<const HSCRIPT_COMPILER::RoutineSlot>> lists[] = {
        {"statements", HSCRIPT_COMPILER::StatementSlots()},
        {"boolean built-ins", HSCRIPT_COMPILER::BoolBuiltinSlots()},
        {"number built-ins", HSCRIPT_COMPILER::NumberBuiltinSlots()},
        {"string built-ins", HSCRIPT_COMPILER::StringBuiltinSlots()},
    };
    for (const auto& [name, slots] : lists) {
        int found = 0;
        // The end of the text is a position too, and so are the insides of words and comments,
        // where both searches must agree as well.
        for (uint32_t position = 0; position <= source.Length; ++position) {
            const Outcome dispatched = Dispatch(source, position, slots, false);
            const Outcome tried = Dispatch(source, position, slots, true);
            ASSERT_EQ(dispatched, tried) << name << " at " << position << ": " << Narrow(text.substr(position, 30));
            // Counted from the exhaustive search: two searches that both find nothing are equal,
            // and without the count the test could pass on that alone.
            found += tried.found;
        }
        EXPECT_GT(found, 20) << name;  // the program holds many of each
    }
}

TEST(Dispatch, ProbeLearnsTheFirstLettersOfARoutinesKeywords)
{
    struct Row {
        const char* name;
        const char* routine;
        const char* leads;  // nullptr: any letter
    };
    const Row rows[] = {
        {"long and short spelling", "DisplayOn", "D"},
        {"short spelling of another letter", "RestorePreservedDisplay", "DR"},
        {"two forms", "DoWhile", "D"},
        {"call form", "MoveDisplayCursorTo", "CM"},
        {"assignment reads a name", "IntAssignment", nullptr},
        {"label reads a name", "Label", nullptr},
    };
    for (const Row& r : rows) {
        const HSCRIPT_COMPILER::LeadProbe probe = HSCRIPT_COMPILER::ProbeRoutine(StatementNamed(r.routine));
        if (!r.leads) {
            EXPECT_TRUE(probe.opaque) << r.name;
            continue;
        }
        EXPECT_FALSE(probe.opaque) << r.name;
        std::string leads;
        // Walking the codes upward yields the letters in ascending order, so a row must list them
        // sorted, as in CM. A lower-case letter in the set would show up here and fail the row.
        for (int c = 0; c < 128; ++c)
            if (probe.leads.test(size_t(c))) leads.push_back(char(c));
        EXPECT_EQ(leads, r.leads) << r.name;
    }
}

TEST(Dispatch, EveryRoutineCanBeReached)
{
    // A routine that shows no first letter and is not tried everywhere would
    // never run.
    for (const auto slots : {HSCRIPT_COMPILER::StatementSlots(), HSCRIPT_COMPILER::BoolBuiltinSlots(),
                             HSCRIPT_COMPILER::NumberBuiltinSlots(), HSCRIPT_COMPILER::StringBuiltinSlots()}) {
        for (const HSCRIPT_COMPILER::RoutineSlot& slot : slots) {
            const HSCRIPT_COMPILER::LeadProbe probe = HSCRIPT_COMPILER::ProbeRoutine(slot.routine);
            EXPECT_TRUE(probe.opaque || probe.leads.any()) << slot.name;
        }
    }
}

TEST(Dispatch, KeywordsAfterCommentsLineEndsAndInAnyCase)
{
    const Compiled r = Compile("Int n\r\nProgram\r\n  REM first\r\n\r\n  dspe COMMENT x\r\n  n = dsph\r\n"
                               "_top: NOP\r\nEnd");
    ASSERT_TRUE(r.ok) << r.error;
    // The remark, the trailing comment and the label add no bytes. The four zeros are the location
    // of n, the first variable, and the display height that follows is the value assigned to it.
    const Bytes expected{OP_DISPLAY, DSP_ON, OP_SET_INT, 0, 0, 0, 0, OP_DISPLAY, DSP_HEIGHT, OP_NOP, OP_EXIT};
    EXPECT_EQ(r.code, expected);
    // A letter above 127 lies outside the range of the probed letters and must still end in the
    // ordinary error, counted from the line it stands on.
    const Compiled foreign = Compile("Program\r\n\r\n\xE9\r\nEnd");
    EXPECT_EQ(foreign.error, "Line 3:  Unrecognized command encountered\r\n");
}

}  // namespace
