// What a Korvo program and a Lua chunk end with, as texts, for the benches
// that hold the two languages to the same meaning before timing them: the
// Korvo program's OutputString texts, the Lua chunk's return values.
#pragma once

#include "scriptc/HScriptCompiler.h"
#include "scriptvm/HScriptProcessor.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <string>
#include <vector>

namespace scriptresults {

// The compiled image of source; false with the compiler's error text.
inline bool CompileKorvo(const std::string& source, HSTRING* image, std::string* error)
{
    HSCRIPT_COMPILER compiler;
    const std::u16string wide(source.begin(), source.end());
    HWSTRING text(wide.data(), unsigned(wide.size()), true, false);
    HWSTRING listing(20, true);
    unsigned code = 0, data = 0;
    if (compiler.Compile(text, image, &code, &data, &listing)) return true;
    error->clear();
    for (unsigned i = 0; i < compiler.ErrorText().Length; ++i)
        error->push_back(char(compiler.ErrorText().Buffer[i]));
    return false;
}

// A processor that keeps what the program outputs and logs.
class OutputProcessor : public HSCRIPT_PROCESSOR {
public:
    std::vector<std::string> output;
    std::string errors;
    void LogError(const char* text) override { errors += text; }
    bool OutputString(int, int, int, const HSTRING* text) override
    {
        output.emplace_back(reinterpret_cast<const char*>(text->Buffer), text->Length);
        return true;
    }
};

// The program's output texts, then "error: " and its errors, if any.
inline std::vector<std::string> KorvoResults(const std::string& source)
{
    HSTRING image(20, true);
    std::string error;
    if (!CompileKorvo(source, &image, &error)) return {"error: " + error};
    OutputProcessor processor;
    processor.Run(image.Buffer, image.Length, u"", 0, u"", 0, 0);
    if (!processor.errors.empty()) processor.output.push_back("error: " + processor.errors);
    return processor.output;
}

// The return values of chunk or, when then is given, of then run after chunk,
// as Lua's tostring writes them; or the error.
inline std::vector<std::string> LuaResults(const std::string& chunk, const char* then = nullptr)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<std::string> results;
    int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "bench");
    if (status == LUA_OK && then) {
        status = lua_pcall(L, 0, 0, 0);
        if (status == LUA_OK) status = luaL_loadstring(L, then);
    }
    const int base = lua_gettop(L) - 1;
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        results.push_back(std::string("error: ") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?"));
    } else {
        const int top = lua_gettop(L);  // each text goes on the stack
        for (int i = base + 1; i <= top; ++i)
            results.push_back(luaL_tolstring(L, i, nullptr));
    }
    lua_close(L);
    return results;
}

inline std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "\"" : " \"") + t + "\"";
    return out;
}

// True when both sides end with the same count texts; otherwise says how they differ.
inline bool Agree(const std::vector<std::string>& korvo, const std::vector<std::string>& lua, size_t count)
{
    if (korvo == lua && korvo.size() == count) return true;
    std::fprintf(stderr, "the two programs disagree: Korvo %s, Lua %s\n", Joined(korvo).c_str(), Joined(lua).c_str());
    return false;
}

}  // namespace scriptresults
