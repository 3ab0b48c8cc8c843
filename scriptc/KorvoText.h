// Small text helpers shared by the compiler files: ASCII case folding (the
// language folds a to z only) and building UTF-16 texts from ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

constexpr char16_t FoldUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

inline bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
    return true;
}

inline void AppendAscii(std::u16string& out, std::string_view text)
{
    const size_t at = out.size();
    out.resize(at + text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[at + i] = char16_t(static_cast<unsigned char>(text[i]));
}

inline std::u16string FromAscii(std::string_view text)
{
    std::u16string out;
    AppendAscii(out, text);
    return out;
}

}  // namespace korvo
