#pragma once
// A small reusable base of the application: the framework application with the
// parsed command line, and public forms of the framework's profile set-up.
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/WinApp.h"

class CCmdLineApp : public CWinApp {
public:
    // The title comes from the application name: "Orvane".
    static constexpr const char* kAppTitle = "Orvane";

    CCmdLineApp();
    ~CCmdLineApp() override;

    int ExitInstance() override;

    // The framework's parse of the program's arguments.
    virtual void ParseCommandLine(CCommandLineInfo& info);
    // A file named on the command line opens: the whole text after the program's
    // name, less one pair of surrounding quotes, so a path with blanks needs no
    // quotes; it opens as a file the user chose (OpenChosenFile). With no file
    // and newIfNone, a new document of the first template. Whether anything opened.
    virtual BOOL OpenCommandLineFile(BOOL newIfNone);
    // Parses the command line into m_cmdInfo.
    virtual BOOL InitCommandLine();

    void LoadProfileSettings(UINT maxRecentFiles) { LoadStdProfileSettings(maxRecentFiles); }
    void SetProfileRegistryKey(const char* key) { SetRegistryKey(key); }

    // Whether the command line named a file.
    BOOL HasCommandLineFile() const { return !m_cmdInfo.m_strFileName.IsEmpty(); }
    // The name OpenCommandLineFile opens.
    CString CommandLineFileName() const { return FileNameOf(m_lpCmdLine); }
    // The file a command line (the text after the program's name) names: all of
    // it, trimmed, less one pair of surrounding quotes.
    static CString FileNameOf(CString commandLine);

    CCommandLineInfo m_cmdInfo;
};
