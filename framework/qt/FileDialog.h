#pragma once
// The file prompt. Every open and save prompt goes through CFileDialog::DoModal,
// which shows a QFileDialog unless a test has put a handler in its place; the
// handler sees the whole request (title, type list, folder, name) and answers
// by filling in the name and the chosen type, as the user would.
#include <functional>
#include <vector>

#include "framework/CString.h"
#include "framework/Types.h"

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

// One entry of the type list: "Bitmap Files (*.bmp)" and "*.bmp".
struct FileDialogFilter {
    CString description;
    CString pattern;
};

class CFileDialog {
public:
    // The framework's description of the "all files" entry.
    static constexpr const char* kAllFilesFilter = "All Files (*.*)";

    CFileDialog(BOOL openFileDialog, DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    virtual ~CFileDialog() = default;

    // IDOK with m_fileName and m_filterIndex as chosen, or IDCANCEL.
    virtual int DoModal();

    // The full chosen name; its file-name part; its extension without the dot
    // (empty when the file name has none).
    CString GetPathName() const { return m_fileName; }
    CString GetFileName() const;
    CString GetFileExt() const;

    BOOL m_bOpenFileDialog;
    DWORD m_flags;
    CString m_title;
    std::vector<FileDialogFilter> m_filters;
    int m_filterIndex = 0;  // counted from 1; 0 lets the dialog choose
    CString m_initialDir;
    CString m_fileName;  // in: the name to start from; out: the chosen one
    // Without the dot; empty for none. A chosen name without an extension gets
    // it (an open prompt's only when no file has the name as it was chosen).
    CString m_defaultExt;

private:
    void ApplyDefaultExtension();
};

// Puts a handler in place of the dialog (it returns IDOK or IDCANCEL and fills
// in the dialog's answer); returns the one it replaced. Empty brings the dialog back.
using FileDialogHandler = std::function<int(CFileDialog&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
