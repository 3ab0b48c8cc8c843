#pragma once
// The wildcard matcher shared by HSTRING (bytes) and HWSTRING (16-bit characters).
// These are the Korvo script language's matching rules, unusual ones included:
//
//   ?  any one character          #  one digit 0 to 9
//   ^  the next of ^ * ? # taken literally (anything else after it fails)
//   *  a run: the rest of the pattern is tried at the starts i, i + 1, ... of the
//      text; from the first start where it matches, the start slides on only while
//      the rest still matches at the very next start, and the match ends where the
//      rest matched from the last such start. So 'A*C' takes all of 'ACCCC' but only
//      'ABC' of 'ABCBC'. This is not glob matching.
//
// A match covers a prefix of the text; an empty text never matches (not even '*'),
// except an empty pattern at position 0 against an empty text.
//
// Every sub-match of the rest of a pattern after a star is remembered, so a pattern
// with many stars costs polynomial, not exponential, time.

#include <cstdint>
#include <unordered_map>

namespace wildcard {

template <typename Char>
class Matcher {
public:
    Matcher(const Char* pattern, unsigned patternLength, const Char* text, unsigned length, bool caseSensitive)
        : pattern_(pattern), patternLength_(patternLength), text_(text), length_(length), caseSensitive_(caseSensitive)
    {}

    // The number of text characters that the pattern from position matches at the
    // start of the text, or -1.
    int64_t Match(unsigned position) { return MatchFrom(position, 0); }

private:
    static bool IsDigit(Char c) { return c >= Char('0') && c <= Char('9'); }

    static bool IsPatternCharacter(Char c)
    {
        return c == Char('^') || c == Char('*') || c == Char('?') || c == Char('#');
    }

    Char Fold(Char c) const
    {
        if (!caseSensitive_ && c >= Char('a') && c <= Char('z')) return static_cast<Char>(c - Char('a') + Char('A'));
        return c;
    }

    // The rest of the pattern after a star, against the text from start on.
    int64_t Rest(unsigned position, unsigned start)
    {
        const uint64_t key = (uint64_t(position) << 32) | start;
        auto found = memo_.find(key);
        if (found != memo_.end()) return found->second;
        const int64_t matched = MatchFrom(position, start);
        memo_.emplace(key, matched);
        return matched;
    }

    int64_t MatchFrom(unsigned position, unsigned start)
    {
        const unsigned length = length_ - start;
        if (position >= patternLength_ || length == 0) return -1;
        const Char* text = text_ + start;
        unsigned p = position;
        unsigned i = 0;
        while (p < patternLength_ && i < length) {
            const Char c = pattern_[p];
            if (c == Char('?')) {
                ++p;
                ++i;
            } else if (c == Char('#')) {
                if (!IsDigit(text[i])) return -1;
                ++p;
                ++i;
            } else if (c == Char('^')) {
                if (p + 1 >= patternLength_ || !IsPatternCharacter(pattern_[p + 1]) || pattern_[p + 1] != text[i])
                    return -1;
                p += 2;
                ++i;
            } else if (c == Char('*')) {
                ++p;
                if (p == patternLength_) {
                    i = length;
                    break;
                }
                unsigned from = start + i;
                int64_t matched = -1;
                for (; from < length_; ++from) {
                    matched = Rest(p, from);
                    if (matched >= 0) break;
                }
                if (matched < 0) return -1;
                while (from + 1 < length_) {
                    const int64_t next = Rest(p, from + 1);
                    if (next < 0) break;
                    ++from;
                    matched = next;
                }
                i = static_cast<unsigned>(from - start + matched);
                p = patternLength_;
            } else {
                if (Fold(c) != Fold(text[i])) return -1;
                ++p;
                ++i;
            }
        }
        if (i == length) {
            for (; p < patternLength_; ++p)
                if (pattern_[p] != Char('*')) return -1;
        }
        return i;
    }

    const Char* pattern_;
    unsigned patternLength_;
    const Char* text_;
    unsigned length_;
    bool caseSensitive_;
    std::unordered_map<uint64_t, int64_t> memo_;
};

// The pattern from position against a prefix of text. matchedLength is written on a
// match, except for the empty pattern against the empty text.
template <typename Char>
bool Compare(const Char* pattern, unsigned patternLength, unsigned position, const Char* text, unsigned length,
             bool caseSensitive, unsigned* matchedLength)
{
    if (position == 0 && patternLength == 0 && length == 0) return true;
    Matcher<Char> matcher(pattern, patternLength, text, length, caseSensitive);
    const int64_t matched = matcher.Match(position);
    if (matched < 0) return false;
    if (matchedLength != nullptr) *matchedLength = static_cast<unsigned>(matched);
    return true;
}

// The pattern from position 0 against all of text.
template <typename Char>
bool CompareWhole(const Char* pattern, unsigned patternLength, const Char* text, unsigned length, bool caseSensitive)
{
    if (patternLength == 0 && length == 0) return true;
    unsigned matched = 0;
    return Compare(pattern, patternLength, 0, text, length, caseSensitive, &matched) && matched == length;
}

}  // namespace wildcard
