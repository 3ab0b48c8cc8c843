// Intel-hex conversion: records to ':' and their binary bytes, the checks that
// find a corrupt file before anything is sent, and the progress bar. objcopy
// reads the same files as an outside reader of Intel hex.
#include "device/flashing/HexImage.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "device/ui/WidgetForms.h"
#include "tests/framework/TempDir.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

using Bytes = std::vector<unsigned char>;

// In a folder of this process's own, removed when the process ends.
std::string TempPath(const std::string& name)
{
    static const TempDir folder;
    return (folder.Path() / name).string();
}

std::string WriteText(const std::string& name, const std::string& text)
{
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// One record in file form, with its checksum (plus adjust).
std::string Record(unsigned type, unsigned address, const Bytes& data, int adjust = 0, bool lower = false)
{
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    for (unsigned char b : data)
        sum += b;
    char buffer[8];
    std::string text = ":";
    auto hex = [&](unsigned v) {
        std::snprintf(buffer, sizeof buffer, lower ? "%02x" : "%02X", v & 0xFF);
        text += buffer;
    };
    hex(unsigned(data.size()));
    hex(address >> 8);
    hex(address & 0xFF);
    hex(type);
    for (unsigned char b : data)
        hex(b);
    hex(unsigned(-int(sum) + adjust));
    return text;
}

// The converted form of the same record.
Bytes Converted(unsigned type, unsigned address, const Bytes& data)
{
    unsigned sum = unsigned(data.size()) + (address >> 8) + (address & 0xFF) + type;
    Bytes out = {':', (unsigned char)data.size(), (unsigned char)(address >> 8), (unsigned char)address,
                 (unsigned char)type};
    for (unsigned char b : data) {
        out.push_back(b);
        sum += b;
    }
    out.push_back((unsigned char)(-int(sum)));
    return out;
}

Bytes DataOf(const CHexImage& image) { return Bytes(image.Data(), image.Data() + image.ByteCount()); }

const std::string kEnd = ":00000001FF";

TEST(HexImage, EndRecordAloneConvertsToSixBytes)
{
    CHexImage image(WriteText("end.hex", kEnd + "\r\n").c_str());
    ASSERT_TRUE(image.Load(nullptr));
    EXPECT_EQ(DataOf(image), (Bytes{0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF}));
    EXPECT_EQ(CHexImage::RecordLength(image.Data()), 6u);
    EXPECT_EQ(CHexImage::RecordType(image.Data()), CHexImage::kEndOfFileRecord);
    // The file without a line end is 11 bytes, and 0.6 x 11 still holds the record.
    CHexImage bare(WriteText("bare.hex", kEnd).c_str());
    ASSERT_TRUE(bare.Load(nullptr));
    EXPECT_EQ(bare.ByteCount(), 6u);
    // The tightest file there is, records back to back, fits the 0.6 x size room.
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += kEnd;
    CHexImage packed(WriteText("many.hex", many).c_str());
    ASSERT_TRUE(packed.Load(nullptr));
    EXPECT_EQ(packed.ByteCount(), 120u);
}

TEST(HexImage, RecordsInEitherCaseAndTheirLineEnds)
{
    const Bytes a = {0x02, 0x33, 0x7A, 0xFF, 0x00, 0x3A, 0x16};
    const Bytes b = {0xAB, 0xCD, 0xEF};
    for (const char* eol : {"\n", "\r\n", ""}) {
        const std::string text =
            Record(0, 0x1234, a, 0, false) + eol + Record(0, 0xABCD, b, 0, true) + eol + kEnd + eol;
        CHexImage image(WriteText("cases.hex", text).c_str());
        ASSERT_TRUE(image.Load(nullptr)) << "line end size " << std::string(eol).size();
        Bytes expected = Converted(0, 0x1234, a);
        const Bytes second = Converted(0, 0xABCD, b), end = Converted(1, 0, {});
        expected.insert(expected.end(), second.begin(), second.end());
        expected.insert(expected.end(), end.begin(), end.end());
        EXPECT_EQ(DataOf(image), expected);
    }
}

// Every way a file can be damaged gives a failed load and no converted bytes.
TEST(HexImage, CorruptFilesFailTheLoad)
{
    const Bytes data = {1, 2, 3, 4};
    const std::string good = Record(0, 0x100, data);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"checksum one too high", Record(0, 0x100, data, 1) + "\n" + kEnd + "\n"},
        {"checksum one too low", Record(0, 0x100, data, -1) + "\n" + kEnd + "\n"},
        {"no end record", good + "\n"},
        {"nothing but text", "no records here\n"},
        {"empty file", ""},
        {"count past the end of the text", good + "\n" + kEnd + "\n:10000000AABB"},
        {"count past the room for the records", kEnd + ":FF" + std::string(40, '0')},
        {"end record cut short", good + "\n:000000"},
        {"a digit that is no digit", ":04010000010G0304F1\n" + kEnd + "\n"},
    };
    for (const Case& c : cases) {
        CHexImage image(WriteText("corrupt.hex", c.text).c_str());
        EXPECT_FALSE(image.Load(nullptr)) << c.name;
        EXPECT_EQ(image.ByteCount(), 0u) << c.name;
        EXPECT_EQ(image.Data(), nullptr) << c.name;
    }
    CHexImage missing(TempPath("no_such_file.hex").c_str());
    EXPECT_FALSE(missing.Load(nullptr));
    EXPECT_FALSE(missing.IsTooLarge());
}

// Sparse files: the size costs no disk.
TEST(HexImage, AFileFarLargerThanAnyFirmwareIsRefusedUnread)
{
    const std::string text = Record(0, 0x100, {1, 2, 3, 4}) + "\r\n" + kEnd + "\r\n";
    const uint64_t bound = CHexImage::kMaxFileBytes;
    for (const uint64_t size : {uint64_t(5) << 30, bound + 1}) {
        const std::string path = WriteText("large.hex", text);
        std::filesystem::resize_file(path, size);
        CHexImage image(path.c_str());
        EXPECT_FALSE(image.Load(nullptr)) << size;
        EXPECT_TRUE(image.IsTooLarge()) << size;
        EXPECT_EQ(image.Data(), nullptr);
    }
    // At the bound the file is read; what follows the end record is no record.
    const std::string path = WriteText("largest.hex", text);
    std::filesystem::resize_file(path, bound);
    CHexImage image(path.c_str());
    EXPECT_TRUE(image.Load(nullptr));
    EXPECT_FALSE(image.IsTooLarge());
    EXPECT_EQ(image.ByteCount(), 10u + 6u);
}

TEST(HexImage, ProgressBarCountsHundredsOfBytes)
{
    std::string text;
    Bytes data(16, 0x5A);
    for (unsigned address = 0; address < 0x800; address += 16)
        text += Record(0, address, data) + "\r\n";
    text += kEnd + "\r\n";
    QProgressBar bar;
    CHexImage image(WriteText("bar.hex", text).c_str());
    ASSERT_TRUE(HexImageLoad(image, &bar));
    EXPECT_EQ(bar.maximum(), int(text.size() / 100));
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(image.ByteCount(), 128u * 22 + 6);
}

// objcopy reads the file as we do: the data bytes of our records, laid out by
// their addresses, are objcopy's binary image.
TEST(HexImage, DataAgreesWithObjcopy)
{
    std::string text;
    std::map<unsigned, unsigned char> expected;
    for (unsigned address = 0x40; address < 0x40 + 40 * 13; address += 13) {
        Bytes data;
        for (unsigned i = 0; i < 13; ++i)
            data.push_back((unsigned char)(address * 7 + i * 31));
        text += Record(0, address, data) + "\n";
    }
    text += kEnd + "\n";
    const std::string path = WriteText("objcopy.hex", text), bin = TempPath("objcopy.bin");
    ASSERT_EQ(std::system(("objcopy -I ihex -O binary '" + path + "' '" + bin + "'").c_str()), 0);
    std::ifstream in(bin, std::ios::binary);
    const Bytes theirs{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    CHexImage image(path.c_str());
    ASSERT_TRUE(image.Load(nullptr));
    Bytes ours;
    unsigned first = ~0u;
    for (unsigned at = 0; at < image.ByteCount(); at += CHexImage::RecordLength(image.Data() + at)) {
        const unsigned char* r = image.Data() + at;
        if (CHexImage::RecordType(r) != 0) continue;
        const unsigned address = unsigned(r[2]) << 8 | r[3];
        if (first == ~0u) first = address;
        ours.resize(std::max<size_t>(ours.size(), address - first + r[1]));
        std::copy(r + 5, r + 5 + r[1], ours.begin() + (address - first));
    }
    EXPECT_EQ(ours, theirs);
}

}  // namespace
