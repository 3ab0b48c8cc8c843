// One file from a sender to a receiver: our block transfer (HMODEM sending and
// HMODEM receiving, each in its own thread) beside lrzsz's ZMODEM (sz and rz)
// and XMODEM-1K (sx -k and rx -c, the protocol closest to HModem), each of
// lrzsz's programs its own process, on the same bytes.
//
// Two lines: a line held to its rate (HeldLine.h: 10 bits a byte, a UART's
// write latency, a transmit buffer that fills) at 115200 and 921600, where
// each transfer is shown as a percentage of the line's byte rate; and a bare
// pseudo-terminal pair, which passes bytes as fast as the programs move them,
// so its figures are protocol and turn-around cost, not line time. XMODEM
// runs on the held line only: rx flushes its input right after each ACK,
// which on a bare pair can swallow the start of the next block.
//
// lrzsz's times include starting its two programs, the receiver writing the
// file and, for XMODEM, the second that rx waits after the sender's EOT
// before it acknowledges it; the 4 KiB rows show that fixed part. Every transfer's bytes are
// compared with what was sent (XMODEM's padding of a last short block
// aside). HModem runs uncompressed (method 0), as lrzsz does, and with
// deflate (method 6, what the device uses for pictures) on image-like bytes,
// which deflate barely shrinks, and on text, which it shrinks several times:
// the row that shows what compression gives on a held line. Its time runs
// from the sender's start, its compression included.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/HeldLine.h"
#include "devcomm/HModem.h"
#include "devcomm/WireConstants.h"
#include "strings/HString.h"
#include "tests/tools/devsim/PtyLink.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Image-like bytes: smooth runs with sensor noise, every byte value present.
std::string Payload(size_t length)
{
    std::string out(length, '\0');
    uint32_t state = 7;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = static_cast<char>(((i % 640) / 3 + (i / 640) % 50 + (state >> 28)) & 0xFF);
    }
    return out;
}

// Words and numbers of a scanner's log: bytes deflate shrinks several times.
std::string TextPayload(size_t length)
{
    static const char* const words[] = {"scanner", "image",  "decode",  "symbol", "firmware", "the",
                                        "of",      "and",    "Code128", "PDF417", "menu",     "setting",
                                        "baud",    "115200", "trigger", "result", "device",   "frame"};
    std::string out;
    uint32_t state = 11;
    while (out.size() < length) {
        state = state * 1664525u + 1013904223u;
        out += words[(state >> 16) % std::size(words)];
        out += (state >> 8) % 11 == 0 ? ".\r\n" : " ";
    }
    out.resize(length);
    return out;
}

const std::string& Sample(size_t length, bool text = false)
{
    static std::map<std::pair<size_t, bool>, std::string> samples;
    auto found = samples.find({length, text});
    if (found == samples.end())
        found = samples.emplace(std::pair(length, text), text ? TextPayload(length) : Payload(length)).first;
    return found->second;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Plain bytes cannot cross a held line faster than its rate; a transfer that
// did would show the line, not the protocol.
bool FasterThanTheLine(long rate, size_t length, double seconds)
{
    return rate > 0 && seconds < double(length) * benchline::HeldLine::kBitsPerByte / double(rate);
}

// One transfer's two ends, the sender's and the receiver's descriptors: a
// bare pseudo-terminal pair (rate 0), or the terminal sides of a line held
// to rate. Blocking ends for lrzsz's programs, non-blocking for our links.
class Ends {
public:
    Ends(long rate, bool nonBlocking)
    {
        if (rate == 0) {
            if (openpty(&sender, &receiver, nullptr, nullptr, nullptr) != 0) sender = receiver = -1;
        } else {
            line = std::make_unique<benchline::FixedRateLine>(rate);
            sender = open(line->TerminalPath(0).c_str(), O_RDWR | O_NOCTTY);
            receiver = open(line->TerminalPath(1).c_str(), O_RDWR | O_NOCTTY);
            line->Start();
        }
        for (int fd : {sender, receiver})
            if (fd >= 0 && nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~Ends()
    {
        for (int fd : {sender, receiver})
            if (fd >= 0) close(fd);
    }
    Ends(const Ends&) = delete;
    Ends& operator=(const Ends&) = delete;
    bool Ok() const { return sender >= 0 && receiver >= 0; }

    int sender = -1, receiver = -1;

private:
    std::unique_ptr<benchline::FixedRateLine> line;
};

// The sender's end: says when the sender has flushed its input, after which
// it waits for the receiver's 'C' (one sent before would be flushed away).
class SenderEnd : public PtyLink {
public:
    using PtyLink::FlushReadBuffer;
    using PtyLink::PtyLink;
    bool FlushReadBuffer() override
    {
        const bool flushed = PtyLink::FlushReadBuffer();
        Flushed = true;
        return flushed;
    }
    std::atomic<bool> Flushed{false};
};

// Our sender and receiver, timed from the sender's start (a compressing
// sender compresses first).
void OurTransfer(benchmark::State& state, long rate, size_t length, int method, bool text)
{
    const std::string& data = Sample(length, text);
    for (auto _ : state) {
        Ends ends(rate, true);
        if (!ends.Ok()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // The links take descriptors of their own.
        SenderEnd hostEnd(dup(ends.sender));
        PtyLink deviceEnd(dup(ends.receiver));
        int sent = -1;
        const Clock::time_point start = Clock::now();
        std::thread sender([&] {
            HMODEM modem(&hostEnd, &hostEnd, nullptr);
            sent = modem.Send(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()),
                              nullptr, false, true, method);
        });
        while (!hostEnd.Flushed)
            std::this_thread::yield();
        HMODEM modem(&deviceEnd, &deviceEnd, nullptr);
        HSTRING received(0, true);
        const int result = modem.Receive(&received, 64u << 20);
        sender.join();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        if (sent != wire::hmodem::ResultSuccess || result != wire::hmodem::ResultSuccess ||
            std::string(reinterpret_cast<const char*>(received.Buffer), received.Length) != data) {
            state.SkipWithError("the transfer failed or its bytes differ");
            return;
        }
        if (method == 0 && FasterThanTheLine(rate, length, seconds)) {
            state.SkipWithError("faster than the line: the line does not hold its rate");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}

// Runs program with standard input and output on fd, in folder; its process.
pid_t Spawn(int fd, const fs::path& folder, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    close_range(3, ~0u, 0);  // the other end stays with its own program
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits at most limit for pid; kills it when it runs longer. True when it ended with 0.
bool Reap(pid_t pid, Clock::time_point limit)
{
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LrzszProtocol {
    const char* name;
    std::vector<std::string> receive, send;  // the file's name follows the sender's arguments
    // XMODEM's transfer is over once rx has acknowledged the end: on a
    // pseudo-terminal rx's closing flush can discard that last ACK before sx
    // reads it, and sx would wait for it in vain.
    bool endsWithReceiver;
};

const LrzszProtocol kZmodem{"zmodem", {"rz", "-q", "-y"}, {"sz", "-q"}, false};
// rx names the file it writes; 1 KiB blocks need the CRC the receiver asks for.
const LrzszProtocol kXmodem1k{"xmodem-1k", {"rx", "-q", "-c", "-y", "payload.bin"}, {"sx", "-q", "-k"}, true};

// XMODEM fills a last short block with SUB (0x1A); the bytes sent must
// begin the file and only padding may follow.
bool SameFile(const std::string& got, const std::string& sent, bool padded)
{
    if (!padded) return got == sent;
    return got.size() >= sent.size() && got.compare(0, sent.size(), sent) == 0 &&
           got.find_first_not_of('\x1A', sent.size()) == std::string::npos;
}

// lrzsz's sender on the sender's end, its receiver on the receiver's end.
void LrzszTransfer(benchmark::State& state, long rate, size_t length, const LrzszProtocol* protocol)
{
    const std::string& data = Sample(length);
    const fs::path work = fs::temp_directory_path() / ("orv-lrzsz-bench-" + std::to_string(getpid()));
    const fs::path from = work / "from", to = work / "to";
    fs::create_directories(from);
    fs::create_directories(to);
    std::ofstream(from / "payload.bin", std::ios::binary) << data;
    std::vector<std::string> send = protocol->send;
    send.push_back("payload.bin");
    const bool padded = protocol == &kXmodem1k;
    // Seconds the line needs for the bytes, with room for the programs' start.
    const auto limit = std::chrono::seconds(30) + std::chrono::seconds(rate > 0 ? int64_t(length) * 20 / rate : 0);
    for (auto _ : state) {
        fs::remove(to / "payload.bin");
        Ends ends(rate, false);
        if (!ends.Ok()) {
            state.SkipWithError("no pseudo-terminal");
            break;
        }
        const Clock::time_point start = Clock::now();
        const pid_t receiver = Spawn(ends.receiver, to, protocol->receive);
        const pid_t sender = Spawn(ends.sender, from, send);
        bool sent = false;
        double seconds = 0;
        if (protocol->endsWithReceiver) {
            sent = Reap(receiver, start + limit);
            seconds = Seconds(start);
            Reap(sender, Clock::now() + std::chrono::milliseconds(200));
        } else {
            sent = Reap(sender, start + limit);
            // sz ends once rz has the whole file; rz may then wait out a
            // time-out of its own (ZMODEM's "OO"), which is no part of the
            // transfer.
            seconds = Seconds(start);
            Reap(receiver, Clock::now() + std::chrono::milliseconds(500));
        }
        state.SetIterationTime(seconds);
        std::ifstream in(to / "payload.bin", std::ios::binary);
        const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!sent || !SameFile(got, data, padded)) {
            const std::string& program = protocol->endsWithReceiver ? protocol->receive[0] : protocol->send[0];
            const std::string why =
                !sent ? program + " failed" : "the file differs (" + std::to_string(got.size()) + " bytes)";
            state.SkipWithError(why.c_str());
            break;
        }
        if (FasterThanTheLine(rate, length, seconds)) {
            state.SkipWithError("faster than the line: the line does not hold its rate");
            break;
        }
    }
    fs::remove_all(work);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}

const long kHeldRates[] = {115200, 921600};
const size_t kHeldSizes[] = {4096, 65536};
const size_t kBareSizes[] = {4096, 262144, 1048576};
const char* const kProtocols[] = {"hmodem", "hmodem-deflate", "hmodem-deflate-text", "zmodem", "xmodem-1k"};

std::string LineName(long rate) { return rate == 0 ? "pty" : std::to_string(rate); }

std::string Name(long rate, const char* protocol, size_t size)
{
    return LineName(rate) + "/" + protocol + "/" + std::to_string(size);
}

void PrintTable(const benchrun::Figures& figures)
{
    auto seconds = [&](long rate, const char* protocol, size_t size) {
        return figures.Seconds(Name(rate, protocol, size) + "/manual_time");
    };
    std::printf("\nA line held to its rate: each transfer's bytes per second as a percentage of the line's\n"
                "(rate / 10 bytes per second)\n");
    std::printf("%-8s %-8s %9s %9s %9s %9s %10s %18s %18s\n", "rate", "bytes", "hmodem", "hmodem-z", "z text", "zmodem",
                "xmodem-1k", "hmodem vs xmodem", "hmodem vs zmodem");
    for (long rate : kHeldRates)
        for (size_t size : kHeldSizes) {
            const double line = double(rate) / benchline::HeldLine::kBitsPerByte;
            std::printf("%-8ld %-8zu", rate, size);
            for (const char* protocol : kProtocols) {
                const double s = seconds(rate, protocol, size);
                if (s > 0)
                    std::printf(" %8.1f%%", 100.0 * double(size) / s / line);
                else
                    std::printf(" %9s", "-");
            }
            const double hmodem = seconds(rate, "hmodem", size);
            std::printf(" %18s %18s\n",
                        benchrun::Faster("hmodem", hmodem, "xmodem", seconds(rate, "xmodem-1k", size)).c_str(),
                        benchrun::Faster("hmodem", hmodem, "zmodem", seconds(rate, "zmodem", size)).c_str());
        }
    std::printf("(hmodem-z: with deflate on the image-like bytes, z text: with deflate on text, so above 100%% is\n"
                "possible; \"vs\": the faster side and by how much)\n");

    std::printf("\nA bare pseudo-terminal pair (no line rate, no XMODEM): MB/s\n");
    std::printf("%-8s %9s %9s %9s %9s %18s\n", "bytes", "hmodem", "hmodem-z", "z text", "zmodem", "hmodem vs zmodem");
    for (size_t size : kBareSizes) {
        std::printf("%-8zu", size);
        for (const char* protocol : {"hmodem", "hmodem-deflate", "hmodem-deflate-text", "zmodem"}) {
            const double s = seconds(0, protocol, size);
            if (s > 0)
                std::printf(" %9.2f", double(size) / 1e6 / s);
            else
                std::printf(" %9s", "-");
        }
        std::printf(
            " %18s\n",
            benchrun::Faster("hmodem", seconds(0, "hmodem", size), "zmodem", seconds(0, "zmodem", size)).c_str());
    }
}

void RegisterLine(long rate, const size_t* sizes, size_t count, bool haveLrzsz)
{
    for (size_t i = 0; i < count; ++i) {
        const size_t size = sizes[i];
        benchmark::RegisterBenchmark(Name(rate, "hmodem", size).c_str(), OurTransfer, rate, size, 0, false)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name(rate, "hmodem-deflate", size).c_str(), OurTransfer, rate, size, 6, false)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name(rate, "hmodem-deflate-text", size).c_str(), OurTransfer, rate, size, 6, true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (!haveLrzsz) continue;
        for (const LrzszProtocol* protocol : {&kZmodem, &kXmodem1k}) {
            // On a bare pair rx's flush of its input after each ACK races the
            // next block, which a line's latency keeps apart: XMODEM there
            // would show time-outs, not the protocol.
            if (rate == 0 && protocol == &kXmodem1k) continue;
            benchmark::RegisterBenchmark(Name(rate, protocol->name, size).c_str(), LrzszTransfer, rate, size, protocol)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void Register()
{
    const bool haveLrzsz = std::system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1 && "
                                       "command -v sx >/dev/null 2>&1 && command -v rx >/dev/null 2>&1") == 0;
    if (!haveLrzsz)
        std::fprintf(stderr, "sz/rz/sx/rx not found: lrzsz rows left out (scripts/setup.sh installs lrzsz)\n");
    for (long rate : kHeldRates)
        RegisterLine(rate, kHeldSizes, std::size(kHeldSizes), haveLrzsz);
    RegisterLine(0, kBareSizes, std::size(kBareSizes), haveLrzsz);
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    return benchrun::Run(argc, argv, PrintTable);
}
