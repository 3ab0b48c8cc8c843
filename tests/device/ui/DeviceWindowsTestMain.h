#pragma once
// The main function of a test executable whose device operations open their own
// windows (step windows, the device chooser, the flash file dialog) and message
// boxes: the offscreen application of QtTestMain.h with the device windows and
// the Qt message boxes installed before the first test, as the program has them. Include it in exactly one source file of the executable.
#include <gtest/gtest.h>

#include "device/ui/DeviceWindows.h"
#include "services/qt/QtMessageBoxes.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class DeviceWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        InstallDeviceWindows();
        InstallQtMessageBoxes();
    }
};

[[maybe_unused]] ::testing::Environment* const g_deviceWindowsEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeviceWindowsEnvironment);

}  // namespace
