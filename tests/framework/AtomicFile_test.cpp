// Files written whole or not at all, on a full disk too.
#include "framework/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int Entries(const TempDir& dir)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++count;
    return count;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheFileWithItsPermissionsAndLeavesNothingBeside)
{
    TempDir dir;
    const std::string path = dir.File("list.txt");
    WriteText(path, "old contents, longer than the new");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteWholeFile(path.c_str(), "new", 3));
    EXPECT_EQ(FileText(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Entries(dir), 1);

    // A new file gets the usual permissions, not the temporary file's own.
    const mode_t mask = umask(022);
    ASSERT_TRUE(WriteWholeFile(dir.File("fresh.bin").c_str(), "", 0));
    umask(mask);
    EXPECT_EQ(ModeOf(dir.File("fresh.bin")), 0644u);
    EXPECT_EQ(FileText(dir.File("fresh.bin")), "");
    EXPECT_EQ(Entries(dir), 2);
}

TEST(AtomicFile, AFullDiskLeavesTheOldFileWithAllItHeld)
{
    TempDir dir;
    const std::string path = dir.File("settings.ini");
    const std::string old(20000, 'a');
    WriteText(path, old);
    const std::string longer(30000, 'b');
    FileSizeLimit full(8192);
    if (!full.Active()) GTEST_SKIP() << FileSizeLimit::Why();

    CFileException error;
    EXPECT_FALSE(WriteWholeFile(path.c_str(), longer.data(), longer.size(), &error));
    EXPECT_EQ(error.m_cause, CFileException::diskFull);
    EXPECT_TRUE(error.m_strFileName == path.c_str());
    EXPECT_EQ(FileText(path), old);
    EXPECT_EQ(Entries(dir), 1);

    // Written piece by piece, the failure comes from the write that does not fit.
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        file.Write(longer.data(), 4096);
        EXPECT_THROW(file.Write(longer.data(), 8192), CFileException);
    }
    EXPECT_EQ(FileText(path), old);
    EXPECT_EQ(Entries(dir), 1);

    // What fits is written.
    EXPECT_TRUE(WriteWholeFile(path.c_str(), "small", 5));
    EXPECT_EQ(FileText(path), "small");
}

TEST(AtomicFile, FailuresAndAbandonedFilesTouchNothing)
{
    TempDir dir;
    CFileException error;
    EXPECT_FALSE(WriteWholeFile(dir.File("missing/file.txt").c_str(), "x", 1, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(WriteWholeFile(dir.Path().c_str(), "x", 1, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_FALSE(WriteWholeFile("", "x", 1));
    EXPECT_EQ(Entries(dir), 0);

    const std::string path = dir.File("picture.bmp");
    WriteText(path, "kept");
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        file.Write("half", 4);
        EXPECT_EQ(Entries(dir), 2);
    }
    EXPECT_EQ(FileText(path), "kept");
    EXPECT_EQ(Entries(dir), 1);

    CAtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    file.Write("whole", 5);
    file.Close();
    EXPECT_EQ(FileText(path), "whole");
    EXPECT_THROW(file.Commit(), CFileException);  // nothing open any more
}

TEST(AtomicFile, ALinkStaysALinkAndItsFileIsReplaced)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "real");
    const std::string real = dir.File("real/profile.ini");
    WriteText(real, "old");
    const std::string link = dir.File("profile.ini");
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(WriteWholeFile(link.c_str(), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileText(real), "new");
}

}  // namespace
