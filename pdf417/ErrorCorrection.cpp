#include "pdf417/ErrorCorrection.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pdf417 {
namespace {

constexpr uint32_t kPrime = 929;
constexpr int kLevels = 9;

// Coefficients of the generator polynomial with the roots 3^1 .. 3^k, lowest order
// first, without the leading 1; the polynomial of level L starts at offset 2^(L+1) - 2.
std::array<uint32_t, 1022> BuildGenerators()
{
    std::array<uint32_t, 1022> all{};
    size_t offset = 0;
    for (int level = 0; level < kLevels; ++level) {
        const int k = 2 << level;
        std::array<int32_t, 513> g{};  // g[j]: coefficient of x^j
        g[0] = 1;
        int32_t root = 1;
        for (int degree = 1; degree <= k; ++degree) {
            root = root * 3 % kPrime;
            // g(x) *= (x - root)
            for (int j = degree; j >= 0; --j) {
                const int32_t shifted = j > 0 ? g[j - 1] : 0;
                g[j] = (shifted + (kPrime - root) * g[j] % kPrime) % kPrime;
            }
        }
        for (int j = 0; j < k; ++j)
            all[offset + j] = static_cast<uint32_t>(g[j]);
        offset += k;
    }
    return all;
}

// Built once, on first use: as a constant expression it takes more steps than
// clang allows.
const std::array<uint32_t, 1022>& Generators()
{
    static const std::array<uint32_t, 1022> all = BuildGenerators();
    return all;
}

}  // namespace

void ComputePdf417CheckCodewords(Pdf417Plan& plan)
{
    const int k = plan.checkCodewords;
    int level = 0;
    while ((2 << level) < k)
        ++level;
    const uint32_t* a = Generators().data() + (2 << level) - 2;

    // The remainder of data(x) * x^k divided by the generator, by the shift register.
    // The register slides down a buffer instead of its entries moving up: at data
    // codeword i it is buffer[n - i .. n - i + k), lowest order first, so each step
    // adds one term to every entry in place, with no dependence between entries.
    // An entry gathers at most k terms below 929^2 before it reaches the top
    // (512 x 863041 < 2^32), so only the feedback needs reducing on the way.
    const int n = plan.dataCodewords;
    std::vector<uint32_t> buffer(static_cast<size_t>(n + k), 0);
    for (int i = 0; i < n; ++i) {
        uint32_t* c = buffer.data() + (n - i - 1);
        const uint32_t t = (static_cast<uint32_t>(plan.codewords[i]) + c[k]) % kPrime;
        for (int j = 0; j < k; ++j)
            c[j] += kPrime * kPrime - t * a[j];
    }
    const uint32_t* c = buffer.data();
    for (int j = k - 1; j >= 0; --j)
        plan.codewords.push_back(static_cast<int32_t>((kPrime - c[j] % kPrime) % kPrime));
}

}  // namespace pdf417
