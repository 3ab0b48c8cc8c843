/*
 * Turns frames into printable text and keeps the newest lines for threads that search or wait on
 * them. One mutex guards the lines and the echo stream. Add stores a line, echoes it and then
 * wakes the threads in WaitFor, which search again.
 */
#include "tools/devsim/FrameLog.h"

#include <algorithm>

namespace devsim {
namespace {

constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                           "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                           "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace

std::string Readable(const std::string& bytes, size_t limit)
{
    std::string out;
    size_t n = std::min(bytes.size(), limit);
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test below and
        // index before the table.
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20) {
            out += '<';
            out += kControlNames[b];
            out += '>';
        } else if (b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<0x%02X>", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    if (bytes.size() > n) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

void FrameLog::SetEcho(FILE* stream)
{
    std::lock_guard lock(m_mutex);
    m_echo = stream;
}

void FrameLog::Add(const std::string& line)
{
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        // Each call adds one line, so removing one is enough to hold the limit.
        if (m_lines.size() > m_keep) m_lines.pop_front();
        if (m_echo) {
            std::fprintf(m_echo, "%s\n", line.c_str());
            std::fflush(m_echo);
        }
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    m_changed.notify_all();
}

std::vector<std::string> FrameLog::Lines() const
{
    std::lock_guard lock(m_mutex);
    return {m_lines.begin(), m_lines.end()};
}

bool FrameLog::Contains(const std::string& part) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

bool FrameLog::WaitFor(const std::string& part, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before any waiting, so a line logged earlier matches immediately.
    // Call Clear first when only a new line should count.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::any_of(m_lines.begin(), m_lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    });
}

void FrameLog::Clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

}  // namespace devsim
