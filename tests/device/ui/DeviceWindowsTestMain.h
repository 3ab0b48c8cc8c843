#pragma once
// The main function of a test executable whose device operations open their own
// windows (step windows, the device chooser, the flash file dialog): the
// offscreen application of QtTestMain.h with the device windows installed before
// the first test. Include it in exactly one source file of the executable.
#include <gtest/gtest.h>

#include "device/ui/DeviceWindows.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class DeviceWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallDeviceWindows(); }
};

[[maybe_unused]] ::testing::Environment* const g_deviceWindowsEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeviceWindowsEnvironment);

}  // namespace
