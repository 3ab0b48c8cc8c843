/*
 * Checks CFile and CStdioFile on real files in a temporary folder, with standard streams as the
 * independent view of the content. Failing to open is an ordinary result, with the cause in an
 * optional exception object, while errors in reading, seeking or writing throw. CStdioFile adds
 * reading and writing by lines, where text and binary mode differ in how they treat a CR before
 * the LF.
 */
#include "framework/CFile.h"
#include "framework/CStdioFile.h"
#include "framework/SystemError.h"

#include "TempDir.h"
#include "tests/support/FifoWriterOnTimeOut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Binary mode, so that line ends reach the comparison unchanged.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that dies at the end of the statement, so the file is complete and
// closed when the function returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(CFile, OpenFailuresAreResultsWithACause)
{
    TempDir dir;
    CFile file;
    // One object serves several opens, so each failure must overwrite the cause left by the one
    // before.
    CFileException error;
    EXPECT_FALSE(file.Open(dir.File("missing").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_TRUE(error.m_strFileName == dir.File("missing").c_str());
    EXPECT_FALSE(file.IsOpen());

    // A folder is no file, although the system would open it for reading.
    EXPECT_FALSE(file.Open(dir.Path().c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);

    // The exception argument may be left out. An empty or null path is then simply a failed open.
    EXPECT_FALSE(file.Open("", CFile::modeRead));
    EXPECT_FALSE(file.Open(nullptr, CFile::modeRead));
    // Even a read of zero bytes throws on a file that is not open.
    EXPECT_THROW(file.Read(nullptr, 0), CFileException);  // not open
}

// What is no regular file is refused for reading at once, with its reason: a
// FIFO nobody writes would otherwise hold the open for ever.
TEST(CFile, ReadingRefusesWhatIsNoRegularFileWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = dir.File("link.bmp");
    // The link shows that the type of its target decides, not that of the link.
    std::filesystem::create_symlink(fifo, linkToFifo);
    const std::string regular = dir.File("picture.bmp");
    WriteText(regular, "BM");

    struct Case {
        const char* what;
        std::string path;
        bool opens;
    } cases[] = {
        {"a FIFO", fifo, false},
        {"a link to a FIFO", linkToFifo, false},
        {"a character device", "/dev/zero", false},
        {"a regular file", regular, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up before the three opens and stopped right after them. Stop returning true means
        // that one of them waited on the FIFO.
        FifoWriterOnTimeOut writer(fifo);
        CFile file;
        CFileException error;
        // The same path goes through CFile, CStdioFile and ReadWholeFile, which must agree on what
        // may be read.
        const bool opened = file.Open(c.path.c_str(), CFile::modeRead, &error);
        CStdioFile lines;
        const bool linesOpened = lines.Open(c.path.c_str(), CFile::modeRead | CFile::typeText);
        std::string bytes;
        const WholeFileRead whole = ReadWholeFile(c.path.c_str(), 1 << 20, bytes);
        EXPECT_FALSE(writer.Stop()) << "an open waited for a writer";
        const int osError = error.m_lOsError;
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(linesOpened, c.opens);
        EXPECT_EQ(whole, c.opens ? WholeFileRead::read : WholeFileRead::unreadable);
        if (!c.opens) {
            // For the device the text is "Unable to open /dev/zero.", CR LF, "Operation not
            // supported.", made from the system error that the CFile open left behind.
            EXPECT_EQ(FileFailureText("open", c.path.c_str(), osError),
                      CString(("Unable to open " + c.path + ".\r\nOperation not supported.").c_str()));
        }
    }
    // Writing is no reading: a device takes what is written.
    CFile sink;
    EXPECT_TRUE(sink.Open("/dev/null", CFile::modeWrite));
}

TEST(CFile, WriteSeekReadAndTruncation)
{
    TempDir dir;
    const std::string path = dir.File("data.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        file.Write("0123456789", 10);
        EXPECT_EQ(file.GetLength(), 10u);
        EXPECT_EQ(file.GetPosition(), 10u);
        // Four back from the end of ten bytes is offset 6, and Seek returns the new position.
        EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
        char four[4];
        EXPECT_EQ(file.Read(four, 4), 4u);
        EXPECT_EQ(std::string(four, 4), "6789");
        EXPECT_EQ(file.Read(four, 4), 0u);  // end of file: no error
        file.SeekToBegin();
        file.Write("ab", 2);
        // The position is 2 after the write, so this would land at -98, before the start of the
        // file.
        EXPECT_THROW(file.Seek(-100, CFile::current), CFileException);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    // Writing at the start replaced two bytes in place and kept the other eight.
    EXPECT_EQ(FileText(path), "ab23456789");

    CFile keep;
    // With modeNoTruncate, modeCreate keeps an existing file. Without it, as in the last open of
    // this test, the content is dropped.
    ASSERT_TRUE(keep.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(keep.GetLength(), 10u);
    EXPECT_EQ(keep.SeekToEnd(), 10u);
    keep.Write("!", 1);
    keep.Close();
    EXPECT_EQ(FileText(path), "ab23456789!");

    CFile empty;
    ASSERT_TRUE(empty.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(CFile, WriteErrorsThrow)
{
    CFile full;
    if (!full.Open("/dev/full", CFile::modeWrite)) GTEST_SKIP() << "no /dev/full";
    try {
        // A single byte is enough: the error comes from Write itself and does not wait for Close.
        full.Write("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
}

// Passing 0 as flags gives text mode, as typeText is not needed for it. The loop ends when
// ReadString returns false.
std::vector<std::string> ReadLines(const std::string& path, UINT flags)
{
    CStdioFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead | flags));
    std::vector<std::string> lines;
    for (CString line; file.ReadString(line);)
        lines.emplace_back(line, line.GetLength());
    return lines;
}

TEST(CStdioFile, ReadsLinesEndedByLfOrCrLf)
{
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines text_mode;
        Lines binary_mode;
    };
    // Text mode drops a CR only directly before the LF, while binary mode keeps it: "a\r\n" gives
    // "a" or "a\r". A CR alone ends no line in either mode. A last line without an end still
    // counts, but an empty file has no lines.
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a\r", "b\r"}},
        {"last without end", {"last without end"}, {"last without end"}},
        {"\n\nx", {"", "", "x"}, {"", "", "x"}},
        {"cr\ralone\r", {"cr\ralone\r"}, {"cr\ralone\r"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        WriteText(path, c.text);
        EXPECT_EQ(ReadLines(path, 0), c.text_mode) << c.text;
        EXPECT_EQ(ReadLines(path, CFile::typeBinary), c.binary_mode) << c.text;
    }
}

TEST(CStdioFile, ReadsLongLinesInPieces)
{
    TempDir dir;
    const std::string path = dir.File("long.txt");
    const std::string longLine(150, 'k');
    WriteText(path, longLine + "\r\nshort\n");

    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    // Room for 99 characters and the terminator, so the 150 letters come as 99 and 51. Unlike the
    // CString form, this one keeps the line end, with CR LF turned into a single "\n".
    char piece[100];
    std::vector<std::string> pieces;
    while (file.ReadString(piece, sizeof piece))
        pieces.emplace_back(piece);
    EXPECT_EQ(pieces, (std::vector<std::string>{std::string(99, 'k'), std::string(51, 'k') + "\n", "short\n"}));
    EXPECT_EQ(file.ReadString(piece, sizeof piece), nullptr);
}

TEST(CStdioFile, WritesLinesAsGiven)
{
    TempDir dir;
    const std::string path = dir.File("out.txt");
    CStdioFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    file.WriteString("first\n");
    file.WriteString("second");
    // Null writes nothing, and no line end is added to a string, so the length is 6 + 6 = 12.
    file.WriteString(nullptr);
    EXPECT_EQ(file.GetLength(), 12u);  // counts what the stream still holds
    file.Close();
    EXPECT_EQ(FileText(path), "first\nsecond");
}

}  // namespace
