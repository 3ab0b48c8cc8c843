// Reading one byte at a time through the port's parity marking: a 0xFF that
// the driver doubles still comes back as one byte per read, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "device/port/SerComm.h"
#include "tools/devsim/DeviceSimulator.h"

TEST(SerCommSingleBytes, EveryByteComesBackOnItsOwnRead)
{
    devsim::SimulatorOptions options;
    options.linkPath = (std::filesystem::temp_directory_path() / ("orv-single-" + std::to_string(getpid()))).string();
    devsim::DeviceSimulator sim(devsim::Profile::LoadNamed("corded-9600"), options);
    sim.Start();
    CSerComm port;
    ASSERT_EQ(port.Open(CString((sim.HostPath() + ":9600,N,8,1").c_str())), 0);
    const std::string sent = "\xFF\x01\xFF\xFF\x00\xFF\x7F\xFF";
    sim.SendBytes(sent);
    std::string got;
    for (size_t i = 0; i < sent.size(); ++i) {
        char b = 0;
        ASSERT_EQ(port.Read(&b, 1, 500), 1u) << "byte " << i;
        got += b;
    }
    EXPECT_EQ(got, sent);
    sim.Stop();
}
