#pragma once
// A buffered file read and written as text lines. In text mode (the default)
// a line may end in LF or CR LF, and the line end is read as LF; lines are
// written as they are given (LF ends a line here).

#include "framework/CFile.h"

#include <cstdio>

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    ~CStdioFile() override;

    bool Open(const char* path, UINT flags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;

    // The next line without its end; false at the end of the file when nothing is
    // left. A last line without an end still counts.
    bool ReadString(CString& line);
    // The next piece of a line, at most max - 1 characters and its end kept as LF
    // when it fits, zero-terminated; null at the end of the file. A longer line
    // continues in the next call.
    char* ReadString(char* buffer, UINT max);
    void WriteString(const char* text);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    uint64_t Seek(int64_t offset, UINT from) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void Flush() override;

private:
    // The next character, with CR LF read as LF in text mode; EOF at the end.
    int GetChar();
    void CheckStream() const;

    FILE* m_pStream = nullptr;
};
