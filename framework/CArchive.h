#pragma once
// Binary store and load of values over a CFile, in the framework's archive
// encoding, which files written by the classes' Serialize keep:
// - integers and floating-point values little-endian at their own width; a BOOL
//   (bool here) takes 4 bytes, as the 32-bit integer it is in those files;
// - a CString is a length prefix and its bytes: one byte for lengths up to 254,
//   else 0xFF and a 16-bit length (up to 0xFFFD), else 0xFF, 0xFFFF and a 32-bit
//   length.
// Loading past the end of the data throws CArchiveException(endOfFile); file
// errors throw CFileException. The archive buffers: Flush hands the buffered
// bytes to the file (storing) or puts the file back at the archive's position
// (loading), so that a caller can then use the file directly.

#include "framework/CString.h"
#include "framework/Exceptions.h"
#include "framework/Types.h"

#include <cstdint>
#include <vector>

class CFile;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // A storing archive that was not closed hands over its bytes here, but can
    // no longer report a failure: Close it to learn that everything was written.
    ~CArchive();

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CFile* GetFile() const { return m_file; }

    void Flush();
    // Flushes and lets go of the file, which stays open.
    void Close();
    // Lets go of the file without writing what is buffered.
    void Abort();

    // Raw bytes. Read returns fewer than count only at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(int16_t value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(int32_t value);
    CArchive& operator<<(bool value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const CString& value);
    CArchive& operator<<(const char* value);

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(int16_t& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(int32_t& value);
    CArchive& operator>>(bool& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(CString& value);

private:
    void StoreLittleEndian(uint64_t value, int width);
    uint64_t LoadLittleEndian(int width);
    void FillBuffer();
    void CheckStoring() const;
    void CheckLoading() const;

    CFile* m_file;
    UINT m_mode;
    std::vector<BYTE> m_buffer;
    size_t m_next = 0;  // loading: next unread byte in the buffer
};
