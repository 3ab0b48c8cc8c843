#pragma once
// Spoils what the device sends, on request: each byte may be dropped, corrupted
// or held back, at chosen rates, from a seeded generator so a test can repeat a
// run; the answers to the next frames of one kind may go out late as a whole.
// Held-back bytes keep their order (a slow device, not a reordering one).
#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "tools/devsim/FrameReader.h"

namespace devsim {

struct FaultSettings {
    double dropRate = 0;     // 0..1, per byte
    double corruptRate = 0;  // 0..1, per byte
    double delayRate = 0;    // 0..1, per byte
    std::chrono::milliseconds delay{0};
    bool silent = false;  // stop answering: frames are still logged, nothing is sent
    // The answers to the next lateAnswers frames of lateKind go out lateBy late
    // (a device slow to wake, a slow adapter): a host that waits less misses them.
    FrameKind lateKind = FrameKind::Status;
    unsigned lateAnswers = 0;
    std::chrono::milliseconds lateBy{0};
    // The first lateAfter frames of lateKind are answered on time before the
    // late ones: a reply missed in the middle of a series.
    unsigned lateAfter = 0;
};

struct TimedByte {
    uint8_t byte;
    std::chrono::steady_clock::time_point at;
};

class FaultInjector {
public:
    explicit FaultInjector(uint32_t seed = 1) : m_random(seed) {}

    void Set(const FaultSettings& settings) { m_settings = settings; }
    const FaultSettings& Get() const { return m_settings; }

    // Appends the bytes as they will go out to the queue; the count of bytes spoilt.
    size_t Apply(const std::string& bytes, std::chrono::steady_clock::time_point now, std::deque<TimedByte>& queue);
    // How late the answer to a frame of this kind goes out; a late one is counted off.
    std::chrono::milliseconds LatenessOfAnswer(FrameKind kind);

private:
    bool Chance(double rate);

    FaultSettings m_settings;
    std::mt19937 m_random;
};

}  // namespace devsim
