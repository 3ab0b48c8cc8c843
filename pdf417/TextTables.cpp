#include "pdf417/TextTables.h"

#include <array>
#include <string_view>

namespace pdf417 {
namespace {

using namespace std::string_view_literals;

// Characters in value order; a zero stands on the latch and shift positions.
constexpr std::string_view kAlphaChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ "sv;
constexpr std::string_view kLowerChars = "abcdefghijklmnopqrstuvwxyz "sv;
constexpr std::string_view kMixedChars = "0123456789&\r\t,:#-.$/+%*=^\0 "sv;
constexpr std::string_view kPunctChars = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'"sv;
constexpr std::string_view kDigits = "0123456789"sv;

using ValueTable = std::array<std::array<int8_t, 256>, kByte>;

constexpr ValueTable BuildTables()
{
    ValueTable t{};
    for (auto& row : t)
        row.fill(-1);
    const std::string_view chars[kByte] = {kAlphaChars, kLowerChars, kMixedChars, kPunctChars, kDigits};
    for (int m = 0; m < kByte; ++m)
        for (size_t v = 0; v < chars[m].size(); ++v)
            if (chars[m][v] != '\0') t[m][static_cast<uint8_t>(chars[m][v])] = static_cast<int8_t>(v);
    return t;
}

}  // namespace

const std::array<std::array<int8_t, 256>, kByte> kTextValues = BuildTables();

}  // namespace pdf417
