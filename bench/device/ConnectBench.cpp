// CDevice::Connect finding a device on a pseudo-terminal: the search goes from
// the fastest probe rate down, at no parity and then at space parity, so the
// time grows with every rate above the device's and with a framing found only
// at space parity. Each case runs the simulator in the same process with the
// device at one rate and framing; every iteration starts with the port closed,
// checks that the settings found are the device's, and includes the
// identification that follows a find.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/MessagePump.h"
#include "device/Device.h"
#include "device/DeviceName.h"
#include "device/SerComm.h"
#include "framework/qt/MainWindow.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

constexpr int kPort = 3;

// The device's parity, data bits and stop bits. 8 data bits without parity and
// 7 with even parity are found at no parity; 8 with odd parity only at space
// parity. Connect re-opens the port at the device's own framing.
const char* const kFramings[] = {"N,8,1", "E,7,1", "O,8,1"};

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

void BM_Connect(benchmark::State& state)
{
    const long rate = state.range(0);
    const char* framing = kFramings[state.range(1)];
    AfxSetMainWnd(&MainWindow());

    devsim::SimulatorOptions options;
    options.linkPath = "/tmp/orv-connect-bench-" + std::to_string(getpid());
    devsim::DeviceSimulator sim(devsim::Profile::Parse(Profile(rate, framing), "bench"), options);
    sim.Start();
    CSerComm port;
    port.SetPortNumber(kPort);
    port.SetPortDevice(kPort, sim.HostPath().c_str());
    CDevice device;
    device.m_pSerComm = &port;
    const CString expected = ("COM3:" + std::to_string(rate) + "," + framing).c_str();

    for (auto _ : state) {
        g_bEscapeAbort = 0;
        port.Close();
        CString settings;
        const int result = device.Connect(&settings, nullptr, nullptr);
        if (result != 2 || settings != expected) {
            state.SkipWithError(("found " + std::string(static_cast<const char*>(settings))).c_str());
            break;
        }
        QCoreApplication::processEvents();  // the detection notices
    }
    port.Close();
    sim.Stop();
    AfxSetMainWnd(nullptr);
    state.SetLabel(std::to_string(rate) + "," + framing);
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (long rate : {921600L, 230400L, 115200L, 38400L, 9600L, 2400L, 600L, 300L})
        for (int framing = 0; framing < 3; ++framing)
            b->Args({rate, framing});
}

BENCHMARK(BM_Connect)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
