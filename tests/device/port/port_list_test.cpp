#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "device/port/PortList.h"

namespace fs = std::filesystem;

TEST(PortList, ComparePortNamesSortsShorterFirstThenWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"COM1", "COM10", -1},
        {"COM10", "COM2", 1},
        {"COM2", "com2", 0},
        {"COM2", "COM3", -1},
        {"/dev/ttyS9", "/dev/ttyS10", -1},
        {"/dev/ttyUSB0", "/dev/ttyACM0", 1},
        {"", "COM1", -1},
    };
    for (const auto& c : cases) {
        CString a(c.a), b(c.b);
        int r = ComparePortNames(&a, &b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(PortList, ListsAdaptersAnsweringUartsAndStableNames)
{
    fs::path root = fs::temp_directory_path() / ("orv-portlist-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "ttyS10", "tty0", "ttyprintk", "null"})
        std::ofstream(root / name) << "";
    fs::create_symlink("../../ttyUSB1", root / "serial" / "by-id" / "usb-Maker_Scanner_123-if00-port0");
    fs::create_symlink("../../ttyGONE", root / "serial" / "by-id" / "usb-Unplugged-if00");

    CStringArray extra;
    extra.Add("/tmp/orv-sim-link");
    extra.Add((root / "ttyUSB0").c_str());  // listed already: not twice
    auto answers = [](const std::string& path) { return path.ends_with("ttyS1"); };
    CStringArray list = ListSerialPorts(extra, root.string(), answers);

    std::vector<std::string> got;
    for (int i = 0; i < list.GetSize(); ++i)
        got.push_back(static_cast<const char*>(list[i]));
    const std::string r = root.string();
    std::vector<std::string> want = {r + "/ttyS1", r + "/ttyACM0", r + "/ttyUSB0", "/tmp/orv-sim-link",
                                     r + "/serial/by-id/usb-Maker_Scanner_123-if00-port0"};
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
        CString x(a.c_str()), y(b.c_str());
        return ComparePortNames(&x, &y) < 0;
    });
    EXPECT_EQ(got, want);
    fs::remove_all(root);
}

TEST(PortList, TheMachinesOwnPortsAreDevicePathsInOrder)
{
    CStringArray list = ListSerialPorts();
    for (int i = 0; i < list.GetSize(); ++i) {
        EXPECT_EQ(list[i].Left(5), "/dev/") << static_cast<const char*>(list[i]);
        if (i > 0) {
            EXPECT_LE(ComparePortNames(&list[i - 1], &list[i]), 0);
        }
    }
}

TEST(PortList, AMissingFolderListsOnlyTheNamedPorts)
{
    CStringArray extra;
    extra.Add("/dev/pts/77");
    CStringArray list = ListSerialPorts(extra, "/nonexistent-dev");
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], "/dev/pts/77");
}
