#pragma once
// What the simulator received and sent, one readable line per frame, with
// control characters spelled out ("<SYN>M<CR>232BAD?."). Tests wait on it; a
// person can watch it on standard error.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

// Bytes below 0x20 as <NAME>, 0x7F and above as <0xNN>, the rest as themselves.
std::string Readable(const std::string& bytes, size_t limit = 256);

class FrameLog {
public:
    explicit FrameLog(size_t keep = 10000) : m_keep(keep) {}

    void SetEcho(FILE* stream);
    void Add(const std::string& line);

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& part) const;
    // Waits until a line contains part; false when the time runs out.
    bool WaitFor(const std::string& part, std::chrono::milliseconds timeout) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::string> m_lines;
    size_t m_keep;
    FILE* m_echo = nullptr;
};

}  // namespace devsim
