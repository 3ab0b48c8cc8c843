#include "framework/SystemError.h"

#include <cstring>

CString SystemErrorText(int osError)
{
    if (osError == 0) return "Unknown error";
    char buffer[256];
    // The GNU form: the text may be a constant of its own, not the buffer.
    return CString(strerror_r(osError, buffer, sizeof buffer));
}

CString FileFailureText(const char* action, const CString& path, int osError)
{
    CString text = CString("Unable to ") + action + " " + path + ".";
    if (osError) text += "\r\n" + SystemErrorText(osError) + ".";
    return text;
}
