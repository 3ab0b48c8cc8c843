#pragma once
// The open-file dialog of firmware loading: Qt's own file dialog (not the
// desktop's, so the panel can sit inside it) with a panel below the file list
// that shows what the chosen file's description file says: the general
// description (control 102), product (103), date (104) and software revision
// (105). The panel is the child template 101, built in memory; its controls keep
// their ids as object names.
//
// The description file is the chosen file's title with ".DOC" (or ".doc") in the
// chosen file's folder. The filter's patterns match their extension in upper
// and in lower case, as the files come both ways on a case-sensitive disk.
//
//   CQZFlashFileDlg dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Intel hex files (*.hex)|*.hex||", nullptr);
//   dlg.SetTitle("Select File to be Flashed Into Unit");
//   if (dlg.DoModal() == IDOK) path = dlg.GetPathName();

#include <QFileDialog>

#include "framework/CString.h"
#include "framework/Types.h"

class CDialog;
class CDlgTempl;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

inline constexpr int IDD_FLASH_FILE_PANEL = 101;
inline constexpr int IDC_FLASH_DESCRIPTION = 102;
inline constexpr int IDC_FLASH_PRODUCT = 103;
inline constexpr int IDC_FLASH_DATE = 104;
inline constexpr int IDC_FLASH_REVISION = 105;

class CQZFlashFileDlg : public QFileDialog {
public:
    static constexpr const char* kNoDocFile = "No doc file available for this hex file";

    // filter: "text|patterns|text|patterns||", patterns separated by ';'.
    CQZFlashFileDlg(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                    QWidget* parent);
    ~CQZFlashFileDlg() override;

    // Template 101: the panel's labels and read-only fields, in dialog units.
    static void BuildPanelTemplate(CDlgTempl& templ);
    // Qt's name filters for a filter text of the form above.
    static QStringList NameFilters(const CString& filter);

    void SetTitle(const CString& title);
    void SetInitialDir(const CString& folder);
    // IDOK or IDCANCEL.
    int DoModal();
    CString GetPathName() const;
    DWORD GetFlags() const { return m_flags; }

    // Reads the description file of the file now selected into the panel.
    virtual void OnFileNameChange();
    CDialog* Panel() const { return m_pPanel; }

private:
    CDialog* m_pPanel = nullptr;
    QString m_current;  // the file the selection shows
    DWORD m_flags = 0;
};
