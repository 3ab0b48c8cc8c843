// Reading the serial-port settings out of a configuration text: the pieces the
// configuration writers share when they take a port's settings out before the
// rest is sent.
#pragma once

#include "framework/CString.h"

namespace serial_setting_text {

// The line rates that a rate code ("0", "1", ...) names.
inline constexpr int kBaudCodes[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Takes the first setting that tag starts (at the front of the text or right
// after a ";", so a tag inside another setting's value is no match) out of
// text with one of its separators, and gives it in *setting without its
// terminator. A last setting without a terminator runs to the end of the text.
// False, with text unchanged, when there is none.
bool TakeSetting(CString& text, const char* tag, CString* setting);

// The index a code text names in a table of count entries: exactly "0", "1", ...
// (no sign, no leading zero, no spaces); -1 otherwise.
int CodeIndex(const CString& value, int count);

// A plain decimal number that fits an int; anything else leaves target alone.
void SetDecimal(const CString& value, int* target);

}  // namespace serial_setting_text
