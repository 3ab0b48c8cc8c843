#pragma once
// Temporary files for the image tests: bytes in, bytes out, and a file object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "framework/CFile.h"

inline std::string TestPath(const std::string& name)
{
    return (std::filesystem::path(::testing::TempDir()) / ("orv_imaging_" + std::to_string(getpid()) + "_" + name))
        .string();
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
