#pragma once
// A binary file over a POSIX descriptor. Open reports failure by its result;
// once a file is open, read, write and seek errors throw CFileException (reaching
// the end of the file is no error: Read returns fewer bytes).

#include "framework/CString.h"
#include "framework/Exceptions.h"
#include "framework/Types.h"

#include <cstdint>
#include <string>

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create, or empty an existing file
        modeNoTruncate = 0x2000,  // with modeCreate: keep an existing file's contents
        typeText = 0x4000,        // CStdioFile: lines may end in CR LF
        typeBinary = 0x8000,
    };
    // Constants, not enumerators: clang reads an enumerator named begin or end
    // as a shadow of the hidden friends of those names in Qt's headers.
    enum SeekPosition : UINT {};
    static constexpr SeekPosition begin{0}, current{1}, end{2};

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();  // closes; errors are lost, Close reports them

    // False when the file cannot be opened (also for a folder, and for reading
    // anything but a regular file: a FIFO, a socket, a device); error, when
    // given, receives the cause. No open waits for another program.
    virtual bool Open(const char* path, UINT flags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without reporting errors, for use on an error path.
    virtual void Abort();
    bool IsOpen() const { return m_fd >= 0; }

    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual uint64_t Seek(int64_t offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    virtual void Flush();

protected:
    [[noreturn]] void ThrowError(int osError) const;
    static CFileException::Cause CauseOf(int osError);

    int m_fd = -1;
    UINT m_nOpenFlags = 0;
    CString m_strFileName;
};

// A whole file into memory, never more than maxBytes of it: the size is asked
// first, and the reading in pieces stops at the bound too (a device or a
// growing file may say it is shorter than it is). tooLarge leaves bytes empty.
enum class WholeFileRead { read, unreadable, tooLarge };
WholeFileRead ReadWholeFile(const char* path, uint64_t maxBytes, std::string& bytes);
// A text file the program reads (the vendor settings, a command list, a script
// source) as ReadWholeFile reads it, less the UTF-8 byte-order mark an editor
// may have put before its first line: the mark is no text of the file's.
WholeFileRead ReadWholeTextFile(const char* path, uint64_t maxBytes, std::string& bytes);
