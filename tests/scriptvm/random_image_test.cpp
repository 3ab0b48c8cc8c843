// Random code in well-formed images: whatever the bytes, a run ends (the
// recorder stops it after a bounded number of instructions) without touching
// memory outside its spaces. Meant to run under the sanitizers.
#include "KorvoAsm.h"
#include "RandomCode.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvo_asm;
using korvo_test::Recorder;

namespace {

TEST(RandomImages, RunCleanly)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 10000; ++round) {
        const size_t length = 1 + rng() % 200;
        const uint32_t dataSize = rng() % 64;
        std::vector<Initializer> inits;
        if (dataSize >= 2) inits.push_back({uint32_t(rng() % (dataSize - 1)), {uint8_t(rng()), 0}});
        Recorder r;
        r.instructionLimit = 2000;
        r.host = std::string(rng() % 4000, 'h');
        r.Run(Image(RandomCode(rng, length), dataSize, inits, uint32_t(rng() % length)), u"12-3/4 ABC", u"SRC",
              int(rng() % 16));
        ASSERT_FALSE(r.IsRunning());
    }
}

}  // namespace
