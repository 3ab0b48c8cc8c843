// One file across a pseudo-terminal pair: our block transfer (HMODEM sending
// on the master end, HMODEM receiving on the slave end, each in its own
// thread) beside lrzsz's ZMODEM (sz on the master, rz on the slave, each its
// own process), on the same bytes. A pseudo-terminal does not hold the line
// rate, so the figures are protocol and turn-around cost, not line time.
// ZMODEM's time includes starting sz and rz and rz writing the file; the
// 4 KiB rows show that fixed part. Every transfer's bytes are compared with
// what was sent. After the runs a table gives each size's MB/s and the ratio.
//
// HModem runs uncompressed (method 0), as ZMODEM does, and with deflate
// (method 6, what the device uses for pictures) on image-like bytes; its time
// runs from the sender's start, its compression included.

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
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRun.h"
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

const std::string& Sample(size_t length)
{
    static std::map<size_t, std::string> samples;
    auto found = samples.find(length);
    if (found == samples.end())
        found = samples.emplace(length, Payload(length)).first;
    return found->second;
}

struct Pair {
    int master = -1, slave = -1;
    bool Open()
    {
        return openpty(&master, &slave, nullptr, nullptr, nullptr) == 0;
    }
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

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

// Our sender on the master end and our receiver on the slave end, timed from
// the sender's start (a compressing sender compresses first).
void OurTransfer(benchmark::State& state, size_t length, int method)
{
    const std::string& data = Sample(length);
    for (auto _ : state) {
        Pair pair;
        if (!pair.Open()) {
            state.SkipWithError("openpty failed");
            return;
        }
        fcntl(pair.master, F_SETFL, fcntl(pair.master, F_GETFL) | O_NONBLOCK);
        fcntl(pair.slave, F_SETFL, fcntl(pair.slave, F_GETFL) | O_NONBLOCK);
        SenderEnd hostEnd(pair.master);
        PtyLink deviceEnd(pair.slave);
        int sent = -1;
        const Clock::time_point start = Clock::now();
        std::thread sender([&] {
            HMODEM modem(&hostEnd, &hostEnd, nullptr);
            sent = modem.Send(reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<unsigned>(data.size()), nullptr, false, true, method);
        });
        while (!hostEnd.Flushed)
            std::this_thread::yield();
        HMODEM modem(&deviceEnd, &deviceEnd, nullptr);
        HSTRING received(0, true);
        const int result = modem.Receive(&received, 64u << 20);
        sender.join();
        state.SetIterationTime(Seconds(start));
        if (sent != wire::hmodem::ResultSuccess || result != wire::hmodem::ResultSuccess ||
            std::string(reinterpret_cast<const char*>(received.Buffer), received.Length) != data) {
            state.SkipWithError("the transfer failed or its bytes differ");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}

// Runs program with standard input and output on fd, in folder; its process.
pid_t Spawn(int fd, const fs::path& folder, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDERR_FILENO);
    close_range(3, ~0u, 0);  // the pair's other end stays with its own program
    if (chdir(folder.c_str()) != 0)
        _exit(126);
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

// sz on the master end sending a file, rz on the slave end receiving it.
void ZmodemTransfer(benchmark::State& state, size_t length)
{
    const std::string& data = Sample(length);
    const fs::path work = fs::temp_directory_path() / ("orv-zmodem-bench-" + std::to_string(getpid()));
    const fs::path from = work / "from", to = work / "to";
    fs::create_directories(from);
    fs::create_directories(to);
    std::ofstream(from / "payload.bin", std::ios::binary) << data;
    for (auto _ : state) {
        fs::remove(to / "payload.bin");
        Pair pair;
        if (!pair.Open()) {
            state.SkipWithError("openpty failed");
            break;
        }
        const Clock::time_point start = Clock::now();
        const pid_t receiver = Spawn(pair.slave, to, {"rz", "-q", "-y"});
        const pid_t sender = Spawn(pair.master, from, {"sz", "-q", "payload.bin"});
        const bool sent = Reap(sender, start + std::chrono::seconds(60));
        // sz ends once rz has closed the file and both have said ZFIN; rz may
        // then miss sz's "OO" and wait out its own time-out, which is no part
        // of the transfer.
        state.SetIterationTime(Seconds(start));
        Reap(receiver, Clock::now() + std::chrono::milliseconds(200));
        close(pair.master);
        close(pair.slave);
        std::ifstream in(to / "payload.bin", std::ios::binary);
        const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!sent || got != data) {
            state.SkipWithError("sz/rz failed or the file differs");
            break;
        }
    }
    fs::remove_all(work);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
}

const size_t kSizes[] = {4096, 262144, 1048576};

void PrintTable(const benchrun::Figures& figures)
{
    std::printf("\n%-8s %14s %16s %12s %16s %16s\n", "bytes", "hmodem MB/s", "hmodem-z MB/s", "zmodem MB/s",
                "hmodem/zmodem t", "faster");
    for (size_t size : kSizes) {
        const double mb = double(size) / 1e6;
        auto seconds = [&](const char* peer) {
            return figures.Seconds(std::string(peer) + "/" + std::to_string(size) + "/manual_time");
        };
        auto rate = [&](const char* peer) { return seconds(peer) > 0 ? mb / seconds(peer) : 0.0; };
        const double hmodem = seconds("hmodem"), zmodem = seconds("zmodem");
        std::printf("%-8zu %14.2f %16.2f %12.2f %16.2f %16s\n", size, rate("hmodem"), rate("hmodem-deflate"),
                    rate("zmodem"), hmodem > 0 && zmodem > 0 ? hmodem / zmodem : 0.0,
                    benchrun::Faster("hmodem", hmodem, "zmodem", zmodem).c_str());
    }
    std::printf("(hmodem/zmodem t: uncompressed HModem's time against sz+rz's, same bytes; above 1 ZMODEM is faster)\n");
}

void Register()
{
    const bool haveLrzsz = std::system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1") == 0;
    if (!haveLrzsz)
        std::fprintf(stderr, "sz/rz not found: ZMODEM rows left out (scripts/setup.sh installs lrzsz)\n");
    for (size_t size : kSizes) {
        const std::string s = std::to_string(size);
        benchmark::RegisterBenchmark(("hmodem/" + s).c_str(), OurTransfer, size, 0)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("hmodem-deflate/" + s).c_str(), OurTransfer, size, 6)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (haveLrzsz)
            benchmark::RegisterBenchmark(("zmodem/" + s).c_str(), ZmodemTransfer, size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    return benchrun::Run(argc, argv, PrintTable);
}
