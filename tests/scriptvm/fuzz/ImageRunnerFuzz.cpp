// Runs each input through the processor: a crash, a sanitizer report or a hang
// (the recorder stops a run after a bounded number of instructions) is a fault.
#include "KorvoAsm.h"
#include "Recorder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvo_test::Recorder recorder;
    recorder.instructionLimit = 5000;
    recorder.host = "host data";
#ifdef FUZZ_RAW_IMAGE
    recorder.Run(std::vector<uint8_t>(data, data + size), u"12-3/4 ABC", u"SRC");
#else
    if (size < 3) return 0;
    const uint32_t main = data[0], dataSize = data[1] | uint32_t(data[2]) << 8;
    const korvo_asm::Bytes code(data + 3, data + size);
    std::vector<korvo_asm::Initializer> inits;
    if (dataSize >= 2) inits.push_back(korvo_asm::WideVariable(0, uint16_t(dataSize / 4)));
    recorder.Run(korvo_asm::Image(code, dataSize, inits, code.empty() ? 0 : main % code.size()),
                 u"12-3/4 ABC", u"SRC");
#endif
    return 0;
}
