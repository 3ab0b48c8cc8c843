/*
 * Cuts settings out of a text one at a time and turns their values into numbers. TakeSetting
 * shortens the caller's text, so repeated calls work through what is left.
 */
#include "device/port/SerialSettingText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace serial_setting_text {

namespace {

int FindSettingStart(const CString& text, const char* tag)
{
    for (int p = text.Find(tag); p >= 0; p = text.Find(tag, p + 1))
        if (p == 0 || text[p - 1] == ';') return p;
    return -1;
}

}  // namespace

bool TakeSetting(CString& text, const char* tag, CString* setting)
{
    const int p = FindSettingStart(text, tag);
    if (p < 0) return false;
    // A "." ends the setting only when no ";" follows. Taking "B" from "A1;B2;C3." finds 3 and 5
    // and leaves "A1;C3.".
    int end = text.Find(';', p);
    if (end < 0) end = text.Find('.', p);
    if (end < 0) end = text.GetLength();
    if (end <= p) return false;
    *setting = text.Mid(p, end - p);
    // Out with one separator: the one before it, so that the terminator after
    // stays; at the front, the one after it.
    if (p > 0)
        text.Delete(p - 1, end - p + 1);
    else
        text.Delete(0, end + 1);
    return true;
}

int CodeIndex(const CString& value, int count)
{
    for (int i = 0; i < count; ++i)
        if (value == CString(std::to_string(i).c_str())) return i;
    return -1;
}

void SetDecimal(const CString& value, int* target)
{
    if (value.IsEmpty()) return;
    // strtol sets errno on overflow but never clears it, so an older error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return;
    *target = static_cast<int>(v);
}

}  // namespace serial_setting_text
