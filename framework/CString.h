#pragma once
// 8-bit text string with the framework's forgiving semantics: Mid, Left and
// Right clamp their indexes to the text, Find answers -1 when nothing is found,
// element access outside the text reads 0 and writes nothing. The text may hold
// zero bytes; the length, not a terminator, says where it ends.

#include <concepts>
#include <cstdarg>
#include <string>
#include <utility>

class CString {
public:
    CString() = default;
    CString(const char* text);                  // null gives an empty string
    CString(const char* text, int length);      // exactly length bytes; negative gives empty
    explicit CString(char ch, int repeat = 1);  // repeat <= 0 gives empty

    CString& operator=(const char* text);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    char GetAt(int index) const;
    void SetAt(int index, char ch);
    // Any integer type, so that a long or size_t index is no ambiguity with the
    // built-in subscript of the const char* conversion.
    template <std::integral Index>
    char operator[](Index index) const
    {
        if (std::cmp_less(index, 0) || std::cmp_greater_equal(index, GetLength())) return '\0';
        return GetAt(static_cast<int>(index));
    }

    // Always zero-terminated.
    operator const char*() const { return m_text.c_str(); }

    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    // Byte-wise, unsigned: <0, 0 or >0 like strcmp. NoCase folds ASCII letters only.
    int Compare(const CString& other) const;
    int Compare(const char* other) const;
    int CompareNoCase(const CString& other) const;
    int CompareNoCase(const char* other) const;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    // A negative start counts as 0; a start past the end finds nothing.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Without argument: blank, tab, LF, VT, FF and CR.
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);

    // ASCII letters only, independent of the locale.
    CString& MakeUpper();
    CString& MakeLower();

    // Each returns the number of replacements or removals.
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);

    // The index is clamped to the text; each returns the new length.
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

private:
    explicit CString(std::string text) : m_text(std::move(text)) {}

    std::string m_text;

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

// Every pairing is spelled out: with the conversion to const char*, a generic
// form would be ambiguous against the built-in pointer comparison.
#define ORV_CSTRING_COMPARISON(op)                                                                                     \
    inline bool operator op(const CString& a, const CString& b) { return a.Compare(b) op 0; }                          \
    inline bool operator op(const CString& a, const char* b) { return a.Compare(b) op 0; }                             \
    inline bool operator op(const char* a, const CString& b) { return -b.Compare(a) op 0; }
ORV_CSTRING_COMPARISON(==)
ORV_CSTRING_COMPARISON(!=)
ORV_CSTRING_COMPARISON(<)
ORV_CSTRING_COMPARISON(>)
ORV_CSTRING_COMPARISON(<=)
ORV_CSTRING_COMPARISON(>=)
#undef ORV_CSTRING_COMPARISON
