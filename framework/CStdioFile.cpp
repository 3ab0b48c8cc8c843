#include "framework/CStdioFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

CStdioFile::~CStdioFile() { Abort(); }

bool CStdioFile::Open(const char* path, UINT flags, CFileException* error)
{
    if (!CFile::Open(path, flags, error)) return false;
    const UINT access = flags & 3;
    const char* mode = access == modeWrite ? "w" : access == modeReadWrite ? "r+" : "r";
    m_pStream = ::fdopen(m_fd, mode);
    if (!m_pStream) {
        const int osError = errno;
        CFile::Abort();
        if (error) *error = CFileException(CauseOf(osError), osError, CString(path));
        return false;
    }
    return true;
}

void CStdioFile::Close()
{
    if (!m_pStream) return CFile::Close();
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_fd = -1;  // the stream owns the descriptor
    if (std::fclose(stream) != 0) ThrowError(errno);
}

void CStdioFile::Abort()
{
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_fd = -1;
    }
    CFile::Abort();
}

void CStdioFile::CheckStream() const
{
    if (!m_pStream) ThrowError(EBADF);
}

int CStdioFile::GetChar()
{
    int ch = std::getc(m_pStream);
    if (ch == '\r' && !(m_nOpenFlags & typeBinary)) {
        const int next = std::getc(m_pStream);
        if (next == '\n') return next;
        if (next != EOF) std::ungetc(next, m_pStream);
    }
    if (ch == EOF && std::ferror(m_pStream)) ThrowError(errno ? errno : EIO);
    return ch;
}

bool CStdioFile::ReadString(CString& line)
{
    CheckStream();
    line.Empty();
    int ch = GetChar();
    if (ch == EOF) return false;
    for (; ch != EOF && ch != '\n'; ch = GetChar())
        line += static_cast<char>(ch);
    return true;
}

char* CStdioFile::ReadString(char* buffer, UINT max)
{
    CheckStream();
    if (!buffer || max == 0) return nullptr;
    UINT n = 0;
    while (n + 1 < max) {
        const int ch = GetChar();
        if (ch == EOF) break;
        buffer[n++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    buffer[n] = '\0';
    return n ? buffer : nullptr;
}

void CStdioFile::WriteString(const char* text)
{
    CheckStream();
    if (text && std::fputs(text, m_pStream) == EOF) ThrowError(errno ? errno : EIO);
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    CheckStream();
    const size_t n = std::fread(buffer, 1, count, m_pStream);
    if (n < count && std::ferror(m_pStream)) ThrowError(errno ? errno : EIO);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    CheckStream();
    if (std::fwrite(buffer, 1, count, m_pStream) != count) ThrowError(errno ? errno : EIO);
}

uint64_t CStdioFile::Seek(int64_t offset, UINT from)
{
    CheckStream();
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    if (::fseeko(m_pStream, offset, whence) != 0) ThrowError(errno);
    return GetPosition();
}

uint64_t CStdioFile::GetPosition() const
{
    CheckStream();
    const off_t at = ::ftello(m_pStream);
    if (at < 0) ThrowError(errno);
    return static_cast<uint64_t>(at);
}

uint64_t CStdioFile::GetLength() const
{
    CheckStream();
    // Bytes still in the stream's buffer belong to the length too.
    if ((m_nOpenFlags & 3) != modeRead && std::fflush(m_pStream) != 0) ThrowError(errno);
    return CFile::GetLength();
}

void CStdioFile::Flush()
{
    CheckStream();
    if (std::fflush(m_pStream) != 0) ThrowError(errno);
}
