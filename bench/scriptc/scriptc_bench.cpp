// Compile speed in source lines and bytes per second: the Korvo compiler (the
// whole compile driver: link, image and listing included) against Lua's
// compiler (luaL_loadbuffer) on generated programs of 10,000 and 100,000 lines using
// declarations, array and range references, assignments, every expression
// form, comparisons, Find, If/While/Do/Forever, Execute, GoTo and labels.
// Prints the ratio of the two rates at each length and how the time grows with
// the length. Before any timing both programs of each length run once (the
// Korvo one on the processor) and must end with the same values.

#include <benchmark/benchmark.h>

#include "bench/BenchRun.h"
#include "bench/ScriptResults.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLengths[] = {10000, 100000};

struct Programs {
    std::string korvo;
    std::string lua;
};

// Korvo and Lua line for line; the structured statements stand in the first
// part, since block locations are 16-bit. Both languages give each line the
// same meaning: no operand goes negative where division rounds differently,
// ranges stay inside their texts, Find's 0-based position (-1 when missing) is
// Lua's less one, and every GoTo jumps forward to the next label.
Programs Generate(int length)
{
    Programs p;
    std::string& k = p.korvo;
    std::string& l = p.lua;
    k += "Int a, b, c, n [10], m [4] [5]\r\nBoolean ok, done, f [8]\r\n"
         "String s * 40, t * 40, names * 16 [6]\r\nProgram\r\n";
    l += "a, b, c, n, m = 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}\n"
         "for i = 1, 4 do m[i] = {0, 0, 0, 0, 0} end ok, done, f = false, false, {}\n"
         "s, t, names = '', '', {'', '', '', '', '', ''} for i = 1, 8 do f[i] = false end\n"
         "function main()\n";
    int lines = 4;
    int group = 0;
    auto line = [&](const std::string& korvo, const std::string& lua) {
        k += korvo + "\r\n";
        l += lua + "\n";
        ++lines;
    };
    line("b = 1", "b = 1");
    line("ok = TRUE", "ok = true");
    line("t = \"abcdefgh\"", "t = 'abcdefgh'");
    line("names[1] = \"abcdefghijklmnop\"", "names[2] = 'abcdefghijklmnop'");
    // The values both programs end with, as text.
    const std::pair<const char*, const char*> results[] = {
        {"String(a)", "tostring(a)"},
        {"String(b)", "tostring(b)"},
        {"String(c)", "tostring(c)"},
        {"String(ok)", "ok and 'TRUE' or 'FALSE'"},
        {"String(done)", "done and 'TRUE' or 'FALSE'"},
        {"s", "s"},
        {"t", "t"},
        {"names[1]", "names[2]"},
        {"String(n[2])", "tostring(n[3])"},
        {"String(m[1][2])", "tostring(m[2][3])"},
        {"String(m[3][4])", "tostring(m[4][5])"},
    };
    const int tail = int(std::size(results)) + 6;
    while (lines < length - tail) {
        const std::string g = std::to_string(group);
        if (group < 150) {
            line("If ((a < " + g + ") AND ok) Then (", "if (a < " + g + ") and ok then");
            line("  a = a * 2 + b - c / 3", "  a = a * 2 + b - c // 3");
            line(") Else (", "else");
            line("  s = \"text \" + t(1, 4)", "  s = 'text ' .. t:sub(2, 5)");
            line(")", "end");
            line("While (n[2] <> " + g + ") Do {", "while n[3] ~= " + g + " do");
            line("  n[2] = n[2] + 1", "  n[3] = n[3] + 1");
            line("}", "end");
            line("Do ( m[1][2] = m[1][2] - 1 ) While ((m[1][2] > 0))",
                 "repeat m[2][3] = m[2][3] - 1 until not (m[2][3] > 0)");
            line("Forever ( Exit )", "while true do break end");
        } else {
            const std::string next = std::to_string(group + 1);
            line("L" + g + ": NOP", "::L" + g + "::");
            line("b = Find(\"ab\", s, 0, CaseSensitive, Forward, c)",
                 "b = (string.find(s, 'ab', 1, true) or 0) - 1 c = b");
            line("ok = WildcardCompare(\"a*\", names[2]) OR (s = t)",
                 "ok = string.match(names[3], '^a') ~= nil or (s == t)");
            line("done = NOT CaseInsensitiveCompare(s <= \"zz\") AND f[3]", "done = not (s:lower() <= 'zz' and f[4])");
            line("SetLength(names[1], a & 15)", "names[2] = string.sub(names[2], 1, a & 15)");
            line("t = s + \"-\" + names[1](0, 3)", "t = s .. '-' .. string.sub(names[2], 1, 4)");
            line("Execute(Handler, t)", "handler(t)");
            line("m[3][4] = (a + b) * (c - -5) ^ ~a | 7", "m[4][5] = (a + b) * (c - -5) ~ ~a | 7");
            line("StringComparisonsAreCaseSensitiveByDefault", "-- default case");
            line("GoTo L" + next, "goto L" + next);
        }
        ++group;
    }
    const std::string last = std::to_string(group);
    line("L" + last + ": NOP", "::L" + last + "::");
    for (const auto& [korvo, lua] : results)
        line("OutputString(" + std::string(korvo) + ")", "results[#results + 1] = " + std::string(lua));
    line("End", "end");
    line("Routine Handler", "function handler(text)");
    line("  s = \"handled\"", "  s = 'handled'");
    line("End", "end");
    while (lines < length)
        line("REM padding", "-- padding");
    return p;
}

const Programs& Sources(int lines)
{
    static std::map<int, Programs> programs;
    auto found = programs.find(lines);
    if (found == programs.end()) found = programs.emplace(lines, Generate(lines)).first;
    return found->second;
}

void BM_Korvo(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const std::string& text = Sources(lines).korvo;
    std::u16string wide(text.begin(), text.end());
    HWSTRING source(wide.data(), unsigned(wide.size()), true, false);
    HSCRIPT_COMPILER compiler;
    HSTRING image(20, true);
    HWSTRING listing(20, true);
    unsigned codeSize = 0, dataSize = 0;
    for (auto _ : state) {
        if (!compiler.Compile(source, &image, &codeSize, &dataSize, &listing)) {
            std::string error;
            for (unsigned i = 0; i < compiler.ErrorText().Length; ++i)
                error.push_back(char(compiler.ErrorText().Buffer[i]));
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.Buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["code bytes"] = double(codeSize);
}

void BM_Lua(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const std::string& text = Sources(lines).lua;
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

std::string Name(const char* side, int lines) { return std::string(side) + "/" + std::to_string(lines); }

}  // namespace

int main(int argc, char** argv)
{
    for (int lines : kLengths) {
        // The Lua program's main appends its values to the table results.
        const Programs& programs = Sources(lines);
        const auto korvoResults = scriptresults::KorvoResults(programs.korvo),
                   luaResults =
                       scriptresults::LuaResults(programs.lua, "results = {} main() return table.unpack(results)");
        if (!scriptresults::Agree(korvoResults, luaResults, 11)) return 1;
        std::printf("both programs of %d lines end with %s\n", lines, scriptresults::Joined(korvoResults).c_str());
    }
    benchmark::RegisterBenchmark("korvo/compile", BM_Korvo)
        ->ArgsProduct({{std::begin(kLengths), std::end(kLengths)}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lua/load", BM_Lua)
        ->ArgsProduct({{std::begin(kLengths), std::end(kLengths)}})
        ->Unit(benchmark::kMillisecond);
    return benchrun::Run(
        argc, argv,
        [&](const benchrun::Figures& figures) {
            std::printf("\n| lines | Korvo (ms) | Lua (ms) | Korvo / Lua | MB/s |\n|---|---|---|---|---|\n");
            for (int lines : kLengths) {
                const double korvo = figures.Seconds(Name("korvo/compile", lines));
                const double lua = figures.Seconds(Name("lua/load", lines));
                const double mb = double(Sources(lines).korvo.size()) / 1e6;
                std::printf("| %d | %.2f | %.2f | %.2f (%s faster) | %.2f |\n", lines, korvo * 1e3, lua * 1e3,
                            korvo > 0 && lua > 0 ? korvo / lua : 0.0,
                            benchrun::Faster("Korvo", korvo, "Lua", lua).c_str(), korvo > 0 ? mb / korvo : 0.0);
            }
            const int shortest = kLengths[0], longest = kLengths[std::size(kLengths) - 1];
            const double growth =
                figures.Seconds(Name("korvo/compile", shortest)) > 0
                    ? figures.Seconds(Name("korvo/compile", longest)) / figures.Seconds(Name("korvo/compile", shortest))
                    : 0.0;
            std::printf(
                "(Korvo / Lua above 1: Lua is faster; %dx the lines cost Korvo %.1fx the time, linear is %dx)\n",
                longest / shortest, growth, longest / shortest);
        },
        /*medianOfFive*/ true);
}
