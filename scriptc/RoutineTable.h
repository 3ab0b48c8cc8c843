// How a statement family hands its routines to the dispatcher. A family file
// keeps its routines to itself and ends with one table: each routine's name,
// the routine, and its place in each list the dispatcher tries (the
// statements, and the built-ins of Boolean, number and string operands). A
// list tries its routines in the order of their places, and that order decides
// what a source compiles to: a longer spelling comes before its prefix. Places
// are unique within a list and leave gaps, so that a new routine can go
// between two without moving the others.
//
// Each routine carries the production it parses in one comment line above it,
// keywords as written: A | B for alternatives (a long and a short spelling),
// [x] for an optional part, {x} for one repeated any number of times; int-expr,
// string-expr and bool-expr are the expressions, block is "(" or "{", the
// statements, ")" or "}".
#pragma once

#include "scriptc/HScriptCompiler.h"

#include <cstdint>
#include <span>

// A routine's place in each list; 0: not in that list.
struct HROUTINE_PLACES {
    uint16_t statement = 0;
    uint16_t boolean = 0;
    uint16_t number = 0;
    uint16_t string = 0;
};

struct HROUTINE_ENTRY {
    const char* name;
    HSCRIPT_COMPILER::Routine routine;
    HROUTINE_PLACES places;
};

// A routine whose whole work is one keyword with fixed bytes.
template <const HFIXED_KEYWORD& keyword>
bool CompileFixed(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return c.CompileFixedKeyword(s, cursor, keyword);
}

// A routine whose whole work is one call form.
template <const HCALL_FORM& form>
bool CompileCall(HSCRIPT_COMPILER& c, HCOMPILE_STATE& s, HSOURCE_CURSOR& cursor)
{
    return c.CompileCallForm(s, cursor, form);
}

// The families' tables, merged in KeywordDispatch.cpp.
std::span<const HROUTINE_ENTRY> ComparisonRoutines();
std::span<const HROUTINE_ENTRY> ControlFlowRoutines();
std::span<const HROUTINE_ENTRY> ConversionRoutines();
std::span<const HROUTINE_ENTRY> DeclarationRoutines();
std::span<const HROUTINE_ENTRY> DisplayRoutines();
std::span<const HROUTINE_ENTRY> EditBufferRoutines();
std::span<const HROUTINE_ENTRY> FormattingRoutines();
std::span<const HROUTINE_ENTRY> HostRoutines();
std::span<const HROUTINE_ENTRY> InputRoutines();
std::span<const HROUTINE_ENTRY> OutputRoutines();
std::span<const HROUTINE_ENTRY> ProgramStructureRoutines();
std::span<const HROUTINE_ENTRY> SendRoutines();
std::span<const HROUTINE_ENTRY> SignalRoutines();
