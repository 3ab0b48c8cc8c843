#include "framework/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The file a path names: a symbolic link is followed, so that the link stays.
CString RealTarget(const char* path)
{
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path, nullptr);
    if (!resolved) return path;
    const CString target(resolved);
    free(resolved);
    return target;
}

mode_t ModeFor(const CString& target)
{
    struct stat existing {};
    if (stat(target, &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString(".") : slash == 0 ? CString("/") : path.Left(slash);
}

}  // namespace

CAtomicFile::~CAtomicFile() { Abort(); }

bool CAtomicFile::Open(const char* path, UINT, CFileException* error)
{
    Abort();
    m_nOpenFlags = modeWrite;
    m_strFileName = path ? RealTarget(path) : CString();
    int osError = 0;
    struct stat info {};
    if (m_strFileName.IsEmpty()) {
        osError = ENOENT;
    } else if (stat(m_strFileName, &info) == 0 && S_ISDIR(info.st_mode)) {
        osError = EISDIR;
    } else {
        // A fixed short name, so that a target of the longest allowed name still has one.
        const CString folder = FolderOf(m_strFileName);
        CString pattern = folder + (folder.Right(1) == "/" ? "" : "/") + ".orv-save-XXXXXX";
        std::vector<char> name(static_cast<const char*>(pattern),
                               static_cast<const char*>(pattern) + pattern.GetLength() + 1);
        m_fd = mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) {
            osError = errno;
        } else {
            m_strTemporary = name.data();
            if (fchmod(m_fd, ModeFor(m_strFileName)) != 0) osError = errno;
        }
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
    CFile::Abort();
    if (!m_strTemporary.IsEmpty()) unlink(m_strTemporary);
    m_strTemporary.Empty();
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
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 && errno != EINTR) Fail(errno);
    if (rename(m_strTemporary, m_strFileName) != 0) Fail(errno);
    m_strTemporary.Empty();
    // The new name on the disk too; a file system that cannot sync a folder
    // still has the file whole.
    const int folder = open(FolderOf(m_strFileName), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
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
