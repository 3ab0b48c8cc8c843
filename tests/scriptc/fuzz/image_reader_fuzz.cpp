// libFuzzer target: the image reader on arbitrary bytes, as given and with the
// header's length and CRC made right (so that mutations reach the sections),
// then the writer on whatever it accepted: a read program must write and read
// back cleanly.
#include "scriptc/HScriptProgram.h"
#include "strings/Crc16.h"

#include <cstdlib>
#include <vector>

static void ReadAndRewrite(const uint8_t* data, size_t size)
{
    HSCRIPT_PROGRAM program;
    if (program.ReadImage(data, unsigned(size)) > IMG_UNKNOWN_SECTION) return;
    HSTRING image(20, true);
    program.WriteImage(&image, IMAGE_EVERYTHING);
    HSCRIPT_PROGRAM again;
    if (again.ReadImage(image) != 0) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndRewrite(data, size);
    if (size < 6) return 0;
    std::vector<uint8_t> sealed(data, data + size);
    for (int i = 0; i < 4; ++i)
        sealed[2 + i] = uint8_t(size >> (8 * i));
    const unsigned crc = CalculateCrc16(sealed.data() + 2, int(size - 2));
    sealed[0] = uint8_t(crc);
    sealed[1] = uint8_t(crc >> 8);
    ReadAndRewrite(sealed.data(), sealed.size());
    return 0;
}
