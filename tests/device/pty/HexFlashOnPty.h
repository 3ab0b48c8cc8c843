#pragma once
// The device object on COM3 against a simulator with the Intel-hex loader,
// hex files written into a folder of the test's own, and objcopy's binary
// reading of such a file to compare the loader's image with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/device/pty/DeviceOnPty.h"
#include "tools/devsim/SimHexLoader.h"

namespace device_pty {

using Bytes = std::vector<unsigned char>;

// One Intel-hex record line; adjust is added to its checksum (0: a good record).
inline std::string HexRecord(unsigned type, unsigned address, const Bytes& data, int adjust = 0)
{
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char buffer[8];
    std::string text = ":";
    auto hex = [&](unsigned v) {
        std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
        text += buffer;
    };
    hex(unsigned(data.size()));
    hex(address >> 8);
    hex(address & 0xFF);
    hex(type);
    for (unsigned char b : data) {
        hex(b);
        sum += b;
    }
    hex(unsigned(-int(sum) + adjust));
    return text + "\r\n";
}

class HexFlashOnPty : public DeviceOnPty {
protected:
    // The simulator for profile with the loader (after before's handlers), and
    // the port open with settings.
    void SimulateLoader(devsim::Profile profile, const char* settings,
                        const std::function<void(devsim::DeviceSimulator&)>& before = {})
    {
        Simulate(std::move(profile), [&](devsim::DeviceSimulator& s) {
            if (before) before(s);
            loader = std::make_unique<devsim::SimHexLoader>(s);
        });
        ASSERT_EQ(port.Open(settings), 0);
    }
    void TearDown() override
    {
        DeviceOnPty::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string WriteHexFile(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // What objcopy makes of the hex file at path, with its further options.
    static Bytes ObjcopyBinary(const std::string& path, const std::string& options = "")
    {
        const std::string bin = path + ".bin";
        const std::string command = "objcopy -I ihex -O binary " + options + " '" + path + "' '" + bin + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(bin, std::ios::binary);
        return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("orv_hexflash_" + std::to_string(getpid()));
    std::unique_ptr<devsim::SimHexLoader> loader;
};

}  // namespace device_pty
