// A serial line held to its rate: a relay thread between two file
// descriptors (pseudo-terminal ends) that passes each direction as a UART
// pair would. A write reaches the line kWriteLatency after it was made, or
// behind the bytes still on the line; each byte then takes 10 bit times
// (start, 8 data, stop) at the rate; the far end reads the bytes in pieces of
// at most a receive FIFO's size as they arrive. Each direction's transmit
// buffer holds kTransmitRoom bytes: a writer that outruns the line waits, as
// on a driver whose buffer is full.
//
//   end a  --write-->  [queue a->b, rate]  --read-->  end b
//   end a  <--read---  [queue b->a, rate]  <--write--  end b
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace benchline {

class HeldLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kWriteLatency{100};
    static constexpr size_t kFifo = 16;
    static constexpr size_t kTransmitRoom = 4096;
    static constexpr int kBitsPerByte = 10;

    // a and b: open, non-blocking descriptors that stay the caller's.
    HeldLine(int a, int b);
    virtual ~HeldLine();
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

    void Start();
    void Stop();

    // Bytes that crossed the line since the last Reset, both directions, by
    // the rate they crossed at.
    std::map<long, uint64_t> BytesByRate() const;
    void Reset();

    // The time one byte takes on the line at rate.
    static Clock::duration ByteTime(long rate);

protected:
    // The line's rate now; called on the relay thread before each pass, so
    // that a line that follows a port's settings sees them change.
    virtual long Rate() = 0;
    // What the relay read from end b (side 1) or end a (side 0), before it
    // goes on the line; a line may undo what a terminal made of the bytes.
    virtual void Arrived(int side, std::string& bytes) { (void)side, (void)bytes; }

private:
    struct Direction {
        int from = -1, to = -1;
        std::deque<std::pair<uint8_t, Clock::time_point>> queue;  // byte, when its stop bit ends
        Clock::time_point lineFree{};
        bool blocked = false;  // the reader's end is full
        bool closed = false;   // the writer's end hung up: nothing more to read
    };
    void Relay();
    void Take(Direction& d, int side, long rate, Clock::time_point now);
    void Deliver(Direction& d, Clock::time_point now);
    static Clock::time_point NextDelivery(const Direction& d);

    Direction m_directions[2];
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_countMutex;
    std::map<long, uint64_t> m_bytesByRate;
};

// A line at one fixed rate between two pseudo-terminal pairs: one program
// opens end 0's terminal side, the other end 1's; the relay holds both
// masters and keeps a descriptor of each terminal side, so that the ends may
// be opened and closed at will. Both terminal sides are raw at the rate, so
// that a program that asks its line's rate (lrzsz) sees it.
class FixedRateLine : public HeldLine {
public:
    // rate: one of the standard rates from 9600 up. Throws std::runtime_error
    // when no pseudo-terminal can be made.
    explicit FixedRateLine(long rate);
    ~FixedRateLine() override;
    const std::string& TerminalPath(int end) const { return m_pairs.path[end]; }

protected:
    long Rate() override { return m_rate; }

private:
    struct Pairs {
        int master[2] = {-1, -1};
        int terminal[2] = {-1, -1};
        std::string path[2];
    };
    static Pairs OpenPairs(long rate);
    FixedRateLine(long rate, const Pairs& pairs);

    long m_rate;
    Pairs m_pairs;
};

}  // namespace benchline
