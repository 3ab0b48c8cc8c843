#pragma once
// An object's archive form as bytes, through a temporary file as the program
// writes it, and the pieces to lay such bytes out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "framework/CArchive.h"
#include "framework/CFile.h"

namespace archivebytes {

inline std::string TempPath(const char* tag)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("orv-archive-") + tag + "-" + std::to_string(getpid())))
        .string();
}

inline std::string Store(CObject& object)
{
    const std::string path = TempPath("store");
    {
        CFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive archive(&file, CArchive::store);
        object.Serialize(archive);
        archive.Close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Loads object from bytes; true when every byte was read. An archive
// exception goes to the caller.
inline bool Load(CObject& object, const std::string& bytes)
{
    const std::string path = TempPath("load");
    std::ofstream(path, std::ios::binary) << bytes;
    CFile file;
    const bool opened = file.Open(path.c_str(), CFile::modeRead);
    std::filesystem::remove(path);
    if (!opened) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    CArchive archive(&file, CArchive::load);
    object.Serialize(archive);
    char extra;
    return archive.Read(&extra, 1) == 0;
}

// A 32-bit count or value, low byte first.
inline std::string U32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// A string shorter than 255 bytes: its length byte, then its bytes.
inline std::string Str(const std::string& s) { return char(s.size()) + s; }

}  // namespace archivebytes
