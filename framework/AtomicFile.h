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
// The temporary file has no name where the file system can make one without
// (O_TMPFILE): a killed process leaves nothing. Elsewhere it is a hidden
// ".orv-save-" file held locked while it is written; the next write into the
// folder clears those whose writer is gone.
//
// The writer refuses what a plain write would refuse: a target this process
// may not write, one without any write permission (read-only), and one of
// another owner that the new file could not be given. The new file keeps the
// target's owner, group and permissions, never its set-user or set-group bit;
// a new target gets the permissions the umask leaves. A target that is a
// symbolic link keeps the link: the file it names is written, made when the
// link dangles.

#include <cstddef>

#include "framework/CFile.h"

class CAtomicFile : public CFile {
public:
    CAtomicFile() = default;
    // An uncommitted file is thrown away.
    ~CAtomicFile() override;

    // Makes the temporary file, open for writing (flags are not looked at).
    // False when it cannot be made or the target may not be replaced; the
    // target is not touched.
    bool Open(const char* path, UINT flags = modeWrite, CFileException* error = nullptr) override;
    // Commits.
    void Close() override;
    // Closes and removes the temporary file; the target keeps its contents.
    void Abort() override;
    // The written bytes reach the disk and replace the target. Any failure
    // throws CFileException, naming the target, after the temporary file is removed.
    void Commit();

    // For tests: every temporary file named, as on a file system without O_TMPFILE.
    static void UseNamedTemporaries(bool named);
    // For tests: made is called with the folder each time a named temporary or
    // scratch folder has just been made, before its writer locks it (null: none).
    static void OnFreshTemporary(void (*made)(const char* folder));

private:
    [[noreturn]] void Fail(int osError);

    // The file's path is the target's; a named temporary file's path, else empty.
    CString m_strTemporary;
};

// The whole of data in the file at path, or nothing: false, with the old file as
// it was, when any of it could not be written; error, when given, says why.
bool WriteWholeFile(const char* path, const void* data, size_t size, CFileException* error = nullptr);

// Moves the file at earlier to path, once: only while nothing is at path (the
// folders to it made, the user's own: MakePrivateFolder). Across file systems it is copied whole, then removed.
// Then the folders that held earlier go while they are empty, up to root.
void CarryOverFile(const CString& earlier, const CString& path, const CString& root);

// A folder of the writer's own beside files of folder, for work that needs
// names of its own on their file system (another library's save); it goes
// with its object, and one a killed process left is cleared by the next write there.
class CScratchFolder {
public:
    explicit CScratchFolder(const CString& folder);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    // 0 when made, else the system's error number.
    int Error() const { return m_error; }
    // The folder, without a trailing '/'.
    const CString& Path() const { return m_path; }

private:
    int m_fd = -1;
    int m_error = 0;
    CString m_path;
};
