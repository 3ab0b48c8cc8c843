// Runs each input through the processor: a crash, a sanitizer report or a hang
// (the recorder stops a run after a bounded number of instructions) is a fault.
#include "tests/scriptvm/KorvoAsm.h"
#include "tests/scriptvm/Recorder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvo_test::Recorder recorder;
    recorder.instructionLimit = 5000;
    recorder.host = "host data";
#ifdef FUZZ_RAW_IMAGE
    recorder.Run(std::vector<uint8_t>(data, data + size), u"12-3/4 ABC", u"SRC");
#else
    if (size < 3) return 0;
    recorder.Run(korvo_asm::FuzzInputImage(data, size), u"12-3/4 ABC", u"SRC");
#endif
    return 0;
}
