#include "strings/ControlChars.h"

#include <cstring>

const char g_ControlCharNames[32][4] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF", " VT", " FF", " CR", " SO", " SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US",
};

CString ControlCharsToText(const BYTE* data, UINT count, const CString& open, const CString& close)
{
    CString text;
    if (!data) return text;
    for (UINT i = 0; i < count; ++i) {
        const BYTE b = data[i];
        if (b < 0x20) {
            text += open;
            text += g_ControlCharNames[b];
            text += close;
        } else if (b >= 0x7F) {
            CString hex;
            hex.Format("0x%2x", b);
            text += open;
            text += hex;
            text += close;
        } else {
            text += static_cast<char>(b);
        }
    }
    return text;
}

namespace {

// Whether text holds needle at position at (and needle is not empty).
bool HoldsAt(const CString& text, int at, const CString& needle)
{
    const int length = needle.GetLength();
    return length > 0 && at >= 0 && at + length <= text.GetLength() &&
           std::memcmp(static_cast<const char*>(text) + at, static_cast<const char*>(needle),
                       static_cast<size_t>(length)) == 0;
}

class ByteSink {
public:
    ByteSink(BYTE* out, int capacity) : m_out(out), m_capacity(out && capacity > 0 ? capacity : 0) {}

    bool Full() const { return m_count >= m_capacity; }
    void Put(BYTE b)
    {
        if (!Full()) m_out[m_count++] = b;
    }
    void Put(const CString& text)
    {
        for (int i = 0; i < text.GetLength(); ++i)
            Put(static_cast<BYTE>(text[i]));
    }
    int Count() const { return m_count; }

private:
    BYTE* m_out;
    int m_capacity;
    int m_count = 0;
};

}  // namespace

int TextToControlChars(const CString& text, const CString& open, const CString& close, BYTE* out, int capacity)
{
    ByteSink sink(out, capacity);
    const int length = text.GetLength();
    const int lo = open.GetLength();
    const int lc = close.GetLength();
    int i = 0;
    while (i < length && !sink.Full()) {
        if (HoldsAt(text, i, open)) {
            // Name form: open, three characters, close.
            if (i + lo + 3 < length && (lc == 0 || HoldsAt(text, i + lo + 3, close))) {
                const int code = ControlNameToCode(text.Mid(i + lo, 3));
                if (code >= 0) {
                    sink.Put(static_cast<BYTE>(code));
                    i += lo + 3 + lc;
                } else {
                    sink.Put(open);
                    i += lo;
                }
                continue;
            }
            // Hexadecimal form: open, "0x" and two characters, close.
            if (i + lo + 4 < length && (lc == 0 || HoldsAt(text, i + lo + 4, close))) {
                const CString hex = text.Mid(i + lo, 4);
                if (hex.Left(2) == "0x") {
                    sink.Put(static_cast<BYTE>(HexTextToInt(hex)));
                    i += lo + 4 + lc;
                } else {
                    sink.Put(open);
                    i += lo;
                }
                continue;
            }
        }
        sink.Put(static_cast<BYTE>(text[i]));
        ++i;
    }
    return sink.Count();
}

int ControlNameToCode(const CString& name)
{
    CString key = name.Left(3);
    key.MakeUpper();
    for (int code = 0; code < 32; ++code)
        if (key == g_ControlCharNames[code]) return code;
    return -1;
}

UINT HexTextToInt(const CString& text)
{
    CString digits = text;
    digits.MakeUpper();
    const int x = digits.Find('X');
    if (x >= 0) digits = digits.Mid(x + 1);

    UINT value = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const char ch = digits[i];
        UINT digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<UINT>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<UINT>(ch - 'A' + 10);
        else
            break;
        value = value * 16u + digit;  // unsigned: wraps past 32 bits
    }
    return value;
}
