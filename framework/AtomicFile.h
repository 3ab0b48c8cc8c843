#pragma once
// A file written whole or not at all. The bytes go to a fresh temporary file
// beside the target; Commit makes them reach the disk (fsync) and only then
// gives them the target's name (rename), so a full disk, a failed write or a
// crash leaves the old file with all it held. Settings, lists and pictures are
// saved through it.
//
//   CAtomicFile file;
//   if (!file.Open(path, CFile::modeWrite, &error)) ...  // the target untouched
//   file.Write(bytes, count);                              // throws CFileException
//   file.Commit();                                         // throws; nothing replaced then
//
// A target that is a symbolic link keeps the link: the file it names is replaced.

#include <cstddef>

#include "framework/CFile.h"

class CAtomicFile : public CFile {
public:
    CAtomicFile() = default;
    // An uncommitted file is thrown away.
    ~CAtomicFile() override;

    // Makes the temporary file, open for writing (flags are not looked at), with
    // the target's permissions when it exists, else the usual ones. False when
    // it cannot be made; the target is not touched.
    bool Open(const char* path, UINT flags = modeWrite, CFileException* error = nullptr) override;
    // Commits.
    void Close() override;
    // Closes and removes the temporary file; the target keeps its contents.
    void Abort() override;
    // The written bytes reach the disk and replace the target. Any failure
    // throws CFileException, naming the target, after the temporary file is removed.
    void Commit();

private:
    [[noreturn]] void Fail(int osError);

    // The file's path is the target's; the bytes go here first.
    CString m_strTemporary;
};

// The whole of data in the file at path, or nothing: false, with the old file as
// it was, when any of it could not be written; error, when given, says why.
bool WriteWholeFile(const char* path, const void* data, size_t size, CFileException* error = nullptr);
