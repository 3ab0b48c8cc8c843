// Run speed of the Korvo processor against Lua 5.4 on one algorithm written in
// both languages: nested loops with integer arithmetic and comparisons, and a
// string built up and reset. Reports inner-loop iterations per second for both
// (the common unit), the processor's instructions per second, and the ratio.
// Before any timing, both programs run once and must give the same sum and
// the same final string.
#include <benchmark/benchmark.h>

#include "bench/BenchRun.h"
#include "bench/ScriptResults.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kOuter = 20000;
constexpr int kInner = 10;

const std::string kKorvo = "Int i, j, acc\r\nString s * 64\r\nProgram\r\n"
                           "i = 0\r\nacc = 0\r\n"
                           "While (i < " +
                           std::to_string(kOuter) +
                           ") {\r\n"
                           "  j = 0\r\n"
                           "  While (j < " +
                           std::to_string(kInner) +
                           ") { acc = acc + j * 3 - i / 7\r\n j = j + 1 }\r\n"
                           "  s = s + \"ab\"\r\n"
                           "  If ((i / 30) * 30 = i) ( s = \"\" )\r\n"
                           "  i = i + 1\r\n"
                           "}\r\n"
                           "OutputString(String(acc))\r\nOutputString(s)\r\nEnd\r\n";

const std::string kLua = "local i, acc, s = 0, 0, ''\n"
                         "while i < " +
                         std::to_string(kOuter) +
                         " do\n"
                         "  local j = 0\n"
                         "  while j < " +
                         std::to_string(kInner) +
                         " do acc = acc + j * 3 - i // 7; j = j + 1 end\n"
                         "  s = s .. 'ab'\n"
                         "  if (i // 30) * 30 == i then s = '' end\n"
                         "  i = i + 1\n"
                         "end\n"
                         "return acc, s\n";

// Counts its idle calls: with an interval of 1, the instructions run.
class CountingProcessor : public scriptresults::OutputProcessor {
public:
    explicit CountingProcessor(unsigned idleInterval = kDefaultIdleInterval) { SetIdleInterval(idleInterval); }
    uint64_t idleCalls = 0;
    void Idle() override { ++idleCalls; }
};

HSTRING CompileKorvo()
{
    HSTRING image(20, true);
    std::string error;
    if (!scriptresults::CompileKorvo(kKorvo, &image, &error)) {
        std::fprintf(stderr, "Korvo program does not compile: %s\n", error.c_str());
        std::abort();
    }
    return image;
}

void BM_Korvo(benchmark::State& state)
{
    const HSTRING image = CompileKorvo();
    // The instructions of a run, counted once outside the timed runs, which
    // keep the processor's own idle interval.
    CountingProcessor counter(1);
    counter.Run(image.Buffer, image.Length, u"", 0, u"", 0, 0);
    CountingProcessor processor;
    for (auto _ : state) {
        processor.output.clear();
        processor.Run(image.Buffer, image.Length, u"", 0, u"", 0, 0);
    }
    if (!processor.errors.empty()) state.SkipWithError(processor.errors.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kOuter * kInner);
    state.counters["instructions/s"] =
        benchmark::Counter(double(counter.idleCalls) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["instructions/run"] = double(counter.idleCalls);
}
BENCHMARK(BM_Korvo)->Unit(benchmark::kMillisecond);

void BM_Lua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, kLua.data(), kLua.size(), "bench") != LUA_OK) std::abort();
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 2, 0) != LUA_OK) std::abort();
        lua_pop(L, 2);
    }
    lua_close(L);
    state.SetItemsProcessed(int64_t(state.iterations()) * kOuter * kInner);
}
BENCHMARK(BM_Lua)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const auto korvoResults = scriptresults::KorvoResults(kKorvo), luaResults = scriptresults::LuaResults(kLua);
    if (!scriptresults::Agree(korvoResults, luaResults, 2)) return 1;
    return benchrun::Run(argc, argv, [sum = korvoResults[0]](const benchrun::Figures& figures) {
        const double korvo = figures.Seconds("BM_Korvo"), lua = figures.Seconds("BM_Lua");
        std::printf("\n%-16s %10s %10s %14s %12s\n", "program", "Korvo ms", "Lua ms", "Korvo/Lua t", "faster");
        std::printf("%-16s %10.2f %10.2f %14.2f %12s\n", "loops + string", korvo * 1e3, lua * 1e3,
                    korvo > 0 && lua > 0 ? korvo / lua : 0.0, benchrun::Faster("Korvo", korvo, "Lua", lua).c_str());
        std::printf("(same algorithm and result: sum %s; Korvo/Lua t above 1: Lua is faster)\n", sum.c_str());
    });
}
