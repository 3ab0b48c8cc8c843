#include "pdf417/DataCodewords.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "pdf417/TextTables.h"

namespace pdf417 {
namespace {

constexpr int32_t kTextLatch = 900;
constexpr int32_t kByteLatch = 901;
constexpr int32_t kNumericLatch = 902;
constexpr int32_t kByteShift = 913;
constexpr int32_t kByteLatchSix = 924;
constexpr int32_t kEciDesignator = 927;
constexpr int kTextPad = 29;
constexpr int kNumericGroup = 44;

// Text values go two to a codeword; whole codewords close a half-filled one first.
class CodewordWriter {
public:
    explicit CodewordWriter(std::vector<int32_t>& out) : out_(out) {}

    void Text(int value)
    {
        if (half_) {
            out_.push_back(pending_ + value);
            half_ = false;
        } else {
            pending_ = 30 * value;
            half_ = true;
        }
    }

    // True when a half-filled slot had to be closed.
    bool Codeword(int32_t codeword)
    {
        const bool padded = Close();
        out_.push_back(codeword);
        return padded;
    }

    bool Close()
    {
        if (!half_) return false;
        out_.push_back(pending_ + kTextPad);
        half_ = false;
        return true;
    }

private:
    std::vector<int32_t>& out_;
    int32_t pending_ = 0;
    bool half_ = false;
};

// g digits after a leading 1, in base 900, in exactly ceil(0.3385 g + 0.1019) codewords.
// The number is held in limbs of nine decimal digits, most significant first.
void WriteNumericGroup(const uint8_t* digits, int g, CodewordWriter& out)
{
    constexpr int kLimbDigits = 9;
    std::array<uint64_t, (kNumericGroup + 1 + kLimbDigits - 1) / kLimbDigits> limbs{};
    const int total = g + 1;
    int count = 0;
    for (int i = 0; i < total; ++i) {
        const uint64_t digit = i == 0 ? 1 : static_cast<uint64_t>(digits[i - 1] - '0');
        if (i == 0 || (total - i) % kLimbDigits == 0) ++count;
        limbs[count - 1] = limbs[count - 1] * 10 + digit;
    }
    const int codewords = (3385 * g + 1019 + 9999) / 10000;
    std::array<int32_t, 16> base900{};  // least significant first
    for (int d = 0; d < codewords; ++d) {
        uint64_t remainder = 0;
        for (int i = 0; i < count; ++i) {
            const uint64_t value = remainder * 1000000000 + limbs[i];
            limbs[i] = value / 900;
            remainder = value % 900;
        }
        base900[d] = static_cast<int32_t>(remainder);
    }
    for (int d = codewords - 1; d >= 0; --d)
        out.Codeword(base900[d]);
}

void WriteBytes(const uint8_t* bytes, int n, CodewordWriter& out)
{
    out.Codeword(n % 6 == 0 ? kByteLatchSix : kByteLatch);
    int i = 0;
    if (n > 5) {
        for (; i + 6 <= n; i += 6) {
            uint64_t value = 0;
            for (int j = 0; j < 6; ++j)
                value = value << 8 | bytes[i + j];
            int32_t group[5];
            for (int d = 4; d >= 0; --d) {
                group[d] = static_cast<int32_t>(value % 900);
                value /= 900;
            }
            for (int32_t cw : group)
                out.Codeword(cw);
        }
    }
    for (; i < n; ++i)
        out.Codeword(bytes[i]);
}

}  // namespace

bool EncodePdf417DataCodewords(const uint8_t* data, size_t length, Pdf417Plan& plan)
{
    auto& out = plan.codewords;
    out.clear();
    out.push_back(0);
    if (plan.eci >= 0) {
        out.push_back(kEciDesignator);
        out.push_back(plan.eci);
    }
    CodewordWriter writer(out);
    int mode = kAlpha;
    size_t pos = 0;
    auto textValueOfNext = [&](int table, int& value) {
        if (pos >= length) return false;
        value = TextValue(table, data[pos++]);
        return value >= 0;
    };

    const std::string& items = plan.plan;
    for (size_t i = 0; i < items.size();) {
        const char item = items[i];
        if (std::isdigit(static_cast<unsigned char>(item))) {
            size_t n = 0;
            while (i < items.size() && std::isdigit(static_cast<unsigned char>(items[i])))
                n = n * 10 + static_cast<size_t>(items[i++] - '0');
            if (n > length - pos) return false;
            if (mode == kNumeric) {
                writer.Codeword(kNumericLatch);
                for (size_t done = 0; done < n; done += kNumericGroup) {
                    const int g = static_cast<int>(std::min<size_t>(kNumericGroup, n - done));
                    for (int d = 0; d < g; ++d)
                        if (TextValue(kNumeric, data[pos + done + d]) < 0) return false;
                    WriteNumericGroup(data + pos + done, g, writer);
                }
            } else if (mode == kByte) {
                WriteBytes(data + pos, static_cast<int>(n), writer);
            } else {
                for (size_t d = 0; d < n; ++d) {
                    int value;
                    if (!textValueOfNext(mode, value)) return false;
                    writer.Text(value);
                }
                continue;
            }
            pos += n;
            continue;
        }
        ++i;
        int value;
        switch (mode) {
        case kAlpha:
        case kLower:
        case kMixed:
        case kPunct:
            if (item == 'N' || item == 'B') {
                mode = item == 'N' ? kNumeric : kByte;
            } else if (item == 'b') {
                if (pos >= length) return false;
                // A Punctuation half-slot closes with 29, which there latches to Alpha:
                // latch back so that the text after the shifted byte stays Punctuation.
                const bool padded = writer.Codeword(kByteShift);
                writer.Codeword(data[pos++]);
                if (padded && mode == kPunct) {
                    writer.Text(28);
                    writer.Text(25);
                }
            } else if (item == 'p' && mode != kPunct) {
                writer.Text(29);
                if (!textValueOfNext(kPunct, value)) return false;
                writer.Text(value);
            } else if (item == 'a' && mode == kLower) {
                writer.Text(27);
                if (!textValueOfNext(kAlpha, value)) return false;
                writer.Text(value);
            } else if (mode == kAlpha && (item == 'L' || item == 'M')) {
                writer.Text(item == 'L' ? 27 : 28);
                mode = item == 'L' ? kLower : kMixed;
            } else if (mode == kLower && item == 'M') {
                writer.Text(28);
                mode = kMixed;
            } else if (mode == kMixed && (item == 'P' || item == 'L' || item == 'A')) {
                writer.Text(item == 'P' ? 25 : item == 'L' ? 27 : 28);
                mode = item == 'P' ? kPunct : item == 'L' ? kLower : kAlpha;
            } else if (mode == kPunct && item == 'A') {
                writer.Text(29);
                mode = kAlpha;
            } else {
                return false;
            }
            break;
        case kNumeric:
        case kByte:
            if (item == 'A') {
                writer.Codeword(kTextLatch);
                mode = kAlpha;
            } else if (item == 'B' || item == 'N') {
                mode = item == 'B' ? kByte : kNumeric;
            } else {
                return false;
            }
            break;
        }
    }
    writer.Close();
    return pos == length;
}

void FinishPdf417DataRegion(Pdf417Plan& plan)
{
    plan.codewords.resize(static_cast<size_t>(plan.dataCodewords), kTextLatch);
    plan.codewords[0] = plan.dataCodewords;
}

}  // namespace pdf417
