// Run speed of the Korvo processor against Lua 5.4 on one algorithm written in
// both languages: nested loops with integer arithmetic and comparisons, and a
// string built up and reset. Reports inner-loop iterations per second for both
// (the common unit), the processor's instructions per second, and the ratio.
#include <benchmark/benchmark.h>

#include "bench/BenchRun.h"
#include "scriptc/HScriptCompiler.h"
#include "scriptvm/HScriptProcessor.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <string>

namespace {

constexpr int kOuter = 20000;
constexpr int kInner = 10;

const std::string kKorvo =
    "Int i, j, acc\r\nString s * 64\r\nProgram\r\n"
    "i = 0\r\nacc = 0\r\n"
    "While (i < " + std::to_string(kOuter) + ") {\r\n"
    "  j = 0\r\n"
    "  While (j < " + std::to_string(kInner) + ") { acc = acc + j * 3 - i / 7\r\n j = j + 1 }\r\n"
    "  s = s + \"ab\"\r\n"
    "  If ((i / 30) * 30 = i) ( s = \"\" )\r\n"
    "  i = i + 1\r\n"
    "}\r\nEnd\r\n";

const std::string kLua =
    "local i, acc, s = 0, 0, ''\n"
    "while i < " + std::to_string(kOuter) + " do\n"
    "  local j = 0\n"
    "  while j < " + std::to_string(kInner) + " do acc = acc + j * 3 - i // 7; j = j + 1 end\n"
    "  s = s .. 'ab'\n"
    "  if (i // 30) * 30 == i then s = '' end\n"
    "  i = i + 1\n"
    "end\n"
    "return acc\n";

class CountingProcessor : public HSCRIPT_PROCESSOR {
public:
    uint64_t instructions = 0;
    std::string errors;
    void Idle() override { ++instructions; }
    void LogError(const char* text) override { errors += text; }
};

HSTRING CompileKorvo() {
    HSCRIPT_COMPILER compiler;
    const std::u16string wide(kKorvo.begin(), kKorvo.end());
    HWSTRING source(wide.data(), unsigned(wide.size()), true, false);
    HSTRING image(20, true);
    HWSTRING listing(20, true);
    unsigned code = 0, data = 0;
    if (!compiler.Compile(source, &image, &code, &data, &listing)) {
        std::fprintf(stderr, "Korvo program does not compile\n");
        std::abort();
    }
    return image;
}

double g_korvoRate = 0, g_luaRate = 0;

void BM_Korvo(benchmark::State& state) {
    const HSTRING image = CompileKorvo();
    CountingProcessor processor;
    for (auto _ : state) {
        processor.instructions = 0;
        processor.Run(image.Buffer, image.Length, u"", 0, u"", 0, 0);
    }
    if (!processor.errors.empty()) state.SkipWithError(processor.errors.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kOuter * kInner);
    state.counters["instructions/s"] = benchmark::Counter(
        double(processor.instructions) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["instructions/run"] = double(processor.instructions);
}
BENCHMARK(BM_Korvo)->Unit(benchmark::kMillisecond);

void BM_Lua(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, kLua.data(), kLua.size(), "bench") != LUA_OK) std::abort();
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) std::abort();
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetItemsProcessed(int64_t(state.iterations()) * kOuter * kInner);
}
BENCHMARK(BM_Lua)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's iteration rate to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end()) continue;
            if (run.benchmark_name().rfind("BM_Korvo", 0) == 0) g_korvoRate = items->second;
            if (run.benchmark_name().rfind("BM_Lua", 0) == 0) g_luaRate = items->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return benchrun::Run(argc, argv, reporter, [] {
        if (g_korvoRate > 0 && g_luaRate > 0)
            std::printf("Korvo / Lua inner-loop iterations per second: %.3f\n", g_korvoRate / g_luaRate);
    });
}
