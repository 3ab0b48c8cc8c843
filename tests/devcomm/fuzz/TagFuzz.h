// The fuzz entry for the parsers of device bytes: the tagged command (whole
// frames, replies) and the tagged data table. Shared by the libFuzzer target
// and by the corpus test that the sanitizer build runs.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
