// The exported interface: validation, sizes, the standard-output texts, the ECI
// value, the revision text and the memory block handed to the caller.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pdf417/Stackbar32.h"

namespace {

struct Result {
    HGLOBAL block = nullptr;
    int height = 0;
    int width = 0;
    void* bits = nullptr;
    std::string printed;
};

PDF417EncodeParams Workbench(const std::string& data)
{
    return {reinterpret_cast<const unsigned char*>(data.data()), static_cast<int32_t>(data.size()), 4, 4, 1, 1, 0, 0};
}

Result Encode(PDF417EncodeParams p)
{
    Result r;
    testing::internal::CaptureStdout();
    r.block = PDF417Encode(&p, &r.height, &r.width, &r.bits);
    std::fflush(stdout);
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

void Free(Result& r)
{
    GlobalUnlock(r.block);
    r.block = GlobalFree(r.block);
}

const std::string kProgramActive = "KSLMSNTEST.";

}  // namespace

TEST(Pdf417Interface, InvalidParametersGiveNoSymbol)
{
    const std::string data = kProgramActive;
    struct Case {
        const char* what;
        void (*change)(PDF417EncodeParams&);
    };
    const Case cases[] = {
        {"level 9", [](PDF417EncodeParams& p) { p.eccLevel = 9; }},
        {"level -1", [](PDF417EncodeParams& p) { p.eccLevel = -1; }},
        {"columns 0", [](PDF417EncodeParams& p) { p.columns = 0; }},
        {"columns 31", [](PDF417EncodeParams& p) { p.columns = 31; }},
        {"module width 0", [](PDF417EncodeParams& p) { p.moduleWidth = 0; }},
        {"row height 0", [](PDF417EncodeParams& p) { p.rowHeight = 0; }},
        {"negative length", [](PDF417EncodeParams& p) { p.dataLength = -1; }},
        {"no data but a length", [](PDF417EncodeParams& p) { p.data = nullptr; }},
        {"automatic row height past the int range",
         [](PDF417EncodeParams& p) { p.moduleWidth = 1 << 30, p.rowHeight = PDF417_AUTO; }},
        {"bitmap past the bound", [](PDF417EncodeParams& p) { p.moduleWidth = 1 << 20, p.rowHeight = 1 << 10; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Workbench(data);
        c.change(p);
        auto r = Encode(p);
        EXPECT_EQ(r.block, nullptr);
        EXPECT_EQ(r.printed, "");
    }
    int h, w;
    void* bits;
    auto p = Workbench(data);
    EXPECT_EQ(PDF417Encode(nullptr, &h, &w, &bits), nullptr);
    EXPECT_EQ(PDF417Encode(&p, nullptr, &w, &bits), nullptr);
}

TEST(Pdf417Interface, AutomaticRowHeightIsTwiceTheModuleWidth)
{
    auto p = Workbench(kProgramActive);
    p.moduleWidth = 3;
    p.rowHeight = PDF417_AUTO;
    int h = 0, w = 0;
    void* bits = nullptr;
    HGLOBAL block = PDF417Encode(&p, &h, &w, &bits);
    ASSERT_TRUE(block);
    EXPECT_EQ(p.rowHeight, 6);
    EXPECT_EQ(w, 3 * 137);
    EXPECT_EQ(h % 6, 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(Pdf417Interface, WorkbenchSymbolSizesAndTheBlock)
{
    auto r = Encode(Workbench(kProgramActive));
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.width, 137);  // 17 x (4 + 4) + 1
    EXPECT_GE(r.height, 3);
    // The block holds exactly the rows, each padded to 16 bits, locked once for the caller.
    EXPECT_EQ(GlobalSize(r.block), static_cast<size_t>(2 * ((137 + 15) / 16) * r.height));
    EXPECT_EQ(r.bits, GlobalLock(r.block));
    EXPECT_TRUE(GlobalUnlock(r.block));
    EXPECT_FALSE(GlobalUnlock(r.block));
    // The top left pixel is the first bar of the start pattern.
    EXPECT_EQ(static_cast<uint8_t*>(r.bits)[0] & 0x80, 0);
    r.block = GlobalFree(r.block);

    auto p = Workbench(kProgramActive);
    p.truncated = 1;
    r = Encode(p);
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.width, 103);  // 17 x (4 + 2) + 1
    Free(r);

    // One row per pixel line: a three-row symbol is three pixels high.
    const std::string one = "A";
    p = Workbench(one);
    p.eccLevel = 0;
    p.columns = 2;
    r = Encode(p);
    ASSERT_TRUE(r.block);
    EXPECT_EQ(r.height, 3);
    Free(r);

    // No data at all still gives a symbol.
    p = Workbench(kProgramActive);
    p.data = nullptr;
    p.dataLength = 0;
    r = Encode(p);
    EXPECT_TRUE(r.block);
    Free(r);
}

TEST(Pdf417Interface, SizeFailuresPrintTheirText)
{
    // Workbench parameters: 4 columns of 90 rows at level 4 hold 328 data codewords.
    const std::string fits(300, 'A');
    auto r = Encode(Workbench(fits));
    EXPECT_TRUE(r.block) << r.printed;
    Free(r);

    const std::string tooMany(700, 'A');
    r = Encode(Workbench(tooMany));
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.printed, "\nToo Many Rows!\n");

    // More than 928 codewords in all, automatic choices.
    const std::string binary(1200, '\x81');
    auto p = Workbench(binary);
    p.eccLevel = PDF417_AUTO;
    p.columns = PDF417_AUTO;
    r = Encode(p);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.printed, "\nToo Many Data+Check Words!\n");

    // Far more data than any symbol holds fails the same way.
    const std::string huge(100000, '7');
    p = Workbench(huge);
    p.columns = 30;
    r = Encode(p);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.printed, "\nToo Many Data+Check Words!\n");
}

TEST(Pdf417Interface, EciValueAndItsRange)
{
    EXPECT_EQ(SetPDF417_ECI(899), 899);
    auto r = Encode(Workbench(kProgramActive));
    EXPECT_TRUE(r.block);
    Free(r);
    // One ECI codeword holds 0 to 899: other values are refused, not written invalid.
    for (int eci : {900, 811799, -2}) {
        SCOPED_TRACE(eci);
        EXPECT_EQ(SetPDF417_ECI(eci), eci);
        r = Encode(Workbench(kProgramActive));
        EXPECT_EQ(r.block, nullptr);
    }
    EXPECT_EQ(SetPDF417_ECI(-1), -1);
    r = Encode(Workbench(kProgramActive));
    EXPECT_TRUE(r.block);
    Free(r);
}

TEST(Pdf417Interface, RevisionText)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetPDF417EncoderRevString(buffer), 0);
    EXPECT_STREQ(buffer, "Last Checkpoint: 4.0.1.2 ");
    EXPECT_EQ(std::strlen(buffer) + 1, 26u);
    EXPECT_EQ(buffer[26], 'x');
}

TEST(Pdf417Interface, LibraryExportsOnlyItsThreeFunctions)
{
    const std::string command = std::string("nm -D --defined-only ") + ORV_BINARY_DIR + "/libstackbar32.so";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_TRUE(nm);
    std::string names;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::string s(line);
        names += s.substr(s.rfind(' ') + 1);
    }
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, "GetPDF417EncoderRevString\nPDF417Encode\nSetPDF417_ECI\n");
}
