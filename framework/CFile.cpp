#include "framework/CFile.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile() { Abort(); }

CFileException::Cause CFile::CauseOf(int osError)
{
    switch (osError) {
    case ENOENT:
    case ENOTDIR: return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return CFileException::diskFull;
    case ESPIPE:
    case EINVAL: return CFileException::badSeek;
    default: return CFileException::generic;
    }
}

namespace {

// A folder opens for reading on this system, but is no file; nor is a FIFO, a
// socket or a device.
int NotAFileError(const struct stat& info) { return S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP; }

}  // namespace

void CFile::ThrowError(int osError) const { throw CFileException(CauseOf(osError), osError, m_strFileName); }

bool CFile::Open(const char* path, UINT flags, CFileException* error)
{
    if (IsOpen()) Abort();
    m_strFileName = path;
    m_nOpenFlags = flags;

    int mode = O_CLOEXEC;
    switch (flags & 3) {
    case modeWrite: mode |= O_WRONLY; break;
    case modeReadWrite: mode |= O_RDWR; break;
    default: mode |= O_RDONLY; break;
    }
    if (flags & modeCreate) {
        mode |= O_CREAT;
        if (!(flags & modeNoTruncate) && (flags & 3) != modeRead) mode |= O_TRUNC;
    }

    // A FIFO or a terminal would hold a blocking open (and every read) until
    // another program came along: a file read is one of a regular file, and no
    // open waits.
    const bool reading = (flags & 3) == modeRead;
    struct stat info {};
    int osError = 0;
    if (!path || !*path) {
        osError = ENOENT;
    } else if (reading && ::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        osError = NotAFileError(info);
    } else {
        m_fd = ::open(path, mode | O_NONBLOCK | O_NOCTTY, 0666);
        if (m_fd < 0) {
            osError = errno;
        } else if (::fstat(m_fd, &info) == 0 && (S_ISDIR(info.st_mode) || (reading && !S_ISREG(info.st_mode)))) {
            osError = NotAFileError(info);  // replaced since the look above
        } else {
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (osError) {
        Abort();
        if (error) *error = CFileException(CauseOf(osError), osError, CString(path));
        return false;
    }
    return true;
}

void CFile::Close()
{
    if (!IsOpen()) return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowError(errno);
}

void CFile::Abort()
{
    if (!IsOpen()) return;
    ::close(m_fd);
    m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (!IsOpen()) ThrowError(EBADF);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowError(errno);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (!IsOpen()) ThrowError(EBADF);
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowError(errno);
        }
        if (n == 0) ThrowError(EIO);
        done += static_cast<UINT>(n);
    }
}

uint64_t CFile::Seek(int64_t offset, UINT from)
{
    if (!IsOpen()) ThrowError(EBADF);
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    const off_t at = ::lseek(m_fd, offset, whence);
    if (at < 0) ThrowError(errno);
    return static_cast<uint64_t>(at);
}

uint64_t CFile::GetPosition() const
{
    if (!IsOpen()) ThrowError(EBADF);
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0) ThrowError(errno);
    return static_cast<uint64_t>(at);
}

uint64_t CFile::GetLength() const
{
    if (!IsOpen()) ThrowError(EBADF);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) ThrowError(errno);
    return static_cast<uint64_t>(info.st_size);
}

void CFile::Flush()
{
    // Writes go straight to the descriptor; nothing waits in this object.
    if (!IsOpen()) ThrowError(EBADF);
}

WholeFileRead ReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return WholeFileRead::unreadable;
    try {
        const uint64_t length = file.GetLength();
        bool tooLarge = length > maxBytes;
        static constexpr UINT kPiece = 1u << 16;
        if (!tooLarge) bytes.reserve(size_t(length) + kPiece);
        while (!tooLarge) {
            const size_t had = bytes.size();
            bytes.resize(had + kPiece);
            const UINT got = file.Read(bytes.data() + had, kPiece);
            bytes.resize(had + got);
            if (got == 0) break;
            tooLarge = bytes.size() > maxBytes;
        }
        if (tooLarge) {
            bytes.clear();
            bytes.shrink_to_fit();
            return WholeFileRead::tooLarge;
        }
    } catch (const CFileException&) {
        bytes.clear();
        return WholeFileRead::unreadable;
    }
    return WholeFileRead::read;
}

WholeFileRead ReadWholeTextFile(const char* path, uint64_t maxBytes, std::string& bytes)
{
    const WholeFileRead result = ReadWholeFile(path, maxBytes, bytes);
    static constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    if (result == WholeFileRead::read && bytes.starts_with(kUtf8ByteOrderMark))
        bytes.erase(0, kUtf8ByteOrderMark.size());
    return result;
}
