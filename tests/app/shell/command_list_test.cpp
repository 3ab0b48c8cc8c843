// The Command Center's command list and history: file lines in every line-end
// form, the edits of the panel, Send All's joined command and the history order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/CommandList.h"
#include "tests/framework/FileSizeLimit.h"

namespace {

// Fills a command list or history, runs its operations and compares the lines, and where it
// matters the current index, with plain strings. Strings and Lines convert between CString and
// std::string by explicit length, so a zero byte inside a line reaches the comparison instead of
// ending the text. The tests that write files do so in a temporary folder that goes away with the
// test. No list or history is shared between tests, so they can run in any order.
std::vector<std::string> Strings(const std::vector<CString>& lines)
{
    std::vector<std::string> out;
    for (const CString& line : lines)
        out.emplace_back(static_cast<const char*>(line), line.GetLength());
    return out;
}

std::vector<CString> Lines(const std::vector<std::string>& lines)
{
    std::vector<CString> out;
    for (const std::string& line : lines)
        out.emplace_back(line.data(), static_cast<int>(line.size()));
    return out;
}

TEST(CommandList, LineEndsOfEveryKind)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A line end closes a line and opens none after it: the final CR LF of "c\r\n" adds no empty
    // fifth line, while two line ends in a row do give an empty one. The zero-byte case passes its
    // length, 11, because a string built from the bare literal would stop after "b".
    const std::vector<Case> cases = {
        {"CR LF", "a\r\nbb\r\n\r\nc\r\n", {"a", "bb", "", "c"}},
        {"LF only", "a\nbb\n\nc\n", {"a", "bb", "", "c"}},
        {"CR only", "a\rbb\r\rc\r", {"a", "bb", "", "c"}},
        {"mixed, last line unterminated", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty file", "", {}},
        {"a zero byte stays in its line", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", std::string("b\0c", 3), "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Strings(CCommandList::SplitLines(CString(c.bytes.data(), static_cast<int>(c.bytes.size())))),
                  c.lines);
    }
}

TEST(CommandList, FileRoundTripKeepsShortAndEmptyLinesAndLargeFilesWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = (dir.path() + "/list.scr").toLocal8Bit();

    CCommandList list;
    EXPECT_FALSE(list.Write(path)) << "an empty list writes nothing";
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(path)));

    // The 9 counts the zero byte: three letters, the zero, then "LVL3!".
    std::vector<std::string> lines = {"a", "", "REV?.", std::string("BEP\0LVL3!", 9)};
    // Past 64 KiB, so a reader that stopped there would cut the list.
    for (int i = 0; i < 8000; ++i)
        lines.push_back("CMD" + std::to_string(i) + ".");
    list.SetLines(Lines(lines));
    ASSERT_TRUE(list.Write(path));
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // With CR LF after each line the file holds 78913 bytes: 23 for the first four lines and 78890
    // for the 8000 numbered ones.
    EXPECT_GT(bytes.size(), 65536);
    // Lines are written with CR LF, and an empty line as a bare CR LF, so it survives the round
    // trip.
    EXPECT_TRUE(bytes.startsWith("a\r\n\r\nREV?.\r\n"));

    CCommandList loaded;
    ASSERT_TRUE(loaded.Read(path));
    EXPECT_EQ(Strings(loaded.Lines()), lines);
    EXPECT_EQ(loaded.m_nCurrent, 0);

    EXPECT_FALSE(loaded.Read((dir.path() + "/missing.txt").toLocal8Bit()));
    EXPECT_EQ(loaded.GetCount(), static_cast<int>(lines.size())) << "a failed read leaves the list";
    // Write does not create a missing folder; it reports failure.
    EXPECT_FALSE(list.Write((dir.path() + "/no-folder/list.txt").toLocal8Bit()));
}

// A sparse file of the size: no disk is used.
std::string Sparse(const QTemporaryDir& dir, const char* name, off_t size)
{
    const std::string path = (dir.path() + "/" + name).toStdString();
    QFile file(QString::fromStdString(path));
    // Opening creates the empty file that truncate then extends, so the order matters. ADD_FAILURE
    // is used because the ASSERT macros need a function that returns void.
    if (!file.open(QIODevice::WriteOnly) || truncate(path.c_str(), size) != 0) ADD_FAILURE() << path;
    return path;
}

TEST(CommandList, WhatIsNoListLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const off_t bound = CCommandList::kMaxFileBytes;
    struct Case {
        std::string path;
        bool refused;  // told as too large, not merely unreadable
    };
    // The Sparse calls run while the table is built, so their files exist before the first read.
    // The 5 is widened to off_t before the shift, as 5 GiB does not fit in a 32-bit int.
    const std::vector<Case> cases = {
        {dir.path().toStdString(), false},  // a folder
        {"/proc/self/mem", false},          // opens, then fails to read
        {(dir.path() + "/missing.txt").toStdString(), false},
        {Sparse(dir, "picked-by-mistake.iso", off_t(5) << 30), true},
        {Sparse(dir, "just-too-large.txt", bound + 1), true},
        {"/dev/zero", false},  // says it is empty, never ends: no file
    };
    CCommandList list;
    list.SetLines(Lines({"A.", "B."}));
    // Not 0, the index a successful read leaves, so a failed read that reset it would be noticed.
    list.m_nCurrent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Read must overwrite this text even when it has no refusal to tell: for an unreadable
        // path the caller expects an empty string.
        CString refusal = "stale";
        EXPECT_FALSE(list.Read(c.path.c_str(), &refusal));
        EXPECT_EQ(std::string(refusal), c.refused ? std::string(CCommandList::TooLargeText(c.path.c_str())) : "");
        EXPECT_EQ(Strings(list.Lines()), (std::vector<std::string>{"A.", "B."}));
        EXPECT_EQ(list.m_nCurrent, 1);
    }
    // At the bound a file is still read.
    ASSERT_TRUE(list.Read(Sparse(dir, "largest.txt", bound).c_str()));
    // The sparse file is all zero bytes with no line end, so it comes back as one line as long as
    // the file.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetLine(0).GetLength(), bound);
}

TEST(CommandList, ASaveThatDoesNotFitLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = (dir.path() + "/list.txt").toLocal8Bit();
    CCommandList list;
    std::vector<std::string> lines(2000, "BEPLVL3.");
    list.SetLines(Lines(lines));
    ASSERT_TRUE(list.Write(path));
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed so that the same QFile can open the path anew below and see whatever file then stands
    // there.
    file.close();

    // Keeps the first 2000 lines and appends 1000 new ones. At 10 bytes a line with CR LF, the
    // file would grow from 20000 to 30000 bytes, far past the 8192 allowed below.
    lines.resize(3000, "REV_QZ?.");
    list.SetLines(Lines(lines));
    {
        // The limit lives only in this block, so it covers the write and not the checks after it.
        FileSizeLimit full(8192);
        if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();
        EXPECT_FALSE(list.Write(path));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files.
    EXPECT_TRUE(file.readAll() == before);
    // Only list.txt may remain: a failed save must not leave a partial or temporary file, hidden
    // ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CommandList, SendAllJoinsTheLines)
{
    struct Case {
        std::vector<std::string> lines;
        std::string command;
    };
    // Periods become semicolons, even inside a line, and a line without a terminator gets a
    // semicolon before the next one. "!" stays as it is and empty lines add nothing. Only a last
    // line without a terminator gets a period: "A", "B" would end in "B.", but "A", "B." ends in
    // "B;".
    const std::vector<Case> cases = {
        {{"A", "B.", "C"}, "A;B;C."}, {{"A!", "B"}, "A!B."},     {{"A", "B."}, "A;B;"},
        {{"A", "", "B"}, "A;B."},     {{"X.Y", "Z;"}, "X;Y;Z;"},
    };
    for (const Case& c : cases) {
        CCommandList list;
        list.SetLines(Lines(c.lines));
        EXPECT_EQ(std::string(list.SendAllCommand()), c.command);
    }
}

TEST(CommandList, InsertDeleteMoveAndStep)
{
    struct Case {
        const char* name;
        int current;
        int mode;
        std::vector<std::string> lines;
        int newCurrent;
    };
    // With a current line, the inserted one becomes current. With none (-1), above and replace
    // append at the end and leave the index at -1, while below inserts at -1 + 1 = 0 and makes
    // that line current.
    const std::vector<Case> cases = {
        {"top", 1, CCommandList::kTop, {"N", "a", "b", "c"}, 0},
        {"above", 1, CCommandList::kAbove, {"a", "N", "b", "c"}, 1},
        {"replace", 1, CCommandList::kReplace, {"a", "N", "c"}, 1},
        {"below", 1, CCommandList::kBelow, {"a", "b", "N", "c"}, 2},
        {"bottom", 1, CCommandList::kBottom, {"a", "b", "c", "N"}, 3},
        {"above, none current", -1, CCommandList::kAbove, {"a", "b", "c", "N"}, -1},
        {"replace, none current", -1, CCommandList::kReplace, {"a", "b", "c", "N"}, -1},
        {"below, none current", -1, CCommandList::kBelow, {"N", "a", "b", "c"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCommandList list;
        list.SetLines(Lines({"a", "b", "c"}));
        list.m_nCurrent = c.current;
        list.Insert("N", c.mode);
        EXPECT_EQ(Strings(list.Lines()), c.lines);
        EXPECT_EQ(list.m_nCurrent, c.newCurrent);
    }

    CCommandList list;
    list.SetLines(Lines({"a", "b", "c"}));
    list.m_nCurrent = 2;
    // The index follows the moved line: "c" goes from 2 to 1 and stays current.
    list.MoveUp();
    EXPECT_EQ(Strings(list.Lines()), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(list.m_nCurrent, 1);
    list.MoveDown();
    list.MoveDown();  // already last: stays
    EXPECT_EQ(Strings(list.Lines()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.m_nCurrent, 2);
    // True reports the wrap from the last line to the first; an ordinary step, as from 0 to 1
    // below, returns false.
    EXPECT_TRUE(list.StepOn());
    EXPECT_EQ(list.m_nCurrent, 0) << "past the last line: the first";
    EXPECT_FALSE(list.StepOn());
    EXPECT_EQ(list.m_nCurrent, 1);

    list.m_nCurrent = 0;
    // Deleting "a" leaves the index at 0, which now means "b".
    list.DeleteCurrent();
    EXPECT_EQ(list.m_nCurrent, 0);
    list.m_nCurrent = 1;
    // Deleting the last line, "c", pulls the index back from 1 to 0 so that it stays within the
    // list.
    list.DeleteCurrent();
    EXPECT_EQ(Strings(list.Lines()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(list.m_nCurrent, 0);
    list.DeleteCurrent();
    EXPECT_EQ(list.GetCount(), 0);
    // An emptied list has no current line, which is -1 and not 0.
    EXPECT_EQ(list.m_nCurrent, -1);
}

TEST(CommandHistory, NewestFirstAndRepeatsByMode)
{
    CCommandHistory history;
    history.Add("rev?.", false);
    history.Add("bep1!", false);
    history.Add("cmd.", false);
    history.Add("REV?.", false);  // moves up, in its new spelling
    // Entries match without regard to case, so "REV?." replaces "rev?." instead of standing beside
    // it.
    EXPECT_EQ(Strings(history.Entries()), (std::vector<std::string>{"REV?.", "cmd.", "bep1!"}));
    history.Add("bep1!", true);  // list mode: order left alone
    EXPECT_EQ(Strings(history.Entries()), (std::vector<std::string>{"REV?.", "cmd.", "bep1!"}));
    history.Add("rev", false);  // a prefix of an entry is a command of its own
    EXPECT_EQ(Strings(history.Entries()), (std::vector<std::string>{"rev", "REV?.", "cmd.", "bep1!"}));
}

// A period is added unless the text already ends in "." or "!"; empty text becomes a lone period.
TEST(CommandList, MenuTerminator)
{
    EXPECT_EQ(std::string(WithMenuTerminator("rev?")), "rev?.");
    EXPECT_EQ(std::string(WithMenuTerminator("rev?.")), "rev?.");
    EXPECT_EQ(std::string(WithMenuTerminator("bep!")), "bep!");
    EXPECT_EQ(std::string(WithMenuTerminator("")), ".");
}

}  // namespace
