// Every test program keeps its port locks in a folder of its own, so that test
// programs running side by side never see each other's locks: their simulators'
// links may share a name, and a lock names the link. Linked into every test
// program; a program started by a test inherits its folder through
// ORV_LOCK_FOLDER. A test of locks that another program writes (minicom) points
// at /run/lock itself.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class PrivateLockFolder {
public:
    PrivateLockFolder()
    {
        const char* given = std::getenv("ORV_LOCK_FOLDER");
        if (given && *given) return;
        std::string folder = (std::filesystem::temp_directory_path() / "orv-locks-XXXXXX").string();
        if (!mkdtemp(folder.data())) return;
        // Open to every user as /run/lock is, for the tests that drop to another.
        chmod(folder.c_str(), 01777);
        setenv("ORV_LOCK_FOLDER", folder.c_str(), 1);
        m_folder = folder;
        m_owner = getpid();
    }
    ~PrivateLockFolder()
    {
        // A forked child that ends normally leaves its parent's folder alone.
        if (m_folder.empty() || getpid() != m_owner) return;
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    PrivateLockFolder(const PrivateLockFolder&) = delete;
    PrivateLockFolder& operator=(const PrivateLockFolder&) = delete;

private:
    std::string m_folder;
    pid_t m_owner = 0;
};

const PrivateLockFolder g_privateLockFolder;

}  // namespace
