#pragma once
// The shell application with COM1 on the device simulator's pseudo-terminal.
// StartSimulator runs the simulator of a profile on a link of its own, after
// the sides a test adds to it (its tagged transfer, capture, ...) are made;
// the test lets them go in ReleaseSimulatorSides, while the simulator still
// lives. OpenFrame points COM1 at the simulator, loads the device data file
// and opens a main frame; a fixture that made one resets it before this
// fixture's TearDown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "tests/app/shell/ShellFixture.h"
#include "tests/device/VirtualClock.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"

class ShellOnPty : public ShellFixture {
protected:
    void StartSimulator(devsim::Profile profile, const char* tag,
                        const std::function<void(devsim::DeviceSimulator&)>& addSides = {})
    {
        m_sim = test_support::SimulatorOnLink(std::move(profile), tag);
        if (addSides) addSides(*m_sim);
        m_sim->Start();
    }
    // The device's waits on a silent simulator pass at once, and its short
    // reply limits (the status reply's 100 ms) hold on a busy machine.
    void UseVirtualClock() { m_clock = std::make_unique<device_test::VirtualClock>(&m_sim); }
    // The device data file beside the program, the simulator's link the device behind COM1.
    void PointComOneAtSimulator()
    {
        CopyDeviceDataFile();
        App().WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
    }
    // COM1 on the simulator, the device data file loaded, the frame open as
    // the application's main window; the port stays closed.
    template <class FRAME>
    void OpenFrame(std::unique_ptr<FRAME>& frame)
    {
        PointComOneAtSimulator();
        App().ReadAppPaths();
        App().CreateDevice();
        ASSERT_TRUE(App().LoadDeviceDataFile());
        LoadMainFrame(frame);
    }

    virtual void ReleaseSimulatorSides() {}
    void TearDown() override
    {
        m_app.reset();
        m_clock.reset();
        ReleaseSimulatorSides();
        m_sim.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<device_test::VirtualClock> m_clock;
};
