#pragma once
// One row of a table of serial-setting splits (CDevice::SplitSerialSettings and
// the kinds' replacements of it), and the check of a device against it. The port
// parameters start at 1200 O 7 2, so that every change shows.
#include <gtest/gtest.h>

#include "device/object/Device.h"

struct SplitCase {
    const char* name;
    const char* configuration;
    const char* left;
    const char* serial;
    const char* terminal;
    BOOL found;
    int rate;
    char parity;
    int dataBits;
    int stopBits;
};

// Splits c.configuration through device's table of virtual operations and
// compares everything it gives with the row.
inline void ExpectSplit(CDevice& device, const SplitCase& c)
{
    SCOPED_TRACE(c.name);
    CString configuration(c.configuration), serial, terminal;
    int rate = 1200, dataBits = 7, stopBits = 2;
    char parity = 'O';
    const BOOL found =
        device.SplitSerialSettings(&configuration, &serial, &terminal, &rate, &parity, &dataBits, &stopBits);
    EXPECT_EQ(found, c.found);
    EXPECT_STREQ(configuration, c.left);
    EXPECT_STREQ(serial, c.serial);
    EXPECT_STREQ(terminal, c.terminal);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(parity, c.parity);
    EXPECT_EQ(dataBits, c.dataBits);
    EXPECT_EQ(stopBits, c.stopBits);
}
