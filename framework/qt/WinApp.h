#pragma once
// The application object of the framework: start-up and exit hooks, the
// profile (the user's settings by section and entry), the recent-file list and
// the document templates. There is one per process; AfxGetApp finds it.
//
// The profile is an INI file (QSettings) in the program's one folder under the
// user's configuration folder, "<config>/orvane/<registry key>.ini" (see
// UserRegistryFile), one group per section; the file of an earlier layout moves
// there once. SetProfileFile puts the profile in a file of the caller's choice
// instead (tests use a temporary one). The file is written whole or not at all
// (CProfileStore): a write that fails returns FALSE, leaves the file and the
// values read as they were, and the first such failure of the session is shown
// in a message box with the system's reason.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/Types.h"

class CProfileStore;
class QPrinter;
class CDocTemplate;
class CDocument;

// The parsed command line: the file to open, and whether a splash window may show.
struct CCommandLineInfo {
    BOOL m_bShowSplash = TRUE;
    CString m_strFileName;
};

class CWinApp {
public:
    static constexpr int kMaxRecentFiles = 16;

    // appName: the application's title, the profile's file name.
    explicit CWinApp(const char* appName);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The start-up and exit hooks. InitInstance false: Run is not entered.
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    // InitInstance, the event loop when it succeeded, then ExitInstance; the
    // program's exit code. Needs the QApplication.
    virtual int Run();
    // Whether Run's event loop runs: InitInstance is over and ExitInstance not begun.
    bool IsInEventLoop() const { return m_bInEventLoop; }

    // Fills info from the program's arguments: the first one that is not an
    // option ("-x", "/x") is the file name; "-nologo" or "/nologo" (any case)
    // turns the splash off. Sets m_lpCmdLine to the text after the program name.
    void ParseCommandLine(CCommandLineInfo& info);
    // The same over a given argument list (the program's name first).
    static void ParseArguments(const QStringList& arguments, CCommandLineInfo& info, CString& commandLine);

    // The profile moves to the store of "Software\<key>\<application name>\"
    // (see UserRegistryFile).
    void SetRegistryKey(const CString& key);
    // The profile in this file, whatever the registry key; empty goes back to
    // the registry key's file.
    void SetProfileFile(const CString& path);
    // The file that holds the profile now.
    CString GetProfileFile() const;

    // An entry that is missing or not a number gives the default.
    int GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr) const;
    // A null value removes the entry; a null entry removes the whole section.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    // The same for a value that is a file's or a folder's name: the store keeps
    // the name as it reads, in any language, where a string keeps its bytes.
    CString GetProfilePath(const char* section, const char* entry, const char* defaultValue = nullptr) const;
    BOOL WriteProfilePath(const char* section, const char* entry, const char* value);
    // False, data emptied, when the entry is missing or not binary.
    BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data) const;
    BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes);
    // The entries a section holds, in the store's order.
    CStringArray GetProfileEntries(const char* section) const;

    // The recent-file list of maxRecentFiles entries (at most kMaxRecentFiles),
    // read from section "Recent File List" ("File1", ...); written back at each change.
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    // The path (made absolute) goes first; a path already listed
    // (case-sensitive) moves there.
    void AddToRecentFileList(const CString& path);
    const CStringArray& GetRecentFiles() const { return m_recentFiles; }
    // Opens entry index of the list as File > Open would (OpenChosenFile); an
    // entry that no longer opens (what opened it has said why) leaves the list.
    BOOL OpenRecentFile(int index);
    // Opens a file the user named, wherever it was named (File > Open, the
    // recent-file list, the command line, the shell): as a document here; an
    // application may show some kinds of file in windows of their own. FALSE
    // when nothing opened (the reason has been shown).
    virtual BOOL OpenChosenFile(const CString& path);

    // The application owns the templates it is given, in the order added.
    void AddDocTemplate(CDocTemplate* docTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
    // The template whose filter extension the path ends in (without regard to
    // case) opens it; the document already open on that path is found instead,
    // its window brought to the front. Null when no template takes the path or
    // the document cannot read it.
    virtual CDocument* OpenDocumentFile(const char* path);
    // The document of any template open on that path, or null.
    CDocument* FindOpenDocument(const char* path) const;
    // Closes every document of every template.
    void CloseAllDocuments();

    // The program's one printer settings, made on first use: File > Print
    // Setup changes them, printing and print preview use them (PrintSetup.cpp).
    QPrinter& GetPrinter();
    // File > Print Setup: the page setup dialog on those settings.
    void OnFilePrintSetup();

    CString m_pszAppName;
    CString m_pszRegistryKey;
    // The command line after the program's name: the arguments joined by blanks.
    CString m_lpCmdLine;

private:
    CProfileStore& Profile() const;
    CString GetProfileText(const char* section, const char* entry, const char* defaultValue,
                           CString (*fromQt)(const QString&)) const;
    BOOL WriteProfileText(const char* section, const char* entry, const char* value, QString (*toQt)(const CString&));
    // A settings write's result passed on; its first failure of the session is
    // shown to the user, later ones only returned.
    BOOL Written(bool result);
    void SaveRecentFiles();

    CString m_profileFile;
    mutable std::unique_ptr<CProfileStore> m_profile;
    bool m_bProfileFailureShown = false;
    bool m_bInEventLoop = false;
    UINT m_maxRecentFiles = 0;
    CStringArray m_recentFiles;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    struct PrinterDeleter {
        void operator()(QPrinter* printer) const;
    };
    std::unique_ptr<QPrinter, PrinterDeleter> m_printer;
};

// The one application object; null before it is made and after it is gone.
CWinApp* AfxGetApp();

// The per-user store of a registry path such as "Software\Veltrane Systems\Orvane\":
// the value's text, or empty when the store or the value is missing.
CString ReadUserRegistryValue(const CString& keyPath, const CString& valueName);
// Its file: "<config>/orvane/veltrane-systems.ini" for the path above: the last part is the program's folder, the
// parts before it (joined by '-') the file. Each part is in lower case, a run of other characters than letters,
// digits, '.' and '_' one '-' (an empty part "_"), so no key reaches outside the configuration folder.
QString UserRegistryFile(const CString& keyPath);

// The folder of the running program, with no trailing '/'.
CString AfxGetProgramDir();
