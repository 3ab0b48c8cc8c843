// The wildcard matcher against a second implementation written step by step from
// the rules' text: plain recursion on copies of the text, with one matched-length
// output shared through the recursion exactly as the rules describe it, and no
// remembering of sub-matches. Random short patterns and texts; the byte form of
// HSTRING must agree too.
#include "wstrings/HWString.h"

#include "strings/HString.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

char16_t Fold(char16_t c, bool caseSensitive)
{
    return (!caseSensitive && c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Matches the pattern from position against the front of text, which may have characters left
// over, and puts the length matched in matchedLength. A call that fails leaves matchedLength
// alone, and so does an empty pattern matched with an empty text.
bool Literal(const std::u16string& pattern, size_t position, const std::u16string& text, bool caseSensitive,
             unsigned* matchedLength)
{
    // 1.
    if (position == 0 && pattern.empty() && text.empty()) return true;
    // 2.
    if (position >= pattern.size()) return false;
    if (text.empty()) return false;
    // 3.
    size_t p = position;
    size_t i = 0;
    while (p < pattern.size() && i < text.size()) {
        const char16_t c = pattern[p];
        if (c == u'?') {
            p += 1;
            i += 1;
        } else if (c == u'#') {
            if (text[i] < u'0' || text[i] > u'9') return false;
            p += 1;
            i += 1;
        } else if (c == u'^') {
            // A caret needs one of the four special characters after it and matches that character
            // itself; "^a" or a caret at the pattern's end fails the match.
            if (p + 1 >= pattern.size()) return false;
            const char16_t next = pattern[p + 1];
            if (next != u'^' && next != u'*' && next != u'?' && next != u'#') return false;
            if (next != text[i]) return false;
            p += 2;
            i += 1;
        } else if (c == u'*') {
            p += 1;
            if (p == pattern.size()) {
                i = text.size();
            } else {
                // s is the text index from which the rest of the pattern matches. The first loop
                // finds the earliest one, trying the rest on at least one character and not on an
                // empty text.
                size_t s = i;
                while (s < text.size() && !Literal(pattern, p, text.substr(s), caseSensitive, matchedLength))
                    s += 1;
                if (s >= text.size()) return false;
                // Moves on only while the very next index matches too, so the star is not fully
                // greedy: "*b" on "abb" goes from 1 to 2 and matches 3 characters, but on "abab"
                // index 2 fails and the match ends after 2.
                while (s + 1 <= text.size() - 1 &&
                       Literal(pattern, p, text.substr(s + 1), caseSensitive, matchedLength))
                    s += 1;
                // If a failed try ended the loop above, it wrote nothing, so matchedLength still
                // belongs to index s. The recursion has dealt with the whole rest of the pattern.
                i = s + *matchedLength;
                p = pattern.size();
            }
        } else {
            if (Fold(c, caseSensitive) != Fold(text[i], caseSensitive)) return false;
            p += 1;
            i += 1;
        }
    }
    // 4.
    if (i >= text.size()) {
        // With the text used up, only stars may remain: "a*" matches "a", "a?" does not.
        for (size_t k = p; k < pattern.size(); ++k)
            if (pattern[k] != u'*') return false;
    }
    // 5.
    *matchedLength = static_cast<unsigned>(i);
    return true;
}

// A whole match is a front match whose length covers the text: "*b" on "abab" matches 2 of 4
// characters and fails here.
bool LiteralWhole(const std::u16string& pattern, const std::u16string& text, bool caseSensitive)
{
    if (pattern.empty() && text.empty()) return true;
    unsigned matched = 0;
    return Literal(pattern, 0, text, caseSensitive, &matched) && matched == text.size();
}

// The occurrence search, from its own steps, with signed candidates so that the
// downward search ends at the front.
bool LiteralFind(const std::u16string& pattern, const std::u16string& text, bool caseSensitive, int occurrence,
                 unsigned* position)
{
    // m is the fewest characters a match can take: a star counts 0, a caret and the character
    // after it count 1 together, so "a*^?b" gives 3.
    long m = 0;
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == u'*') continue;
        if (pattern[k] == u'^') {
            if (k + 1 < pattern.size()) ++m;
            ++k;
            continue;
        }
        ++m;
    }
    const long length = long(text.size());
    if (length < m || occurrence == 0) return false;
    int found = 0;
    if (occurrence > 0) {
        // With 5 characters and m at 2 there are 4 starts, 0 to 3. c and candidatesLeft move by
        // the same step, which keeps c within the text for substr.
        long candidatesLeft = length - m + 1;
        long c = 0;
        while (candidatesLeft > 0) {
            unsigned matched = 0;
            if (Literal(pattern, 0, text.substr(c), caseSensitive, &matched)) {
                if (++found == occurrence) {
                    *position = unsigned(c);
                    return true;
                }
                // The search goes on after the match, so matches do not overlap: "aa" in "aaaa" is
                // found at 0 and 2. A match of length 0 still has to move on.
                const long step = matched == 0 ? 1 : long(matched);
                c += step;
                candidatesLeft -= step;
            } else {
                c += 1;
                candidatesLeft -= 1;
            }
        }
        return false;
    }
    long limit = length;
    // The text is cut at limit, the start of the match found last, so that an earlier one cannot
    // reach into it: "aa" in "aaaaa" gives 3 for occurrence -1 and 1 for -2.
    for (long c = length - m; c >= 0;) {
        unsigned matched = 0;
        if (Literal(pattern, 0, text.substr(c, limit - c), caseSensitive, &matched)) {
            if (-(++found) == occurrence) {
                *position = unsigned(c);
                return true;
            }
            limit = c;
            c -= m == 0 ? 1 : m;
        } else {
            c -= 1;
        }
    }
    return false;
}

std::u16string Random(std::mt19937& random, const std::u16string& alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::u16string s;
    for (int n = length(random); n > 0; --n)
        s.push_back(alphabet[pick(random)]);
    return s;
}

std::basic_string<unsigned char> Narrow(const std::u16string& s)
{
    std::basic_string<unsigned char> bytes;
    for (char16_t c : s)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

TEST(WildcardDifferential, MatchesTheLiteralRules)
{
    std::mt19937 random(4);
    const std::u16string patternAlphabet = u"ab?*#^A1*";
    const std::u16string textAlphabet = u"abAB1?*^#";
    for (int round = 0; round < 20000; ++round) {
        const std::u16string pattern = Random(random, patternAlphabet, 7);
        const std::u16string text = Random(random, textAlphabet, 9);
        const bool caseSensitive = round % 2 == 0;
        // A start of 1 in a pattern of one character covers the position at the pattern's end,
        // which has to fail.
        const unsigned position = pattern.empty() ? 0 : std::uniform_int_distribution<unsigned>(0, 1)(random);
        const std::string label = "round " + std::to_string(round);

        // No text here is longer than 9, so 777 left in place shows that nothing was written. The
        // lengths are compared after a failed match too, so the matcher must leave the output
        // alone then.
        unsigned expectedLength = 777;
        const bool expected = Literal(pattern, position, text, caseSensitive, &expectedLength);

        HWSTRING wide(pattern.data(), unsigned(pattern.size()), false, false);
        unsigned matched = 777;
        ASSERT_EQ(wide.WildcardCompare(position, text.data(), unsigned(text.size()), caseSensitive, &matched), expected)
            << label;
        ASSERT_EQ(matched, expectedLength) << label;
        HWSTRING wideText(text.data(), unsigned(text.size()), false, false);
        ASSERT_EQ(wide.WildcardCompareWhole(&wideText, caseSensitive), LiteralWhole(pattern, text, caseSensitive))
            << label;

        const auto patternBytes = Narrow(pattern);
        const auto textBytes = Narrow(text);
        HSTRING narrow(patternBytes.data(), unsigned(patternBytes.size()), false, false, false);
        matched = 777;
        ASSERT_EQ(
            narrow.WildcardCompare(position, textBytes.data(), unsigned(textBytes.size()), caseSensitive, &matched),
            expected)
            << label;
        ASSERT_EQ(matched, expectedLength) << label;
        HSTRING narrowText(textBytes.data(), unsigned(textBytes.size()), false, false, false);
        ASSERT_EQ(narrow.WildcardCompareWhole(&narrowText, caseSensitive), LiteralWhole(pattern, text, caseSensitive))
            << label;
    }
}

TEST(WildcardDifferential, FindInTextMatchesTheLiteralRules)
{
    std::mt19937 random(11);
    const std::u16string patternAlphabet = u"ab?*^";
    const std::u16string textAlphabet = u"aab*";
    std::uniform_int_distribution<int> occurrence(-4, 4);
    for (int round = 0; round < 5000; ++round) {
        const std::u16string pattern = Random(random, patternAlphabet, 4);
        const std::u16string text = Random(random, textAlphabet, 10);
        const int n = occurrence(random);
        unsigned expectedPosition = 777;
        const bool expected = LiteralFind(pattern, text, true, n, &expectedPosition);

        HWSTRING wide(pattern.data(), unsigned(pattern.size()), false, false);
        unsigned position = 777;
        ASSERT_EQ(wide.WildcardFindInText(text.data(), unsigned(text.size()), true, n, &position), expected)
            << "round " << round << " occurrence " << n;
        // After a miss the position is not compared, so this test does not tell what the matcher
        // leaves there.
        if (expected) {
            ASSERT_EQ(position, expectedPosition) << "round " << round << " occurrence " << n;
        }
    }
}

}  // namespace
