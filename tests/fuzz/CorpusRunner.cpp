// Runs a fuzz entry over every file of its kept corpus (ORV_FUZZ_CORPUS), in
// the normal build, so the corpus keeps its meaning without clang. A crash, a
// sanitizer report or a broken invariant (the entry aborts) fails the test; the
// file that was running is named first.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_HAS_ASAN 1
#endif
#endif
#ifdef ORV_HAS_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

char g_current[4096];

void NameCurrent()
{
    if (g_current[0] == '\0') return;
    static const char prefix[] = "\nfuzz corpus file: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, g_current, strlen(g_current));
    (void)!write(2, "\n", 1);
}

void OnFatalSignal(int signal)
{
    NameCurrent();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

TEST(FuzzCorpus, EveryFileRunsCleanly)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ORV_FUZZ_CORPUS))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus in " << ORV_FUZZ_CORPUS;

#ifdef ORV_HAS_ASAN
    __sanitizer_set_death_callback(NameCurrent);
#endif
    std::signal(SIGABRT, OnFatalSignal);
    std::signal(SIGSEGV, OnFatalSignal);
    for (const fs::path& file : files) {
        std::snprintf(g_current, sizeof g_current, "%s", file.c_str());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(in.good() || in.eof()) << file;
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << file;
    }
    g_current[0] = '\0';
    std::signal(SIGABRT, SIG_DFL);
    std::signal(SIGSEGV, SIG_DFL);
}

}  // namespace
