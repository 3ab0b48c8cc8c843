#include "framework/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "framework/PrivateFolder.h"

namespace {

// The one pattern of every temporary name: stale ones are found by it.
constexpr char kTemporaryPrefix[] = ".orv-save-";
// A temporary's name until its writer holds its lock: the cleaner leaves such a
// name alone unless it has been there far longer than any writer takes.
constexpr char kFreshPrefix[] = ".orv-new-";
constexpr time_t kFreshLifetime = 3600;
constexpr int kMaxLinkHops = 40;

std::atomic<bool> g_namedTemporaries{false};
std::atomic<void (*)(const char*)> g_freshTemporaryMade{nullptr};

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString(".") : slash == 0 ? CString("/") : path.Left(slash);
}

CString InFolder(const CString& folder, const char* name)
{
    return folder + (folder.Right(1) == "/" ? "" : "/") + name;
}

// A fixed short name, so that a target of the longest allowed name still has one.
CString TemporaryName(const char* prefix = kTemporaryPrefix)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's random bytes the name still only has to be unused.
        static std::atomic<unsigned> counter{0};
        const unsigned value = counter++ ^ static_cast<unsigned>(getpid()) * 2654435761u;
        for (size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(value >> (i % 4 * 8)) ^ static_cast<unsigned char>(i * 37);
    }
    std::string name(prefix);
    for (unsigned char byte : random)
        name += digits[byte % (sizeof digits - 1)];
    return CString(name.c_str());
}

// The file a path names, following links (a dangling one too, to the file it
// would make); 0 or the system's error.
int FollowLinks(const CString& path, CString& target)
{
    CString at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (lstat(at, &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = at;
            return 0;
        }
        char buffer[PATH_MAX];
        const ssize_t n = readlink(at, buffer, sizeof buffer);
        if (n < 0) return errno;
        if (n >= static_cast<ssize_t>(sizeof buffer)) return ENAMETOOLONG;
        const CString link(buffer, static_cast<int>(n));
        at = link.Left(1) == "/" ? link : InFolder(FolderOf(at), link);
    }
    return ELOOP;
}

// What a plain write of an existing target would refuse, and what a new file
// in its place could not keep; 0 when the target may be replaced.
int ReplaceRefusal(const CString& target, const struct stat& info)
{
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Read-only for everyone: even a process that may write anything leaves it.
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// Removes the temporaries of this user in folder that no writer holds any
// more (a killed one's); a scratch folder goes with the files in it.
void ClearStaleTemporaries(const CString& folder)
{
    const int dirFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const bool fresh = strncmp(entry->d_name, kFreshPrefix, sizeof kFreshPrefix - 1) == 0;
        if (!fresh && strncmp(entry->d_name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) != 0) continue;
        struct stat named {};
        if (fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_uid != geteuid()) continue;
        if (fresh && now - named.st_mtime < kFreshLifetime) continue;
        const bool isFolder = S_ISDIR(named.st_mode);
        if (!isFolder && !S_ISREG(named.st_mode)) continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened {};
        // A writer still at work holds its lock; the name must still be the file locked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            if (isFolder) {
                const int innerFd = dup(fd);
                if (DIR* inner = innerFd >= 0 ? fdopendir(innerFd) : nullptr) {
                    while (const dirent* file = readdir(inner))
                        if (strcmp(file->d_name, ".") != 0 && strcmp(file->d_name, "..") != 0)
                            unlinkat(dirfd(inner), file->d_name, 0);
                    closedir(inner);
                } else if (innerFd >= 0) {
                    close(innerFd);
                }
                unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
            } else {
                unlinkat(dirFd, entry->d_name, 0);
            }
        }
        close(fd);
    }
    closedir(dir);
}

// A fresh named temporary file in folder, locked; -1 with errno set.
// A new temporary in folder, a file open for writing or a folder, that has the
// cleaner's pattern only once its lock is held: made under a fresh name, locked,
// then renamed. Its descriptor, or -1 with errno set.
int MakeLockedTemporary(const CString& folder, bool isFolder, CString& name)
{
    name.Empty();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString fresh = InFolder(folder, TemporaryName(kFreshPrefix));
        const int fd = isFolder ? (mkdir(fresh, 0700) == 0 ? open(fresh, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1)
                                : open(fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        int error = errno;
        if (fd >= 0) {
            if (auto made = g_freshTemporaryMade.load()) made(folder);
            flock(fd, LOCK_EX | LOCK_NB);
            for (int n = 0; n < 100; ++n) {
                const CString locked = InFolder(folder, TemporaryName());
                int renamed = renameat2(AT_FDCWD, fresh, AT_FDCWD, locked, RENAME_NOREPLACE);
                // A file system without the flag: the random name is as good as unused.
                if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) renamed = rename(fresh, locked);
                if (renamed == 0) {
                    name = locked;
                    return fd;
                }
                if (errno != EEXIST) break;
            }
            error = errno;
            close(fd);
        }
        if (isFolder) rmdir(fresh);
        if (!isFolder && fd >= 0) unlink(fresh);
        errno = error;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

// The file that fd holds given a temporary name in folder (locked by fd); 0 or the error.
int LinkUnnamed(int fd, const CString& folder, CString& name)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = InFolder(folder, TemporaryName());
        if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return 0;
        // Without /proc, only a process allowed AT_EMPTY_PATH can name the file.
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    name.Empty();
    return error;
}

}  // namespace

void CAtomicFile::UseNamedTemporaries(bool named) { g_namedTemporaries = named; }

void CAtomicFile::OnFreshTemporary(void (*made)(const char* folder)) { g_freshTemporaryMade = made; }

CAtomicFile::~CAtomicFile() { Abort(); }

bool CAtomicFile::Open(const char* path, UINT, CFileException* error)
{
    Abort();
    m_nOpenFlags = modeWrite;
    m_strFileName = path ? CString(path) : CString();
    int osError = m_strFileName.IsEmpty() ? ENOENT : FollowLinks(m_strFileName, m_strFileName);
    struct stat existing {};
    const bool exists = osError == 0 && stat(m_strFileName, &existing) == 0;
    if (exists) osError = ReplaceRefusal(m_strFileName, existing);
    const CString folder = FolderOf(m_strFileName);
    if (!osError) {
        ClearStaleTemporaries(folder);
        // The mode given here is what the umask leaves of it, for a new target.
        m_fd = g_namedTemporaries ? -1 : open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX | LOCK_NB);
        else if (g_namedTemporaries || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            m_fd = MakeLockedTemporary(folder, false, m_strTemporary);
        if (m_fd < 0) osError = errno;
    }
    if (!osError && exists) {
        // Another owner is kept or the file is not replaced: no takeover of it.
        if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
            fchown(m_fd, existing.st_uid, existing.st_gid) != 0 && existing.st_uid != geteuid())
            osError = EPERM;
        else if (fchmod(m_fd, existing.st_mode & 01777) != 0)
            osError = errno;
    }
    if (osError) {
        if (error) *error = CFileException(CauseOf(osError), osError, m_strFileName);
        Abort();
        return false;
    }
    return true;
}

void CAtomicFile::Close() { Commit(); }

void CAtomicFile::Abort()
{
    if (!m_strTemporary.IsEmpty()) unlink(m_strTemporary);
    m_strTemporary.Empty();
    // Closed after the name is gone: the lock says "at work" for as long as the name is there.
    CFile::Abort();
}

void CAtomicFile::Fail(int osError)
{
    Abort();
    ThrowError(osError);
}

void CAtomicFile::Commit()
{
    if (!IsOpen()) ThrowError(EBADF);
    if (fsync(m_fd) != 0) Fail(errno);
    const CString folder = FolderOf(m_strFileName);
    if (m_strTemporary.IsEmpty())
        if (const int linkError = LinkUnnamed(m_fd, folder, m_strTemporary)) Fail(linkError);
    if (rename(m_strTemporary, m_strFileName) != 0) Fail(errno);
    m_strTemporary.Empty();
    const int fd = m_fd;
    m_fd = -1;
    close(fd);
    // The new name on the disk too; a file system that cannot sync a folder
    // still has the file whole.
    const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
}

bool WriteWholeFile(const char* path, const void* data, size_t size, CFileException* error)
{
    CAtomicFile file;
    if (!file.Open(path, CFile::modeWrite, error)) return false;
    try {
        const auto* bytes = static_cast<const char*>(data);
        for (size_t at = 0; at < size;) {
            const UINT piece = static_cast<UINT>(std::min<size_t>(size - at, 1u << 30));
            file.Write(bytes + at, piece);
            at += piece;
        }
        file.Commit();
    } catch (const CFileException& failure) {
        if (error) *error = failure;
        return false;
    }
    return true;
}

void CarryOverFile(const CString& earlier, const CString& path, const CString& root)
{
    struct stat info {};
    if (lstat(path, &info) == 0 || stat(earlier, &info) != 0 || !S_ISREG(info.st_mode)) return;
    // The folders to path, each made when missing, the user's own.
    if (MakePrivateFolder(FolderOf(path)) != 0) return;
    if (rename(earlier, path) != 0) {
        if (errno != EXDEV) return;
        std::string bytes;
        if (ReadWholeFile(earlier, uint64_t(1) << 30, bytes) != WholeFileRead::read ||
            !WriteWholeFile(path, bytes.data(), bytes.size()))
            return;
        unlink(earlier);
    }
    CString folder = FolderOf(earlier);
    while (folder.GetLength() > root.GetLength() && folder.Left(root.GetLength()) == root && rmdir(folder) == 0)
        folder = FolderOf(folder);
}

CScratchFolder::CScratchFolder(const CString& folder)
{
    ClearStaleTemporaries(folder);
    m_fd = MakeLockedTemporary(folder, true, m_path);
    if (m_fd < 0) m_error = errno ? errno : EEXIST;
}

CScratchFolder::~CScratchFolder()
{
    if (m_path.IsEmpty()) return;
    if (DIR* dir = opendir(m_path)) {
        while (const dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlinkat(dirfd(dir), entry->d_name, 0);
        closedir(dir);
    }
    rmdir(m_path);
    if (m_fd >= 0) close(m_fd);
}
