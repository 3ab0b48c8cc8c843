/*
 * Turns serial-port menu settings into line settings. ApplySerialSetting moves a line by one tag
 * and value; the other two functions feed it a whole store, or the values the store has accepted
 * since they were last taken. Each value is checked before the line is touched, so a refused one
 * changes nothing.
 */
#include "tools/devsim/SimSerialChange.h"

#include <array>
#include <cctype>

namespace devsim {
namespace {

struct WordFormat {
    char parity;
    int dataBits;
    int stopBits;
};

// The position in the array is the code the host sends, so the order must not change.
constexpr std::array<long, 10> kRateCodes = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Indexed by code as well, three framings to a parity: code 11 is 3 * 3 + 2, which gives 'S', 8,
// 1.
constexpr std::array<WordFormat, 15> kWordCodes = {{
    {'N', 7, 1},
    {'N', 7, 2},
    {'N', 8, 1},
    {'E', 7, 1},
    {'E', 7, 2},
    {'E', 8, 1},
    {'O', 7, 1},
    {'O', 7, 2},
    {'O', 8, 1},
    {'S', 7, 1},
    {'S', 7, 2},
    {'S', 8, 1},
    {'M', 7, 1},
    {'M', 7, 2},
    {'M', 8, 1},
}};
// The rates a device's UART runs at (and a pseudo-terminal can show).
constexpr std::array<long, 13> kRates = {300,   600,   1200,   2400,   4800,   9600,  19200,
                                         38400, 57600, 115200, 230400, 460800, 921600};

// A plain decimal number: digits only, no sign, at most nine of them.
bool Number(const std::string& text, long& out)
{
    // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    out = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// A code: "0", "1", ... without leading zeros.
bool Code(const std::string& text, size_t count, size_t& out)
{
    long n;
    // "0" and "5" pass; "05" is refused for its leading zero, and "10" is refused when count is
    // 10.
    if (!Number(text, n) || (text.size() > 1 && text[0] == '0') || n >= static_cast<long>(count)) return false;
    out = static_cast<size_t>(n);
    return true;
}

bool SameTag(const std::string& a, const char* b)
{
    if (a.size() != 6) return false;
    // Only a is folded to capitals, so b has to be given in capitals and six characters long.
    for (size_t i = 0; i < 6; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

}  // namespace

bool ApplySerialSetting(const std::string& tag, const std::string& value, LineSettings& line)
{
    size_t code;
    long n;
    if (SameTag(tag, "232BAD")) {
        if (!Code(value, kRateCodes.size(), code)) return false;
        line.rate = kRateCodes[code];
        return true;
    }
    if (SameTag(tag, "232WRD")) {
        if (!Code(value, kWordCodes.size(), code)) return false;
        line.parity = kWordCodes[code].parity;
        line.dataBits = kWordCodes[code].dataBits;
        line.stopBits = kWordCodes[code].stopBits;
        return true;
    }
    if (SameTag(tag, "232BDR")) {
        if (!Number(value, n)) return false;
        // The rate must match a listed one exactly: 19200 is taken, 14400 is not.
        for (long rate : kRates)
            if (rate == n) {
                line.rate = n;
                return true;
            }
        return false;
    }
    if (SameTag(tag, "232PAR")) {
        if (value.empty()) return false;
        // Only the first character counts, in either case: "even" sets 'E'.
        const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        if (std::string("NEOMS").find(parity) == std::string::npos) return false;
        line.parity = parity;
        return true;
    }
    if (SameTag(tag, "232STP")) {
        if (value != "1" && value != "2") return false;
        line.stopBits = value[0] - '0';
        return true;
    }
    if (SameTag(tag, "232LEN")) {
        if (value != "7" && value != "8") return false;
        line.dataBits = value[0] - '0';
        return true;
    }
    return false;
}

// Settings apply in the store's order, so the later of two that touch the same field wins:
// "232BAD" 5 followed by "232BDR" 19200 ends at 19200. The caller's line is a copy and stays as it
// was.
LineSettings LineFromSettings(const SimSettings& store, LineSettings line)
{
    for (const SimSetting& s : store.All())
        ApplySerialSetting(s.tag, store.Value(s), line);
    return line;
}

bool ApplyAcceptedSerialSettings(SimSettings& store, LineSettings& line)
{
    const LineSettings before = line;
    for (const auto& [tag, value] : store.TakeAccepted())
        ApplySerialSetting(tag, value, line);
    // Compares the start with the end, so values that change the line and then put it back count
    // as no change.
    return line != before;
}

}  // namespace devsim
