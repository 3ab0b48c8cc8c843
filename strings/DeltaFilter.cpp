#include "strings/DeltaFilter.h"

#include <cstring>

#include "strings/HString.h"

namespace {

bool StrideFits(const HSTRING* data, int stride) { return stride >= 1 && unsigned(stride) <= data->Length; }

}  // namespace

void DeltaEncode(HSTRING* data, int stride)
{
    if (!StrideFits(data, stride)) return;
    unsigned char* b = data->Buffer;
    // Downwards, so every difference is taken from values not yet filtered.
    for (unsigned i = data->Length; i-- > unsigned(stride);)
        b[i] = (unsigned char)(b[i] - b[i - stride]);
}

void DeltaDecode(HSTRING* data, int stride)
{
    if (!StrideFits(data, stride)) return;
    unsigned char* b = data->Buffer;
    const unsigned length = data->Length;
    unsigned i = unsigned(stride);
    // With a stride of a block or more, a block's sums take nothing from the block
    // itself: a row of an image goes a block at a time.
    constexpr unsigned kBlock = 16;
    if (unsigned(stride) >= kBlock) {
        for (; i + kBlock <= length; i += kBlock) {
            unsigned char sum[kBlock], before[kBlock];
            std::memcpy(sum, b + i, kBlock);
            std::memcpy(before, b + i - stride, kBlock);
            for (unsigned k = 0; k < kBlock; ++k)
                sum[k] = (unsigned char)(sum[k] + before[k]);
            std::memcpy(b + i, sum, kBlock);
        }
    }
    for (; i < length; ++i)
        b[i] = (unsigned char)(b[i] + b[i - stride]);
}
