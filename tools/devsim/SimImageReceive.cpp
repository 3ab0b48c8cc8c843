/*
 * Takes pictures from the host through an input filter and builds raw picture pushes for the other
 * direction. Filter runs each byte through a state machine under m_mutex: HoldsCommand holds back
 * what may be an upload command, StartCode reads the fixed-length header, TakeCode decodes pixels
 * until enough are there, and Finish stores the result and returns to watching. A command, header
 * or escape may be split between reads, since the unfinished part is kept in members. The encoding
 * functions are static and share none of that state.
 */
#include "tools/devsim/SimImageReceive.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

constexpr size_t kHeaderLength = 36;
constexpr const char* kSendHeader = "]!!)8bT(";
// A host that stops in the middle of the code for this long has given up.
constexpr auto kAbandonAfter = std::chrono::seconds(2);

// What a frame must start with: SYN 'M' CR and "imgput" in either case.
const std::string kCommandStart = std::string("\x16M\r") + "imgput";

// Compares only as much of the start as has arrived, so true can mean "not yet ruled out". SYN,
// 'M' and CR must match exactly; letters from index 3 on ignore case.
bool PrefixMatches(const std::string& held)
{
    for (size_t i = 0; i < held.size() && i < kCommandStart.size(); ++i) {
        const char want = kCommandStart[i];
        const char got = i >= 3 ? static_cast<char>(std::tolower(static_cast<unsigned char>(held[i]))) : held[i];
        if (got != want) return false;
    }
    return true;
}

// atoi gives 0 for a field without digits, which StartCode then refuses for width and height. The
// whole header must be there, as substr throws when the position lies past the end.
int Field(const std::string& header, size_t at) { return std::atoi(header.substr(at, 4).c_str()); }

}  // namespace

SimImageReceive::SimImageReceive(DeviceSimulator& sim)
{
    sim.AddInputFilter([this](DeviceSimulator& s, const std::string& bytes) { return Filter(s, bytes); });
}

std::vector<FrameBufferImage> SimImageReceive::Images() const
{
    std::lock_guard lock(m_mutex);
    return m_images;
}

void SimImageReceive::SetRefuse(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuse = refuse;
}

// Returns true when b was held or dealt with, and false when the caller must append b to passed
// itself. Bytes held earlier are appended here first, so the frame reader sees the input in its
// original order.
bool SimImageReceive::HoldsCommand(DeviceSimulator& sim, uint8_t b, std::string& passed)
{
    if (m_held.empty() && b != wire::SYN) return false;
    m_held += static_cast<char>(b);
    if (!PrefixMatches(m_held)) {
        // Not this command: what was held goes on, the new byte may start a frame of its own.
        std::string rest = m_held;
        m_held.clear();
        rest.pop_back();
        passed += rest;
        if (b == wire::SYN) {
            m_held = std::string(1, static_cast<char>(b));
            return true;
        }
        return false;
    }
    if (m_held.size() <= kCommandStart.size()) return true;
    // After "imgput": the buffer digits, then "N" and ".".
    const char c = static_cast<char>(b);
    if (std::isdigit(static_cast<unsigned char>(c)) || c == 'N' || c == 'n') return true;
    const std::string tail = m_held.substr(kCommandStart.size());
    // The tail needs at least one digit, 'N' and '.'. A tail of "1N2N." gets this far, but its
    // "1N2" fails the digit test below and goes to the menu.
    if (c == '.' && tail.size() >= 3 && (tail[tail.size() - 2] == 'N' || tail[tail.size() - 2] == 'n')) {
        const std::string digits = tail.substr(0, tail.size() - 2);
        if (digits.find_first_not_of("0123456789") == std::string::npos && !digits.empty()) {
            m_held.clear();
            if (m_refuse) {
                sim.Log().Add("image receive: buffer " + digits + " refused");
                sim.Send("IMGPUT" + digits + "N" + std::string(1, static_cast<char>(wire::NAK)) + ".");
                return true;
            }
            m_current = FrameBufferImage{};
            m_current.buffer = std::atoi(digits.c_str());
            m_state = State::Header;
            sim.Log().Add("image receive: buffer " + digits);
            sim.Send("IMGPUT" + digits + "N" + std::string(1, static_cast<char>(wire::ACK)) + ".");
            return true;
        }
    }
    // Some other command that starts the same way: the menu answers it.
    passed += m_held;
    m_held.clear();
    return true;
}

void SimImageReceive::StartCode(DeviceSimulator& sim)
{
    const std::string& h = m_current.header;
    m_current.width = Field(h, 8);
    m_current.height = Field(h, 12);
    m_current.left = Field(h, 16);
    m_current.top = Field(h, 20);
    m_current.right = Field(h, 24);
    m_current.bottom = Field(h, 28);
    m_current.step = Field(h, 32);
    const bool sane = h.compare(0, 8, kSendHeader) == 0 && m_current.width > 0 && m_current.height > 0;
    if (!sane) {
        sim.Log().Add("image receive: bad header " + h.substr(0, 8));
        // h refers into m_current, which Finish moves away and resets, so it must not be read
        // after this call.
        Finish(sim, false);
        return;
    }
    m_pixelsWanted = static_cast<size_t>(m_current.width) * static_cast<size_t>(m_current.height);
    m_pendingNibbles = 0;
    m_predictor = 0;
    m_state = State::Code;
}

// Works nibble by nibble, the high one first, and keeps an unfinished escape in members because it
// can straddle two bytes. For 0x80 0x53 the nibbles 8, 0, 5 give pixel 5, and 3 is added to it for
// pixel 8.
bool SimImageReceive::TakeCode(uint8_t b)
{
    m_current.code.push_back(b);
    for (int code : {b >> 4, b & 0xF}) {
        if (m_current.pixels.size() >= m_pixelsWanted) break;  // the filler after the last pixel
        if (m_pendingNibbles > 0) {
            m_escape = m_escape << 4 | code;
            if (--m_pendingNibbles == 0) {
                m_predictor = m_escape;
                m_current.pixels.push_back(static_cast<uint8_t>(m_predictor));
            }
        } else if (code == 8) {
            m_pendingNibbles = 2;
            m_escape = 0;
        } else {
            // Codes 9 to 15 stand for -7 to -1: code 13 takes predictor 10 to 7.
            m_predictor = (m_predictor + (code < 8 ? code : code - 16)) & 0xFF;
            m_current.pixels.push_back(static_cast<uint8_t>(m_predictor));
        }
    }
    return m_current.pixels.size() >= m_pixelsWanted;
}

void SimImageReceive::Finish(DeviceSimulator& sim, bool complete)
{
    m_current.valid = complete;
    sim.Log().Add("image receive: " + std::to_string(m_current.width) + " x " + std::to_string(m_current.height) +
                  (complete ? " decoded" : " broken off") + " from " + std::to_string(m_current.code.size()) +
                  " bytes");
    m_images.push_back(std::move(m_current));
    m_current = FrameBufferImage{};
    m_state = State::Watching;
}

std::string SimImageReceive::Filter(DeviceSimulator& sim, const std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // The time limit is tested only when more input arrives, so a picture broken off shows in
    // Images() after the host's next bytes. Those bytes are then read as ordinary input.
    if (m_state != State::Watching && now - m_lastByte > kAbandonAfter) Finish(sim, false);
    m_lastByte = now;
    std::string passed;
    for (char c : bytes) {
        const uint8_t b = static_cast<uint8_t>(c);
        switch (m_state) {
        case State::Watching:
            if (!HoldsCommand(sim, b, passed)) passed += c;
            break;
        case State::Header:
            m_current.header += c;
            if (m_current.header.size() == kHeaderLength) StartCode(sim);
            break;
        case State::Code:
            if (TakeCode(b)) Finish(sim, true);
            break;
        }
    }
    return passed;
}

std::vector<uint8_t> SimImageReceive::EncodeNibbleDelta(const std::vector<uint8_t>& pixels)
{
    std::vector<int> codes;
    int predictor = 0;
    bool first = true;
    for (uint8_t v : pixels) {
        const int d = v - predictor;
        // A difference of -8 would come out as 8, the escape mark, so the range stops at -7.
        if (!first && d >= -7 && d <= 7) {
            codes.push_back(d & 0xF);
        } else {
            codes.push_back(8);
            codes.push_back(v >> 4);
            codes.push_back(v & 0xF);
        }
        predictor = v;
        first = false;
    }
    // A single pixel 5 gives 8, 0, 5 and this filler, which makes the bytes 0x80 0x58.
    if (codes.size() % 2) codes.push_back(8);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < codes.size(); i += 2)
        out.push_back(static_cast<uint8_t>(codes[i] << 4 | codes[i + 1]));
    return out;
}

std::optional<std::vector<uint8_t>> SimImageReceive::DecodeNibbleDelta(const std::vector<uint8_t>& code, size_t pixels)
{
    std::vector<uint8_t> out;
    int predictor = 0;
    size_t nibble = 0;
    auto next = [&]() -> int {
        if (nibble / 2 >= code.size()) return -1;
        const uint8_t b = code[nibble / 2];
        return nibble++ % 2 ? b & 0xF : b >> 4;
    };
    // Decoding ends at the wanted pixel count, so a filler or any further code is left unread.
    while (out.size() < pixels) {
        const int c = next();
        if (c < 0) return std::nullopt;
        if (c == 8) {
            const int hi = next(), lo = next();
            if (hi < 0 || lo < 0) return std::nullopt;
            predictor = hi << 4 | lo;
        } else {
            predictor = (predictor + (c < 8 ? c : c - 16)) & 0xFF;
        }
        out.push_back(static_cast<uint8_t>(predictor));
    }
    return out;
}

std::string SimImageReceive::EncodePush(int mode, const std::vector<uint8_t>& pixels)
{
    std::string out;
    if (mode == 8) {
        const std::vector<uint8_t> code = EncodeNibbleDelta(pixels);
        return std::string(code.begin(), code.end());
    }
    if (mode == 0) {
        // The first pixel goes to the top bit and packing runs on across row ends. Places past the
        // last pixel are 0, so 1, 0, 1 gives 0xA0.
        for (size_t i = 0; i < pixels.size(); i += 8) {
            uint8_t b = 0;
            for (size_t k = 0; k < 8; ++k)
                b = static_cast<uint8_t>(b << 1 | (i + k < pixels.size() && pixels[i + k] ? 1 : 0));
            out += static_cast<char>(b);
        }
        return out;
    }
    // Run lengths, the first run of 1s: n (1..255) is n pixels and then the other
    // value, 0 is 255 pixels and the same value; a first byte 1 is an empty first
    // run. A first run of exactly one pixel has no form.
    uint8_t value = 1;
    size_t i = 0;
    bool first = true;
    while (i < pixels.size()) {
        size_t run = 0;
        while (i + run < pixels.size() && (pixels[i + run] ? 1 : 0) == value)
            ++run;
        if (first && run == 0) {
            out += '\x01';
        } else {
            // The test is > and not >=, because a rest of 0 would be read as another 255 pixels.
            // 300 ones and two zeros give the bytes 0, 45, 2.
            while (run > 255) {
                out += '\0';
                run -= 255;
                i += 255;
            }
            out += static_cast<char>(run);
            i += run;
        }
        value ^= 1;
        first = false;
    }
    return out;
}

std::string SimImageReceive::PushHeader(int mode, int width, int height, int left, int top, int step)
{
    const char* start = mode == 8 ? "]!!)8bT(" : mode == 1 ? "]!!)1bT(" : "]!!)1bU(";
    char fields[64];
    // Order and width of the fields must match the offsets in StartCode, and a value longer than
    // four characters would shift those after it. A 640 x 480 picture at the origin with step 1
    // gives 0640, 0480, 0000, 0000, 0640, 0480, 0001, written without separators.
    std::snprintf(fields, sizeof fields, "%04d%04d%04d%04d%04d%04d%04d", width, height, left, top, left + width * step,
                  top + height * step, step);
    return start + std::string(fields);
}

void SimImageReceive::Push(DeviceSimulator& sim, int mode, int width, int height, const std::vector<uint8_t>& pixels,
                           std::optional<size_t> dataBytes)
{
    std::string data = EncodePush(mode, pixels);
    // Only the data is cut: 0 sends the bare header, and a count past the end changes nothing.
    if (dataBytes && *dataBytes < data.size()) data.resize(*dataBytes);
    sim.SendBytes(PushHeader(mode, width, height) + data);
}

}  // namespace devsim
