#pragma once
// The workbench's files: Korvo sources (".KO") and compiled images (".KOX"),
// read whole and written whole. A write goes to a temporary file first and
// replaces the named one only when all of it is there, so a failed save
// leaves the old file as it was. A file larger than any script is not read.
#include <vector>

#include "framework/AtomicFile.h"
#include "framework/CString.h"
#include "framework/qt/FileDialog.h"

inline constexpr const char* kSourceFileFilter = "KO Files (*.KO)|*.KO|All Files (*.*)|*.*||";
inline constexpr const char* kTestImageFileFilter = "KOX Files (*.KOX)|*.KOX|All Files (*.*)|*.*||";
inline constexpr const char* kSaveImageFileFilter = "KO Files (*.KOX)|*.KOX|All Files (*.*)|*.*||";

// A filter text of "description|pattern|" pairs ended by "|".
std::vector<FileDialogFilter> ScriptFileFilters(const char* filter);
// The path less its file name (no trailing '/'); empty for a bare name.
CString FolderOf(const CString& path);
// A script's code is addressed in 16 bits (64 KiB) and its image reaches the
// device in one command of at most 8 MiB: no source or image comes near 16 MiB.
inline constexpr unsigned kMaxScriptFileBytes = 16u << 20;
// False when the file cannot be read or is larger than kMaxScriptFileBytes;
// refusal then receives the message for the user (empty for a file that
// cannot be read, whose failure is not shown). A source is text: a UTF-8
// byte-order mark an editor put before it is skipped. An image is read byte
// for byte.
bool ReadScriptSource(const CString& path, CString& text, CString& refusal);
bool ReadScriptImage(const CString& path, CString& bytes, CString& refusal);
// The message of a save that failed.
CString CannotWriteText(const CString& path);
