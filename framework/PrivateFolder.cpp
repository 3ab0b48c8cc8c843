#include "framework/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>

int MakePrivateFolder(const CString& path)
{
    if (path.IsEmpty()) return ENOENT;
    for (int slash = path.Find('/', 1);; slash = path.Find('/', slash + 1)) {
        const CString folder = slash < 0 ? path : path.Left(slash);
        if (!folder.IsEmpty() && folder.Right(1) != "/") {
            if (mkdir(folder, 0700) == 0) {
                // The umask may have taken the user's own bits too.
                if (chmod(folder, 0700) != 0) return errno;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        if (slash < 0) break;
    }
    struct stat info {};
    if (stat(path, &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}
