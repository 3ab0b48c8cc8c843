#pragma once
// The main function of a test executable whose code shows the shell's windows
// (progress windows, status boxes, message boxes): the offscreen application of
// QtTestMain.h with the Qt shell windows and message boxes installed before the
// first test. Include it in exactly one source file of the executable.
#include <gtest/gtest.h>

#include "services/qt/QtMessageBoxes.h"
#include "services/qt/QtShellServices.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class ShellWindowsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        InstallQtShellWindows();
        InstallQtMessageBoxes();
    }
};

[[maybe_unused]] ::testing::Environment* const g_shellWindowsEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellWindowsEnvironment);

}  // namespace
