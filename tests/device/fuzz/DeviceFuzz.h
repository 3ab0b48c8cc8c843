// The fuzz entry for what the device object reads from the line: the framing
// decision on a status reply, the decoding of marked bytes in the port's reads
// and the run-length decompaction of a received image. Shared by the libFuzzer
// target and by the tests that the sanitizer build runs.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
