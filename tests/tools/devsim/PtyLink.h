// A plain termios link on the terminal side of the simulator's pseudo-terminal,
// with the real clock: the host's link for tests of the library against the
// simulated device.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"
#include "strings/HString.h"

// Read and Write loop over a non-blocking descriptor and wait in poll, so their time limits come
// from the steady clock and not from the terminal's settings.
class PtyLink : public HCOMM, public HTRANSFER_STATUS {
public:
    using HCOMM::FlushReadBuffer;
    using HCOMM::Read;
    using HCOMM::Write;
    using HTRANSFER_STATUS::MayContinue;
    using HTRANSFER_STATUS::SetProgressLevel;
    using Clock = std::chrono::steady_clock;

    // O_NONBLOCK is what lets Read and Write keep their own limits, and O_NOCTTY keeps the
    // terminal from becoming the controlling one. A failed open passes -1 on, which Ok then
    // reports.
    explicit PtyLink(const std::string& path) : PtyLink(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    // Takes fd (one end of a pseudo-terminal, non-blocking) and sets it raw.
    explicit PtyLink(int fd) : Fd(fd)
    {
        termios t{};
        if (Fd >= 0 && tcgetattr(Fd, &t) == 0) {
            // Raw mode turns off echo, line buffering and the translation of CR and LF, any of
            // which would alter binary data.
            cfmakeraw(&t);
            cfsetispeed(&t, B115200);
            cfsetospeed(&t, B115200);
            tcsetattr(Fd, TCSANOW, &t);
        }
    }
    ~PtyLink() override
    {
        // The object owns the descriptor, also one handed in as a number, so the caller must not
        // close it as well.
        if (Fd >= 0) close(Fd);
    }
    bool Ok() const { return Fd >= 0; }

    void ZeroElapsedTime() override { Zero = Clock::now(); }
    unsigned ElapsedTime() override
    {
        // Whole seconds, rounded down: 1999 ms counts as 1.
        return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - Zero).count());
    }
    bool FlushReadBuffer() override { return tcflush(Fd, TCIFLUSH) == 0; }
    bool Read(HSTRING* buffer, unsigned count, unsigned timeoutMs) override
    {
        if (buffer->MaximumSize() < count) buffer->Reallocate(count, false);
        buffer->Length = 0;
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Reading comes before the look at the clock, so a timeout of 0 still collects what is
        // already waiting.
        while (buffer->Length < count) {
            ssize_t n = read(Fd, buffer->Buffer + buffer->Length, count - buffer->Length);
            if (n > 0) {
                buffer->Length += static_cast<unsigned>(n);
                continue;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            // The remainder is cut to whole milliseconds, so less than 1 ms left ends the wait.
            if (left <= std::chrono::milliseconds(0)) break;
            pollfd p{Fd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
        buffer->Buffer[buffer->Length] = 0;
        // True even when the time ran out; the caller learns from Length how much came, possibly
        // 0.
        return true;
    }
    bool Write(HSTRING* data, int offset, int length, bool waitUntilSent) override
    {
        const unsigned char* at = data->Buffer + offset;
        int left = length;
        auto end = Clock::now() + std::chrono::seconds(5);
        while (left > 0 && Clock::now() < end) {
            // A write may take just part of the data, so at and left move on by what was accepted.
            ssize_t n = write(Fd, at, static_cast<size_t>(left));
            if (n > 0) {
                at += n;
                left -= static_cast<int>(n);
            } else {
                pollfd p{Fd, POLLOUT, 0};
                // Short waits of 50 ms bring the loop back to its 5 second limit when no room
                // appears.
                poll(&p, 1, 50);
            }
        }
        if (waitUntilSent) FlushWriteBuffer();
        // False means that the time ran out; a first part of the data may have been sent by then.
        return left == 0;
    }
    bool IsPortAssigned() override { return true; }
    bool FlushWriteBuffer() override
    {
        auto end = Clock::now() + std::chrono::seconds(5);
        // The wait is bounded too, and the result is true whether or not the queue emptied in
        // time.
        while (BytesInWriteBuffer() > 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    unsigned BytesInWriteBuffer() override
    {
        int queued = 0;
        // A failed query counts as an empty queue, which also ends the wait in FlushWriteBuffer.
        return ioctl(Fd, TIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<unsigned>(queued) : 0;
    }
    void HCommSleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void RetryWarning(HSTRING* text) override
    {
        Retries.emplace_back(reinterpret_cast<const char*>(text->Buffer), text->Length);
    }

    // Raw bytes until want came or nothing came for quietMs.
    std::string ReadRaw(size_t want, unsigned quietMs = 1500)
    {
        HSTRING piece(4096, true);
        std::string got;
        while (got.size() < want) {
            // Asks for no more than is still wanted, so later bytes stay queued for the next
            // reader. With 10 wanted and 4 there, this call waits out quietMs and returns the 4;
            // the next asks for 6.
            Read(&piece, static_cast<unsigned>(std::min<size_t>(4096, want - got.size())), quietMs);
            if (piece.Length == 0) break;
            got.append(reinterpret_cast<char*>(piece.Buffer), piece.Length);
        }
        return got;
    }

    std::vector<std::string> Retries;

private:
    int Fd = -1;
    // Set at construction, so ElapsedTime has a starting point even before the first
    // ZeroElapsedTime.
    Clock::time_point Zero = Clock::now();
};
