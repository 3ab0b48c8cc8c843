#pragma once
// The terminal list: the terminals among which the setting "TERMID" chooses,
// named by the settings table's "Group List" of that setting ("A|B|C") and
// numbered by their position there, three decimal digits ("000", "001", ...).
// Data-format entries name their terminal through it.

#include "framework/CString.h"
#include "framework/CStringArray.h"

// Replaces names and numbers with the terminals of a Group List; every "|"
// ends a name, empty ones included, and the text after the last is a name too.
void ParseTerminalGroups(const CString& groupList, CStringArray& names, CStringArray& numbers);

// The name of a terminal number (zeros put in front up to three digits), or
// the number of a name, letter case ignored; an empty text when none matches.
CString TerminalNameFromNumber(const CStringArray& names, const CStringArray& numbers, CString id);
CString TerminalNumberFromName(const CStringArray& names, const CStringArray& numbers, const CString& name);
