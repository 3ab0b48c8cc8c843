#pragma once
// The program's open and save prompt over the application's document templates.
#include "framework/CString.h"
#include "framework/Types.h"

class CDocTemplate;
class CFileDialog;

// The framework's prompt titles and the "all files" entry of the type list.
inline constexpr UINT kOpenFileTitle = 0xF000;  // "Open"
inline constexpr UINT kSaveFileTitle = 0xF001;  // "Save As"
inline constexpr UINT kAllFilterText = 0xF002;  // "All Files (*.*)"
// The string table's text of an id, else the framework's text of one of those; else empty.
CString FrameworkPromptText(UINT id);

// The prompt, starting in "InitDir" with entry "LastExt" chosen; both are
// remembered on OK. dialog may be null (a local one is used); docTemplate is not
// used. True on OK, with fileName the chosen path (given the chosen type's
// extension when it had none).
BOOL PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog, CDocTemplate* docTemplate,
                    CFileDialog* dialog = nullptr);
