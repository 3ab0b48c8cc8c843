// The product families of the compatibility file: one-way pairs, same base
// numbers without the table, and the file shipped with the program.
#include "device/data/CompatibilityTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The source tree's copy, which the build installs beside the program: found
// whatever the working folder and whether or not the data target was built.
std::string InstalledFile() { return std::string(ORV_SOURCE_DIR "/data/") + CCompatibilityTable::kFileName; }

TEST(CompatibilityTable, InstalledFileHoldsEightPairsOfTheSimulatorsProducts)
{
    CCompatibilityTable table;
    ASSERT_TRUE(table.Load(InstalledFile().c_str()));
    EXPECT_EQ(table.GetPairCount(), 8);
    struct Case {
        const char* own;
        const char* other;
        bool compatible;
    } cases[] = {
        // Family of three: a = corded, b = cordless, c = base; (b, a) is not listed.
        {"31205370", "31205390", true},
        {"31205370", "31205400", true},
        {"31205400", "31205390", true},
        {"31205390", "31205400", true},
        {"31205390", "31205370", false},
        {"31205400", "31205370", false},
        // Families of two, both ways.
        {"31205380", "40101150", true},
        {"40101150", "31205380", true},
        {"40101160", "40101170", true},
        {"40101170", "40101160", true},
        // Across families.
        {"31205370", "40101150", false},
        {"40101150", "40101160", false},
        // Same number is not a pair of the table.
        {"31205370", "31205370", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bool(table.Contains(c.own, c.other)), c.compatible) << c.own << " / " << c.other;
}

TEST(CompatibilityTable, SameBaseNumberIsCompatibleWithoutTheTable)
{
    // The process-wide table is not loaded here: only equal numbers pass.
    EXPECT_TRUE(BaseNumbersCompatible("31205370", "31205370"));
    EXPECT_FALSE(BaseNumbersCompatible("31205370", "31205390"));
    ASSERT_TRUE(DeviceCompatibilityTable().Load(InstalledFile().c_str()));
    EXPECT_TRUE(BaseNumbersCompatible("31205370", "31205390"));
    EXPECT_FALSE(BaseNumbersCompatible("31205390", "31205370"));
    EXPECT_TRUE(BaseNumbersCompatible("40101170", "40101170"));
}

TEST(CompatibilityTable, BadFileIsReported)
{
    CCompatibilityTable table;
    EXPECT_FALSE(table.Load("/nonexistent/QZCompat.dat"));
    EXPECT_FALSE(table.Contains("31205370", "31205390"));
    const std::string path = ::testing::TempDir() + "compat_bad_" + std::to_string(getpid()) + ".dat";
    {
        std::ofstream out(path);
        out << "31205370,31205390\n31205370\n";  // second line is no pair
    }
    EXPECT_FALSE(table.Load(path.c_str()));
    EXPECT_TRUE(table.Contains("31205370", "31205390"));  // the good line is still read
    std::remove(path.c_str());
}

}  // namespace
