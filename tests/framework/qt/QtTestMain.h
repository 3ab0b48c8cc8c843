#pragma once
// The main function of a test executable that needs widgets: one QApplication
// for all its tests, on the offscreen platform unless another is set. Include it
// in exactly one source file of the executable.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/framework/qt/ModalWatchdog.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvane");
    modal_watchdog::Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
