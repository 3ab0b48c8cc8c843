// CDevice::Connect finding a device, against the time the protocol cannot
// avoid. The search goes from the fastest probe rate down, at no parity and
// then at space parity, so the time grows with every rate above the device's
// and with a framing found only at space parity. Each case runs the simulator
// in the same process with the device at one rate and framing, behind a line
// held to the host's rate (HeldLine.h); every iteration starts with the port
// closed, checks that the settings found are the device's, and includes the
// identification that follows a find.
//
// The floor of a case: the fixed waits that the connection's steps prescribe
// (below) plus the bytes that crossed the line at the found rate, at rate / 10
// bytes per second. The closing table gives the measured time as a ratio of it,
// and then how 120 searches at the fast rates fared beside busy threads: none
// may take the device at another rate or framing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/HeldLine.h"
#include "device/data/DeviceName.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/qt/MainWindow.h"
#include "services/MessagePump.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/LineSettings.h"

namespace {

constexpr int kPort = 3;

// The device's parity, data bits and stop bits. 8 data bits without parity and
// 7 with even parity are found at no parity; 8 with odd parity only at space
// parity. Connect re-opens the port at the device's own framing.
const char* const kFramings[] = {"N,8,1", "E,7,1", "O,8,1"};
const long kRates[] = {921600, 230400, 115200, 38400, 9600, 2400, 600, 300};

// The connection's prescribed waits, in milliseconds: the settle after the
// wake-up byte and around identification, and the wait for the status reply
// (longer at the slowest rates, where four bytes take long).
constexpr double kSettleMs = 200;
double StatusReplyWaitMs(long rate) { return rate <= 600 ? 900.0 - double(rate) : 100.0; }

// Every probe rate above the device's: both framings, each a settle and a
// status reply waited out. At the device's rate: the settle before the status
// frame; when its first framing cannot read the reply (8 data bits with
// parity), the settle after that and the second framing's settle. Then the
// identification's two settles and the one after it.
double PrescribedWaitSeconds(long rate, const char* framing)
{
    double ms = 0;
    for (long probe : CSerComm::kProbeRates) {
        if (probe == rate) break;
        ms += 2 * (kSettleMs + StatusReplyWaitMs(probe));
    }
    ms += kSettleMs;
    const auto line = devsim::LineSettings::Parse("1," + std::string(framing));
    if (line && line->dataBits == 8 && line->parity != 'N') ms += 2 * kSettleMs;
    ms += 3 * kSettleMs;
    return ms / 1000.0;
}

// The line between the host's port and the simulator: a pseudo-terminal pair
// whose terminal side the host opens, and the simulator's own terminal side.
// The host's settings are copied onto the simulator's terminal, where the
// simulator reads them, and give the line its rate.
class SimulatorLine : public benchline::HeldLine {
public:
    static std::unique_ptr<SimulatorLine> Open(const std::string& simulatorTerminal)
    {
        int master = -1, terminal = -1;
        char name[64];
        if (openpty(&master, &terminal, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        const int device = open(simulatorTerminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (device < 0) {
            close(master);
            close(terminal);
            throw std::runtime_error("cannot open " + simulatorTerminal);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        termios t{};
        tcgetattr(terminal, &t);
        cfmakeraw(&t);
        tcsetattr(terminal, TCSANOW, &t);
        return std::unique_ptr<SimulatorLine>(new SimulatorLine(master, terminal, device, name));
    }
    ~SimulatorLine() override
    {
        Stop();
        close(m_master);
        close(m_terminal);
        close(m_device);
    }
    const std::string& HostPath() const { return m_path; }

protected:
    long Rate() override
    {
        termios t{};
        if (tcgetattr(m_terminal, &t) != 0) return m_rate;
        if (std::memcmp(&t, &m_mirrored, sizeof t) != 0) {
            tcsetattr(m_device, TCSANOW, &t);
            m_mirrored = t;
            // The simulator's terminal now treats what the simulator sends as
            // the host's does: with PARMRK and without ISTRIP it doubles each
            // 0xFF, which the host's terminal does again.
            m_doubled = (t.c_iflag & PARMRK) && !(t.c_iflag & ISTRIP);
            if (const auto line = devsim::LineSettings::FromTermios(t)) m_rate = line->rate;
        }
        return m_rate;
    }
    void Arrived(int side, std::string& bytes) override
    {
        if (side != 1 || (!m_doubled && !m_pendingFF)) return;
        std::string out;
        for (char c : bytes) {
            if (m_pendingFF) {
                m_pendingFF = false;
                out += '\xFF';
                if (c == '\xFF') continue;
            }
            if (c == '\xFF' && m_doubled) {
                m_pendingFF = true;
                continue;
            }
            out += c;
        }
        bytes.swap(out);
    }

private:
    SimulatorLine(int master, int terminal, int device, const char* path)
        : HeldLine(master, device), m_master(master), m_terminal(terminal), m_device(device), m_path(path)
    {}
    int m_master, m_terminal, m_device;
    std::string m_path;
    termios m_mirrored{};
    long m_rate = 9600;
    bool m_doubled = false;
    bool m_pendingFF = false;
};

std::string Profile(long rate, const char* framing)
{
    return "[Device]\nProductName = LS3800\nRevision = 31205370-012\nLineSettings = " + std::to_string(rate) + "," +
           framing + "\nMatrix = 0\nStatusCode = EEEF\n[Settings]\nMNUBEP = 1\n";
}

QWidget& MainWindow()
{
    static int argc = 1;
    static char name[] = "connect_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat");
    }
    static QWidget window;
    return window;
}

std::string CaseName(long rate, int framing) { return std::to_string(rate) + "," + kFramings[framing]; }

// A device at one rate and framing behind the held line, and the host's port
// and device object that look for it.
class Bench {
public:
    Bench(long rate, const char* framing)
        : m_sim(devsim::Profile::Parse(Profile(rate, framing), "bench")),
          m_expected(("COM3:" + std::to_string(rate) + "," + framing).c_str())
    {
        AfxSetMainWnd(&MainWindow());
        m_sim.Start();
        m_line = SimulatorLine::Open(m_sim.TerminalPath());
        m_line->Start();
        m_port.SetPortNumber(kPort);
        m_port.SetPortDevice(kPort, m_line->HostPath().c_str());
        m_device.SetSerComm(&m_port);
    }
    ~Bench()
    {
        m_port.Close();
        m_line->Stop();
        m_sim.Stop();
        AfxSetMainWnd(nullptr);
    }

    // One search from a closed port; the settings found ("" when none).
    CString Connect()
    {
        g_bEscapeAbort = 0;
        m_port.Close();
        m_line->Reset();
        CString settings;
        const int result = m_device.Connect(&settings, nullptr);
        QCoreApplication::processEvents();  // the detection notices
        return result == 2 ? settings : CString();
    }
    const CString& Expected() const { return m_expected; }
    uint64_t BytesAt(long rate) const
    {
        const auto crossed = m_line->BytesByRate();
        const auto found = crossed.find(rate);
        return found == crossed.end() ? 0 : found->second;
    }

private:
    devsim::DeviceSimulator m_sim;
    std::unique_ptr<SimulatorLine> m_line;
    CSerComm m_port;
    CDevice m_device;
    CString m_expected;
};

void BM_Connect(benchmark::State& state)
{
    const long rate = state.range(0);
    const char* framing = kFramings[state.range(1)];
    Bench bench(rate, framing);
    uint64_t bytes = 0;
    for (auto _ : state) {
        const CString settings = bench.Connect();
        if (settings != bench.Expected()) {
            state.SkipWithError(("found " + std::string(static_cast<const char*>(settings))).c_str());
            break;
        }
        bytes = bench.BytesAt(rate);
    }
    state.SetLabel(CaseName(rate, int(state.range(1))));
    state.counters["bytes"] = double(bytes);
    state.counters["floor_s"] =
        PrescribedWaitSeconds(rate, framing) + double(bytes) * benchline::HeldLine::kBitsPerByte / double(rate);
}

// 120 searches beside threads that keep cores busy, over the fast rates (where
// the waits are short and a late answer most likely) at every framing: a
// device taken at another rate or framing counts as wrong, none found as missed.
constexpr int kLoadedConnects = 120;
constexpr int kLoadThreads = 4;
const long kLoadedRates[] = {921600, 115200};

void BM_ConnectsUnderLoad(benchmark::State& state)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (int i = 0; i < kLoadThreads; ++i)
        load.emplace_back([&stop] {
            volatile uint64_t spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    int wrong = 0, missed = 0;
    for (auto _ : state) {
        const int cases = int(std::size(kLoadedRates) * std::size(kFramings));
        for (int c = 0; c < cases; ++c) {
            Bench bench(kLoadedRates[c / std::size(kFramings)], kFramings[c % std::size(kFramings)]);
            for (int n = c; n < kLoadedConnects; n += cases) {
                const CString settings = bench.Connect();
                if (settings.IsEmpty())
                    ++missed;
                else if (settings != bench.Expected())
                    ++wrong;
            }
        }
    }
    stop = true;
    for (std::thread& t : load)
        t.join();
    state.counters["connects"] = kLoadedConnects;
    state.counters["wrong"] = wrong;
    state.counters["missed"] = missed;
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (long rate : kRates)
        for (int framing = 0; framing < 3; ++framing)
            b->Args({rate, framing});
}

BENCHMARK(BM_Connect)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ConnectsUnderLoad)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void PrintTable(const benchrun::Figures& figures)
{
    std::printf("\n%-14s %10s %10s %10s %10s %14s\n", "rate,framing", "waits s", "bytes", "floor s", "measured s",
                "measured/floor");
    for (long rate : kRates)
        for (int framing = 0; framing < 3; ++framing) {
            // The run's name goes on with its iteration count and time kind.
            const std::string prefix = "BM_Connect/" + std::to_string(rate) + "/" + std::to_string(framing) + "/";
            const auto found = figures.All().lower_bound(prefix);
            if (found == figures.All().end() || found->first.compare(0, prefix.size(), prefix) != 0) continue;
            const benchrun::Figure* f = &found->second;
            const double floor = f->counters.at("floor_s");
            std::printf("%-14s %10.3f %10.0f %10.3f %10.3f %14.2f\n", CaseName(rate, framing).c_str(),
                        PrescribedWaitSeconds(rate, kFramings[framing]), f->counters.at("bytes"), floor, f->seconds,
                        floor > 0 ? f->seconds / floor : 0.0);
        }
    std::printf("(floor: the prescribed waits plus the bytes crossing the line at the found rate, at rate / 10\n"
                " bytes per second; measured/floor is 1 for a connection that loses no time of its own)\n");
    const auto loaded = figures.All().lower_bound("BM_ConnectsUnderLoad");
    if (loaded != figures.All().end() && loaded->first.rfind("BM_ConnectsUnderLoad", 0) == 0)
        std::printf("\n%.0f searches beside %d busy threads: %.0f wrong finds, %.0f missed\n",
                    loaded->second.counters.at("connects"), kLoadThreads, loaded->second.counters.at("wrong"),
                    loaded->second.counters.at("missed"));
}

}  // namespace

int main(int argc, char** argv) { return benchrun::Run(argc, argv, PrintTable); }
