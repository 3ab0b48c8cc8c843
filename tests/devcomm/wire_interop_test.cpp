// Frames and tables cross between this library and the independent Python
// builder and reader kept beside these tests (tools/tagwire.py), in both
// directions. Both sides were written from the protocol description; where
// they agree on a frame, the frame is what the description says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devcomm/HTag.h"
#include "devcomm/TagCommands.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/RawWindowCommand.h"

namespace {

// The loop variable is unsigned so that bytes from 0x80 up give an index of 0 to 15; a signed char
// would shift to a negative one. 0xFE becomes "fe".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes two digits at a time and drops an odd last one. Text that does not start with a hex digit
// makes stoi throw, which fails the test.
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// An exitCode of -1 means the tool could not be started or did not exit normally. Otherwise it is
// the tool's own code.
struct PythonResult {
    int exitCode;
    std::string output;
};

// Runs the tool with arguments made only of names, numbers and hex, so no
// shell quoting is needed; input goes through a temporary file.
PythonResult Tool(const std::string& arguments, const std::string& input = "")
{
    // mkstemp replaces the X characters in place, so this has to be a writable array.
    char path[] = "/tmp/tagwire-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {-1, "mkstemp failed"};
    if (!input.empty() && write(fd, input.data(), input.size()) < 0) return {-1, "write failed"};
    close(fd);
    // The file is redirected even when there is no input, so the tool finds an empty stdin and
    // does not wait for a terminal. The source directory goes in unquoted and must hold no blanks.
    std::string command =
        "python3 " + std::string(ORV_SOURCE_DIR) + "/tests/devcomm/tools/tagwire.py " + arguments + " < " + path;
    PythonResult result{-1, ""};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // The output is drained to its end before pclose; a tool with much to print could
        // otherwise block on a full pipe.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, n);
        // pclose gives a wait status, not an exit code, and the code in it is valid only after a
        // normal exit.
        int status = pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    unlink(path);
    return result;
}

// The first line without its newline. Text with no newline comes back whole, because find then
// returns npos.
std::string Line(const std::string& text) { return text.substr(0, text.find('\n')); }

// What the Python reader saw in a frame: the name, the items in order (with
// string values as hex) and the payload.
struct ReadBack {
    bool ok = false;
    std::string name;
    std::vector<std::string> items;  // "n KEY VALUE" or "s KEY HEX"
    std::string payload;
};

// The frame travels as hex on stdin, since it may hold zero bytes and control characters. Lines
// that are neither name nor payload all land in items, including any message the tool prints to
// stdout when it fails, which is why a failed check can print the last item.
ReadBack PythonRead(const std::string& frame, bool framed = true)
{
    PythonResult r = Tool(framed ? "read" : "read --unframed", Hex(frame));
    ReadBack back;
    back.ok = r.exitCode == 0;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("name ", 0) == 0)
            back.name = line.substr(5);
        else if (line.rfind("payload ", 0) == 0)
            back.payload = Unhex(line.substr(8));
        else
            back.items.push_back(line);
    }
    return back;
}

// The counter is an int because an unsigned char would wrap at 255 and never end the loop.
std::string EveryByte()
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    return all;
}

class WireInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    }
};

TEST_F(WireInterop, FramesBuiltByPythonParseHere)
{
    const std::string text = EveryByte();
    // The length is given because the literal starts with a zero byte and would otherwise come out
    // empty.
    const std::string payload = std::string("\x00\x1D\x16\xFE\r", 5) + "tail";
    // Protocol 1 is left to StuffedPayloadsAgree, where the payload is stuffed before it goes into
    // the frame.
    for (int protocol : {2, 3, 4, 5}) {
        PythonResult built = Tool("build IMGSHP n:P=" + std::to_string(protocol) +
                                  " n:L=640 n:R=-0 s:TEXT=" + Hex(text) + " n:REQP=-17 payload=" + Hex(payload));
        ASSERT_EQ(built.exitCode, 0) << built.output;
        HSTRING data = Text(Unhex(Line(built.output)));
        RawWindowCommand command;
        ASSERT_EQ(command.ParseCommand(&data, true), 1) << protocol;
        EXPECT_EQ(command.P, protocol);
        EXPECT_EQ(command.L, 640);
        // Sent as -0, which has to parse as plain 0.
        EXPECT_EQ(command.R, 0);
        EXPECT_EQ(command.REQP, -17);
        EXPECT_EQ(Bytes(command.TEXT), text);
        EXPECT_EQ(Bytes(command.Data), payload);
    }
}

TEST_F(WireInterop, FramesWrittenHereReadInPython)
{
    HTAG_CODE_IMAGE code("FLSSTO", nullptr, nullptr, nullptr);
    code.P = 5;
    code.FILE.Copy("C:\\flash\\\"new\".fmg");
    code.SetParameter("SIZE", 123456);
    code.SetParameter("INDICATORS", 1);
    // 512 bytes, each value twice, so the payload holds every byte that could be mistaken for
    // framing.
    const std::string image = EveryByte() + EveryByte();
    code.Data.Copy(image.data(), static_cast<unsigned>(image.size()));
    HSTRING out(4, true);
    ASSERT_TRUE(code.SerializeWithPayload(&out, true));

    ReadBack back = PythonRead(Bytes(out));
    ASSERT_TRUE(back.ok) << (back.items.empty() ? "" : back.items.back());
    EXPECT_EQ(back.name, "FLSSTO");
    // The items in frame order. Only P, FILE, SIZE and INDICATORS were set above; the other rows
    // show that defaults are written out as well.
    std::vector<std::string> expected = {
        "n P 5",
        "s FILE " + Hex("C:\\flash\\\"new\".fmg"),
        "n CMP 0",
        "n STORE 1",
        "n STARTADDRESS -1",
        "n SIZE 123456",
        "n BOOTMODEFLASHIMAGE 0",
        "n CRC -1",
        "n REBOOT 0",
        "n INDICATORS 1",
    };
    EXPECT_EQ(back.items, expected);
    EXPECT_EQ(back.payload, image);
}

TEST_F(WireInterop, EveryByteOfAStringSurvivesBothWays)
{
    RawWindowCommand command;
    const std::string text = EveryByte();
    // Copied by length, since the text begins with a zero byte.
    command.TEXT.Copy(text.data(), static_cast<unsigned>(text.size()));
    command.CR = 1;  // every row goes out, TEXT among them
    HSTRING out(4, true);
    ASSERT_TRUE(command.SerializeWithPayload(&out, false));
    // Written without framing, so the reader has to be told the same.
    ReadBack back = PythonRead(Bytes(out), false);
    ASSERT_TRUE(back.ok);
    bool seen = false;
    // The other rows go out too, so the one wanted is searched for instead of comparing the whole
    // list.
    for (const std::string& item : back.items)
        if (item == "s TEXT " + Hex(text)) seen = true;
    EXPECT_TRUE(seen);
}

TEST_F(WireInterop, StuffedPayloadsAgree)
{
    // 0x1B and 0x04 come in mixed order, singly and doubled, then once more among all the byte
    // values.
    const std::string payload = std::string("\x1B\x04\x1B\x1B\x04\x04", 6) + "x" + EveryByte();
    PythonResult stuffed = Tool("stuff " + Hex(payload));
    ASSERT_EQ(stuffed.exitCode, 0);

    RawWindowCommand command;
    command.P = 1;
    HSTRING raw(4, true);
    ASSERT_TRUE(command.SerializeCommand(&raw, reinterpret_cast<const unsigned char*>(payload.data()),
                                         static_cast<int>(payload.size()), true));
    // The frame is the prefix "RAW:" and then exactly the bytes Python produced.
    EXPECT_EQ(Bytes(raw), "RAW:" + Unhex(Line(stuffed.output)));

    // The builder is given the payload already stuffed, so the parser must undo it to arrive at
    // the original.
    PythonResult built = Tool("build IMGSHP n:P=1 payload=" + Line(stuffed.output));
    HSTRING data = Text(Unhex(Line(built.output)));
    RawWindowCommand back;
    ASSERT_EQ(back.ParseCommand(&data, true), 1);
    EXPECT_EQ(Bytes(back.Data), payload);
}

TEST_F(WireInterop, CalibrationTablesAgree)
{
    // Built in Python: rows 0 and 3 with values holding RS, blanks and digits.
    std::string rows =
        "DATE=" + Hex("2026-12-15") + ",CALDATA=" + Hex(std::string("\x1E 12 \x00", 6)) + "|||DESC=" + Hex("a b c");
    // The quotes keep the shell from taking the bars as pipes. A bar ends a row, so three of them
    // leave rows 1 and 2 empty and put DESC in row 3.
    PythonResult table = Tool("table-build '" + rows + "'");
    ASSERT_EQ(table.exitCode, 0) << table.output;
    PythonResult frame = Tool("build VRFCAL payload=" + Line(table.output));
    HSTRING data = Text(Unhex(Line(frame.output)));
    HTAG_CALIBRATION calibration("VRFCAL", nullptr, nullptr, nullptr);
    ASSERT_EQ(calibration.ParseCommand(&data, true), 1);
    EXPECT_EQ(Bytes(*calibration.DATE.Get(0)), "2026-12-15");
    EXPECT_EQ(Bytes(*calibration.CALDATA.Get(0)), std::string("\x1E 12 \x00", 6));
    EXPECT_EQ(Bytes(*calibration.DESC.Get(3)), "a b c");

    // Written here, read in Python.
    calibration.TIME.Get(7)->Copy("23:59");
    // The value was written through the cell's own string, so the table is told which column and
    // row are now set before it is serialized.
    calibration.Table.MarkSet(calibration.TIMEColumn, 7);
    ASSERT_TRUE(calibration.Table.Serialize(nullptr));
    // Serialize was given no separate target; the bytes are taken from the table itself.
    PythonResult read = Tool("table-read", Hex(Bytes(calibration.Table)));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // Only set cells appear, in row order; the empty rows between 0, 3 and 7 leave no line.
    EXPECT_EQ(read.output, "row 0 DATE " + Hex("2026-12-15") + "\n" + "row 0 CALDATA " +
                               Hex(std::string("\x1E 12 \x00", 6)) + "\n" + "row 3 DESC " + Hex("a b c") + "\n" +
                               "row 7 TIME " + Hex("23:59") + "\n");
}

TEST_F(WireInterop, EveryCommandClassDefaultReadsInPython)
{
    HTAG_SCRIPT script("KSLSMS", nullptr, nullptr, nullptr);
    HTAG_DECODE_RESULT decode("DECRES", nullptr, nullptr, nullptr);
    HTAG_SYSTEM_INFO info("SYSINF", nullptr, nullptr, nullptr);
    HTAG_ACTIVITY_STATUS activity("ACTSTA", nullptr, nullptr, nullptr);
    HTAG_FILE file("FILSTO", nullptr, nullptr, nullptr);
    HTAG_ENGINE_STORE engine("ENGSTO", nullptr, nullptr, nullptr);
    HTAG_MENU_COMMAND menu("MNUCMD", nullptr, nullptr, nullptr);
    // The vector names its element type because the braces hold pointers to different classes,
    // which have to convert to the common base.
    for (HTAG* command : std::vector<HTAG*>{&script, &decode, &info, &activity, &file, &engine, &menu}) {
        HSTRING out(4, true);
        ASSERT_TRUE(command->SerializeWithPayload(&out, true));
        ReadBack back = PythonRead(Bytes(out));
        ASSERT_TRUE(back.ok) << Bytes(command->Name);
        EXPECT_EQ(back.name, Bytes(command->Name));
        // front() on an empty vector is undefined, so the test has to stop here first.
        ASSERT_FALSE(back.items.empty());
        // P comes first in each frame and is 2 unless it is set.
        EXPECT_EQ(back.items.front(), "n P 2");
    }
}

}  // namespace
