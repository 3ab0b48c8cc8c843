#include "strings/DeltaFilter.h"

#include "strings/HString.h"

namespace {

bool StrideFits(const HSTRING* data, int stride)
{
    return stride >= 1 && unsigned(stride) <= data->Length;
}

}  // namespace

void DeltaEncode(HSTRING* data, int stride)
{
    if (!StrideFits(data, stride))
        return;
    unsigned char* b = data->Buffer;
    // Downwards, so every difference is taken from values not yet filtered.
    for (unsigned i = data->Length; i-- > unsigned(stride);)
        b[i] = (unsigned char)(b[i] - b[i - stride]);
}

void DeltaDecode(HSTRING* data, int stride)
{
    if (!StrideFits(data, stride))
        return;
    unsigned char* b = data->Buffer;
    for (unsigned i = unsigned(stride); i < data->Length; ++i)
        b[i] = (unsigned char)(b[i] + b[i - stride]);
}
