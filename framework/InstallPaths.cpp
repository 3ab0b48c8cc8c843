#include "framework/InstallPaths.h"

#include <filesystem>
#include <system_error>

// The install's layout seen from the programs' folder, set by the build from
// the same install folders it installs into.
#ifndef ORV_DATA_FROM_PROGRAMS
#define ORV_DATA_FROM_PROGRAMS "../../share/orvane"
#endif
#ifndef ORV_PREFIX_FROM_PROGRAMS
#define ORV_PREFIX_FROM_PROGRAMS "../.."
#endif

namespace orv::install {

namespace fs = std::filesystem;

std::string ProgramFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return ".";
    return program.parent_path().string();
}

std::string DataFolder(const std::string& programFolder)
{
    std::error_code error;
    const fs::path installed = (fs::path(programFolder) / ORV_DATA_FROM_PROGRAMS).lexically_normal();
    return fs::is_directory(installed, error) ? installed.string() : programFolder;
}

std::string ConfigFolder(const std::string& programFolder)
{
    std::error_code error;
    fs::path prefix = fs::weakly_canonical(fs::path(programFolder) / ORV_PREFIX_FROM_PROGRAMS, error);
    if (error) prefix = (fs::path(programFolder) / ORV_PREFIX_FROM_PROGRAMS).lexically_normal();
    // The file-system standard keeps the configuration of /usr in /etc.
    if (prefix == "/usr") return "/etc/orvane";
    return (prefix / "etc" / "orvane").string();
}

}  // namespace orv::install
