// The fuzz entry for command-list files: the bytes as a file read by
// CCommandList::Read. The lines hold no line end (a zero byte stays in its
// line), the first line is current, and the file form written back reads to
// the same lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommandList.h"

namespace {

const std::string& FilePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orv-list-fuzz-" + std::to_string(getpid()) + ".txt")).string();
    return path;
}

void WriteFile(const std::string& bytes)
{
    FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(std::string(reinterpret_cast<const char*>(data), size));
    CCommandList list;
    if (!list.Read(FilePath().c_str())) std::abort();
    if (list.m_nCurrent != (list.GetCount() ? 0 : -1)) std::abort();
    for (const CString& line : list.Lines())
        for (int i = 0; i < line.GetLength(); ++i)
            if (line[i] == '\r' || line[i] == '\n') std::abort();
    if (list.GetCount() == 0) return 0;

    const std::vector<CString> lines = list.Lines();
    if (!list.Write(FilePath().c_str())) std::abort();
    CCommandList again;
    if (!again.Read(FilePath().c_str()) || again.Lines() != lines) std::abort();
    std::remove(FilePath().c_str());
    return 0;
}
