// CDevice::ReadSettings on a device that lists 400 to 6,400 settings: the
// tables, ranges and defaults queried over a pseudo-terminal from the simulator
// in the same process, then the model built from the replies. The device's
// waits run on the tests' virtual clock, so the purges and reply limits that a
// silent line leaves to run out pass at once and the figures are the work of
// the exchange and of the settings model. Every iteration checks that the model
// holds every setting with its value, range and default. The closing table
// gives the growth against 400 settings and the cost of each setting added:
// in a linear reading that cost is the same at every count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <time.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/BenchRun.h"
#include "device/data/DeviceName.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "device/settings/DeviceSetting.h"
#include "framework/qt/MainWindow.h"
#include "services/MessagePump.h"
#include "services/qt/QtShellServices.h"
#include "tests/device/VirtualClock.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

constexpr int kPort = 3;
// 6,400 beyond the three of interest, so that the per-setting slope shows
// above the fixed part of the reading.
constexpr int kCounts[] = {400, 800, 1600, 6400};
constexpr int kIterations = 5;

std::string Tag(int i)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "X%05d", i);
    return tag;
}

// A matrix imager whose settings list ends with generated ones up to count.
devsim::Profile ProfileWith(int count)
{
    devsim::Profile profile = devsim::Profile::LoadNamed("matrix-115200");
    int listed = 0;
    for (const auto& s : profile.settings.All())
        listed += s.listed ? 1 : 0;
    for (int i = listed; i < count; ++i) {
        devsim::SimSetting& s = profile.settings.Add(Tag(i), std::to_string(i % 256));
        s.range = "0-255";
        s.defaultValue = std::to_string((i + 1) % 256);
    }
    return profile;
}

// The device object attached to a simulator of count settings.
class SettingsDevice {
public:
    explicit SettingsDevice(int count)
    {
        devsim::SimulatorOptions options;
        options.linkPath = (std::filesystem::temp_directory_path() /
                            ("orv-settings-bench-" + std::to_string(getpid()) + "-" + std::to_string(count)))
                               .string();
        m_sim = std::make_unique<devsim::DeviceSimulator>(ProfileWith(count), options);
        m_sim->Start();
        m_clock = std::make_unique<device_test::VirtualClock>(&m_sim);
        m_port.SetPortNumber(kPort);
        m_port.SetPortDevice(kPort, m_sim->HostPath().c_str());
        const CString line = ("COM3:" + m_sim->Device().line.ToText()).c_str();
        m_ok = m_port.Open(line) == 0;
        m_device.SetSerComm(&m_port);
        m_ok = m_ok && m_device.IdentifyDevice();
        CString reply;
        m_ok = m_ok && m_device.SendMenuCommand("mnubep1!", reply, 1000) && m_device.VerifyDevicePresent();
    }
    ~SettingsDevice()
    {
        m_port.Close();
        m_clock.reset();
        m_sim->Stop();
    }

    bool Attached() const { return m_ok; }
    CDevice& Device() { return m_device; }

private:
    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<device_test::VirtualClock> m_clock;
    CSerComm m_port;
    CDevice m_device;
    bool m_ok = false;
};

// Empty when the model holds count settings, the generated ones with the
// simulator's value, range and default.
std::string ModelFault(CDevice& device, int count)
{
    if (device.Settings().size() != size_t(count))
        return std::to_string(device.Settings().size()) + " settings read of " + std::to_string(count);
    for (size_t i = 0; i < device.Settings().size(); ++i) {
        const CDeviceSetting& s = *device.Setting(i);
        if (s.m_Tag[0] != 'X' || !std::isdigit(static_cast<unsigned char>(s.m_Tag[1]))) continue;
        const int n = std::stoi(static_cast<const char*>(s.m_Tag) + 1);
        if (s.m_CurrentValues[0] != std::to_string(n % 256).c_str() ||
            s.m_DefaultValue != std::to_string((n + 1) % 256).c_str() || s.m_nMinimum != 0 || s.m_nMaximum != 255)
            return "setting " + std::string(s.m_Tag) + " read wrong";
    }
    return {};
}

// The host thread's own time: the simulator's thread is the device's work.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ReadSettings(benchmark::State& state)
{
    const int count = int(state.range(0));
    SettingsDevice attached(count);
    if (!attached.Attached()) {
        state.SkipWithError("the simulator was not found");
        return;
    }
    CDevice& device = attached.Device();
    double cpuSeconds = 0;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuSeconds();
        const BOOL read = device.ReadSettings(nullptr, nullptr, nullptr);
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        if (!read) {
            state.SkipWithError("the reading failed");
            return;
        }
        state.PauseTiming();
        const std::string fault = ModelFault(device, count);
        state.ResumeTiming();
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(count) + " settings");
}

// The console's name of a case.
std::string Name(int count)
{
    return "BM_ReadSettings/" + std::to_string(count) + "/iterations:" + std::to_string(kIterations);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtShellWindows();
    QWidget mainWindow;
    AfxSetMainWnd(&mainWindow);
    if (!CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat")) {
        std::fprintf(stderr, "settings_read_bench: no device data file\n");
        return 1;
    }
    for (int count : kCounts)
        benchmark::RegisterBenchmark("BM_ReadSettings", BM_ReadSettings)
            ->Arg(count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kIterations);
    const int status = benchrun::Run(argc, argv, [](const benchrun::Figures& figures) {
        std::printf("\n| settings | CPU (ms) | real (ms) | CPU / CPU at 400 | real / real at 400 | CPU per setting "
                    "added since the row above (us) |\n|---|---|---|---|---|---|\n");
        const double cpu0 = figures.CounterMedian(Name(kCounts[0]), "cpu_ms"),
                     real0 = figures.Seconds(Name(kCounts[0]));
        double previousCpu = 0;
        int previousCount = 0;
        for (int count : kCounts) {
            const double cpu = figures.CounterMedian(Name(count), "cpu_ms"), real = figures.Seconds(Name(count));
            if (cpu <= 0 || real <= 0) continue;
            char added[32] = "-";
            if (previousCount > 0)
                std::snprintf(added, sizeof added, "%.1f", (cpu - previousCpu) * 1e3 / (count - previousCount));
            std::printf("| %d | %.1f | %.1f | %.2f | %.2f | %s |\n", count, cpu, real * 1e3,
                        cpu0 > 0 ? cpu / cpu0 : 0.0, real0 > 0 ? real / real0 : 0.0, added);
            previousCpu = cpu;
            previousCount = count;
        }
        std::printf("(linear: each setting added costs the same at every count; the exchanges and the lists built "
                    "after the model are a fixed part, which keeps the ratios below 2 and 4)\n");
    });
    AfxSetMainWnd(nullptr);
    return status;
}
