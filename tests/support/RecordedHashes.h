#pragma once
// Output held still by hashes: a test puts each group of what it makes (a
// compiler's images, an encoder's symbols) into one 64-bit hash and compares the
// groups with those a kept file records, one "<hex> <group>" line each, so a
// change of any byte shows as the group whose hash moved. With the file's
// switch set to 1 in the environment, the test rewrites its groups in the file
// from the code as it stands instead, and the diff shows which groups moved.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

// FNV-1a, 64 bits.
class Fnv1aHash {
public:
    void Add(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            m_value = (m_value ^ p[i]) * 0x100000001B3ull;
    }
    // Its length first, so two texts never run together.
    void Add(std::string_view text)
    {
        Add(uint64_t(text.size()));
        Add(text.data(), text.size());
    }
    void Add(uint64_t value) { Add(&value, sizeof value); }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

// Group name -> hash.
using RecordedHashes = std::map<std::string, uint64_t>;

// A kept file and what its hashes hold.
struct RecordedFile {
    std::string path;
    const char* writeSwitch;  // the environment variable that rewrites it
    const char* what;         // for the messages: "the symbols"
    // Groups that may come and go (a corpus that runs merge into and out of);
    // those still made are compared.
    std::function<bool(const std::string& group)> mayComeAndGo = [](const std::string&) { return false; };
};

inline RecordedHashes ReadRecordedHashes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    RecordedHashes kept;
    std::string hex, name;
    while (in >> hex >> name)
        kept[name] = std::strtoull(hex.c_str(), nullptr, 16);
    return kept;
}

inline void WriteRecordedHashes(const std::string& path, const RecordedHashes& hashes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (const auto& [name, hash] : hashes) {
        char line[160];
        std::snprintf(line, sizeof line, "%016llx %s\n", static_cast<unsigned long long>(hash), name.c_str());
        out << line;
    }
}

// The kept groups under prefix against those made now: a changed hash, a kept
// group no longer made and a made group not kept each fail. With the switch
// set, the file's groups under prefix are replaced by now and the test skips.
inline void CheckRecordedHashes(const RecordedFile& file, const std::string& prefix, const RecordedHashes& now)
{
    RecordedHashes kept = ReadRecordedHashes(file.path);
    if (const char* write = std::getenv(file.writeSwitch); write && *write == '1') {
        std::erase_if(kept, [&](const auto& e) { return e.first.rfind(prefix, 0) == 0; });
        kept.insert(now.begin(), now.end());
        WriteRecordedHashes(file.path, kept);
        GTEST_SKIP() << "wrote " << file.path;
    }
    unsigned compared = 0;
    for (const auto& [group, hash] : kept) {
        if (group.rfind(prefix, 0) != 0) continue;
        ++compared;
        const auto it = now.find(group);
        if (it == now.end() && file.mayComeAndGo(group)) continue;
        if (it == now.end()) {
            ADD_FAILURE() << group << ": no longer made";
            continue;
        }
        EXPECT_EQ(it->second, hash) << group << ": " << file.what << " changed";
    }
    EXPECT_GT(compared, 0u) << "no kept hashes under " << prefix << " in " << file.path;
    for (const auto& [group, hash] : now)
        EXPECT_TRUE(kept.count(group) || file.mayComeAndGo(group)) << group << ": not among the kept hashes";
}

}  // namespace test_support
