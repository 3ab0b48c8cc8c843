#pragma once
// Temporary files for the image tests: bytes in, bytes out, and a file object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/CFile.h"
#include "tests/framework/TempDir.h"

// In a folder of this process's own, removed when the process ends.
inline std::string TestPath(const std::string& name)
{
    static const TempDir folder;
    return (folder.Path() / name).string();
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
