#pragma once
// The symbologies a device knows, by the tags of its enable settings, with the
// display names and two-hex-digit codes that prefix, suffix and data-format
// entries name them by. The list always begins with "All Symbologies" (99) and
// "No Read" (9C); each further row comes from the first row of the table below
// that holds the tag and applies to the device (some rows only to devices with
// or without the CIDNEW setting; some groups of tags give one row however many
// of their tags the device has).
#include "framework/CStringArray.h"

// Appends to names and codes what the upper-cased tags give, in their order;
// cidnew: the device has a setting tagged "CIDNEW".
void AppendSymbologies(const CStringArray& tags, bool cidnew, CStringArray& names, CStringArray& codes);
