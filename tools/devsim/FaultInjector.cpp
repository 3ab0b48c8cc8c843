/*
 * Runs each outgoing byte through drop, corrupt and delay draws in that order, gives the survivors
 * their send times, and counts down the frames whose answers go out late.
 */
#include "tools/devsim/FaultInjector.h"

namespace devsim {

bool FaultInjector::Chance(double rate)
{
    // Rates at or beyond the ends use no random number, so switching a fault off changes the
    // sequence the other draws see.
    if (rate <= 0) return false;
    if (rate >= 1) return true;
    return std::uniform_real_distribution<double>(0, 1)(m_random) < rate;
}

size_t FaultInjector::Apply(const std::string& bytes, std::chrono::steady_clock::time_point now,
                            std::deque<TimedByte>& queue)
{
    size_t spoilt = 0;
    // Starting from the last queued time keeps the queue sorted, so one delay holds back every
    // later byte too.
    auto at = queue.empty() ? now : std::max(now, queue.back().at);
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        if (Chance(m_settings.dropRate)) {
            ++spoilt;
            continue;
        }
        if (Chance(m_settings.corruptRate)) {
            // Zero is left out of the mask because XOR with it would leave the byte unchanged.
            b ^= static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 255)(m_random));
            ++spoilt;
        }
        if (Chance(m_settings.delayRate)) {
            at += m_settings.delay;
            ++spoilt;
        }
        queue.push_back({b, at});
    }
    return spoilt;
}

std::chrono::milliseconds FaultInjector::LatenessOfAnswer(FrameKind kind)
{
    if (kind != m_settings.lateKind || m_settings.lateAnswers == 0) return std::chrono::milliseconds(0);
    if (m_settings.lateAfter > 0) {
        --m_settings.lateAfter;
        return std::chrono::milliseconds(0);
    }
    --m_settings.lateAnswers;
    return m_settings.lateBy;
}

}  // namespace devsim
