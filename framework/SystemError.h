#pragma once
// The system's own words for a failure, as the program's message boxes give
// the reason: "No space left on device", "Permission denied".
#include "framework/CString.h"

// The text of an error number; 0, a failure without one, is "Unknown error".
CString SystemErrorText(int osError);

// A failed file operation as a message box tells it: "Unable to save PATH.",
// then the system's reason on a line of its own when there is one.
CString FileFailureText(const char* action, const CString& path, int osError);
