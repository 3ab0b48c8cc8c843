#pragma once
// The workbench's files: Korvo sources (".KO") and compiled images (".KOX"),
// read whole and written whole. A write goes to a temporary file first and
// replaces the named one only when all of it is there, so a failed save
// leaves the old file as it was.
#include <vector>

#include "framework/CString.h"
#include "framework/qt/FileDialog.h"

inline constexpr const char* kSourceFileFilter = "KO Files (*.KO)|*.KO|All Files (*.*)|*.*||";
inline constexpr const char* kTestImageFileFilter = "KOX Files (*.KOX)|*.KOX|All Files (*.*)|*.*||";
inline constexpr const char* kSaveImageFileFilter = "KO Files (*.KOX)|*.KOX|All Files (*.*)|*.*||";

// A filter text of "description|pattern|" pairs ended by "|".
std::vector<FileDialogFilter> ScriptFileFilters(const char* filter);
// The path less its file name (no trailing '/'); empty for a bare name.
CString FolderOf(const CString& path);
bool ReadWholeFile(const CString& path, CString& bytes);
bool WriteWholeFile(const CString& path, const char* bytes, int length);
inline bool WriteWholeFile(const CString& path, const CString& bytes)
{
    return WriteWholeFile(path, bytes, bytes.GetLength());
}
// The message of a save that failed.
CString CannotWriteText(const CString& path);
