// Files written whole or not at all, on a full disk too.
#include "framework/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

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

// Every temporary file named while it lives, as on a file system without O_TMPFILE.
struct NamedTemporaries {
    explicit NamedTemporaries(bool named) { CAtomicFile::UseNamedTemporaries(named); }
    ~NamedTemporaries() { CAtomicFile::UseNamedTemporaries(false); }
};

std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The exit status of body run in a child process (-1 when it did not exit).
template <typename Body>
int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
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
    for (const bool named : {false, true}) {
        NamedTemporaries mode(named);
        {
            CAtomicFile file;
            ASSERT_TRUE(file.Open(path.c_str()));
            file.Write("half", 4);
            // Only a named temporary file shows beside the target.
            EXPECT_EQ(Entries(dir), named ? 2 : 1);
        }
        EXPECT_EQ(FileText(path), "kept");
        EXPECT_EQ(Entries(dir), 1);
    }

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

TEST(AtomicFile, ADanglingLinkIsWrittenThroughAndABrokenOneRefused)
{
    TempDir dir;
    const std::string link = dir.File("profile.ini");
    std::filesystem::create_symlink("made.ini", link);
    ASSERT_TRUE(WriteWholeFile(link.c_str(), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(FileText(dir.File("made.ini")), "new");

    // A link into a folder that is not there names no file that can be made.
    const std::string broken = dir.File("broken.ini");
    std::filesystem::create_symlink("missing/x.ini", broken);
    CFileException error;
    EXPECT_FALSE(WriteWholeFile(broken.c_str(), "x", 1, &error));
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_TRUE(std::filesystem::is_symlink(broken));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"broken.ini", "made.ini", "profile.ini"}));
}

// A killed save, at any point of its writing: the target keeps what it held,
// and no temporary file stays for good.
TEST(AtomicFile, AKilledSaveLeavesNoTemporaryBehind)
{
    const std::string big(8 << 20, 'n');
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        NamedTemporaries mode(named);
        TempDir dir;
        const std::string path = dir.File("capture.bmp");
        WriteText(path, "old picture");
        const int status = InChild([&] {
            CAtomicFile file;
            if (!file.Open(path.c_str())) return 1;
            file.Write(big.data(), static_cast<UINT>(big.size()));
            raise(SIGKILL);
            return 2;
        });
        EXPECT_EQ(status, 128 + SIGKILL);
        EXPECT_EQ(FileText(path), "old picture");
        // Without O_TMPFILE the killed writer's file is there until the folder is next written.
        EXPECT_EQ(Names(dir).size(), named ? 2u : 1u);

        // A writer at work keeps its file; the dead one's goes.
        CAtomicFile live;
        ASSERT_TRUE(live.Open(dir.File("other.bmp").c_str()));
        live.Write("live", 4);
        ASSERT_TRUE(WriteWholeFile(dir.File("list.txt").c_str(), "x", 1));
        EXPECT_EQ(Names(dir).size(), named ? 3u : 2u);
        live.Commit();
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"capture.bmp", "list.txt", "other.bmp"}));
        EXPECT_EQ(FileText(dir.File("other.bmp")), "live");
    }
}

// Another writer in the same folder clears what it takes for a killed writer's
// temporaries; it does so here at the worst moment, when a temporary has just
// been made and is not locked yet.
void NeighbourWrites(const char* folder)
{
    static bool inside = false;
    if (inside) return;
    inside = true;
    EXPECT_TRUE(WriteWholeFile((std::string(folder) + "/neighbour.txt").c_str(), "n", 1));
    inside = false;
}

TEST(AtomicFile, ATemporaryBeingMadeIsNeverTakenForAStaleOne)
{
    struct Hook {
        Hook() { CAtomicFile::OnFreshTemporary(NeighbourWrites); }
        ~Hook() { CAtomicFile::OnFreshTemporary(nullptr); }
    };
    {
        SCOPED_TRACE("a named temporary");
        TempDir dir;
        NamedTemporaries mode(true);
        Hook hook;
        ASSERT_TRUE(WriteWholeFile(dir.File("profile.ini").c_str(), "whole", 5));
        EXPECT_EQ(FileText(dir.File("profile.ini")), "whole");
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"neighbour.txt", "profile.ini"}));
    }
    {
        SCOPED_TRACE("a scratch folder");
        TempDir dir;
        Hook hook;
        {
            CScratchFolder scratch(dir.Path().c_str());
            ASSERT_EQ(scratch.Error(), 0);
            const std::string copy = std::string(scratch.Path()) + "/profile.ini";
            WriteText(copy, "copy");
            EXPECT_EQ(FileText(copy), "copy");
        }
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"neighbour.txt"}));
    }
    {
        SCOPED_TRACE("a killed writer's fresh name");
        TempDir dir;
        const std::string old = dir.File(".orv-new-abcdefgh"), young = dir.File(".orv-new-ijklmnop");
        WriteText(old, "left by a writer killed an hour ago");
        WriteText(young, "being made");
        const timespec times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
        ASSERT_TRUE(WriteWholeFile(dir.File("list.txt").c_str(), "x", 1));
        EXPECT_EQ(Names(dir), (std::vector<std::string>{".orv-new-ijklmnop", "list.txt"}));
    }
}

TEST(AtomicFile, PermissionsOwnerAndTheUmaskAreKeptRight)
{
    TempDir dir;
    // The set-user and set-group bits stay with the old contents.
    const std::string tool = dir.File("tool");
    WriteText(tool, "old");
    chmod(tool.c_str(), 06755);
    ASSERT_TRUE(WriteWholeFile(tool.c_str(), "new", 3));
    EXPECT_EQ(ModeOf(tool), 0755u);

    // Read-only for everyone: refused, whoever writes.
    const std::string locked = dir.File("locked.ini");
    WriteText(locked, "kept");
    chmod(locked.c_str(), 0444);
    CFileException error;
    EXPECT_FALSE(WriteWholeFile(locked.c_str(), "x", 1, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(FileText(locked), "kept");
    EXPECT_EQ(ModeOf(locked), 0444u);

    // New files take the umask as it is, and two writers at once leave it so.
    const mode_t saved = umask(027);
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < 200; ++i)
            WriteWholeFile(dir.File((prefix + std::to_string(i)).c_str()).c_str(), "x", 1);
    };
    std::thread first(writer, "a"), second(writer, "b");
    first.join();
    second.join();
    EXPECT_EQ(umask(saved), 027u);
    for (const char* name : {"a0", "a199", "b0", "b199"})
        EXPECT_EQ(ModeOf(dir.File(name)), 0640u) << name;
}

// Another user's file in a folder the writer may write (not sticky): a plain
// write would be refused, so is the replacement, and the owner stays.
TEST(AtomicFile, AnotherUsersFileIsNotTakenOver)
{
    if (geteuid() != 0) GTEST_SKIP() << "making files of other users needs root";
    TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    constexpr uid_t kWriter = 65534, kOther = 65533;
    const std::string theirs = dir.File("theirs.ini");  // root's, 0644
    WriteText(theirs, "root's");
    const std::string shared = dir.File("shared.ini");  // another user's, writable by all
    WriteText(shared, "other's");
    ASSERT_EQ(chown(shared.c_str(), kOther, kOther), 0);
    chmod(shared.c_str(), 0666);

    const int status = InChild([&] {
        if (setgid(kWriter) != 0 || setuid(kWriter) != 0) return 10;
        CFileException refused, taken;
        const bool wroteTheirs = WriteWholeFile(theirs.c_str(), "mine", 4, &refused);
        const bool wroteShared = WriteWholeFile(shared.c_str(), "mine", 4, &taken);
        if (wroteTheirs || refused.m_lOsError != EACCES) return 11;
        return wroteShared || taken.m_lOsError != EPERM ? 12 : 0;
    });
    EXPECT_EQ(status, 0);
    struct stat info {};
    ASSERT_EQ(stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(FileText(theirs), "root's");
    ASSERT_EQ(stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(FileText(shared), "other's");

    // One who may give the new file its owner writes it, and the owner stays.
    ASSERT_TRUE(WriteWholeFile(shared.c_str(), "root wrote", 10));
    ASSERT_EQ(stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(info.st_gid, kOther);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(FileText(shared), "root wrote");
}

}  // namespace
