#pragma once
// Document helpers and the program's file prompt, shared by the shell's parts.
#include "framework/CString.h"
#include "framework/Types.h"

class CDocTemplate;
class CDocument;
class CFileDialog;
class QWidget;

// The framework's prompt titles and the "all files" entry of the type list.
inline constexpr UINT kOpenFileTitle = 0xF000;  // "Open"
inline constexpr UINT kSaveFileTitle = 0xF001;  // "Save As"
inline constexpr UINT kAllFilterText = 0xF002;  // "All Files (*.*)"
// The string table's text of an id, else the framework's text of one of those; else empty.
CString FrameworkPromptText(UINT id);

// A new document of the template, not yet on disk, titled and named after a
// fresh temporary file with the template's extension, in a new visible frame.
// Null when the template makes no document.
CDocument* NewDocumentWithTempName(CDocTemplate* docTemplate);

// name = a fresh "tmp<hex>.<extension>" in the process's private temporary
// folder (mode 0700, made on first use). No file of that name is left behind.
void MakeTempFileName(CString& name, CString extension);
// That folder, with no trailing '/'; made on the first call.
CString PrivateTempFolder();

// The frame of the first view of the template's first document; null when the
// template has no document or the document no view.
QWidget* GetTemplateFrame(CDocTemplate* docTemplate);

// The title of the document of the main window's active frame; empty when
// there is no main window, active frame, view or document.
CString GetActiveDocumentTitle();

// An integer of section "Settings" of the running application's profile: the
// default without an application; a write then does nothing.
int GetSettingsInt(const char* key, int defaultValue);
void WriteSettingsInt(const char* key, int value);

// The program's open and save prompt over the application's templates, starting
// in "InitDir" with entry "LastExt" chosen; both are remembered on OK. dialog may
// be null (a local one is used); docTemplate is not used. True on OK, with
// fileName the chosen path (given the chosen type's extension when it had none).
BOOL PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog, CDocTemplate* docTemplate,
                    CFileDialog* dialog = nullptr);
