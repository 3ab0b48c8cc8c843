// libFuzzer target: the compiler on arbitrary source (each byte one character),
// with the listing and the image read back when it compiles.
#include "scriptc/HScriptCompiler.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text(data, data + size);
    HWSTRING source(text.data(), unsigned(text.size()), true, false);
    HSCRIPT_COMPILER compiler;
    HSTRING image(20, true);
    HWSTRING listing(20, true);
    unsigned codeSize = 0, dataSize = 0;
    compiler.SetFlags(IMAGE_EVERYTHING);
    // Every reference field lies in the code; line-map spans are contiguous.
    compiler.SetObserver([](const HSCRIPT_PROGRAM& program, const HLINE_MAP& lineMap) {
        for (const HSYMBOL& r : program.References().Entries())
            if (uint64_t(r.location) + 4 > program.CodeLength()) std::abort();
        uint32_t end = 0;
        for (const HLINE_MAP_ENTRY& e : lineMap.Entries()) {
            if (e.codeStart != end) std::abort();
            end = e.codeStart + e.codeLength;
        }
        if (end > program.CodeLength()) std::abort();
    });
    if (compiler.Compile(source, &image, &codeSize, &dataSize, &listing)) {
        HSCRIPT_PROGRAM program;
        if (program.ReadImage(image) != 0 || program.CodeLength() != codeSize) std::abort();
    } else if (compiler.ErrorText().Length == 0) {
        std::abort();  // a failure always says why
    }
    return 0;
}
