/*
 * Turns the program's arguments into a file to open, or failing that a new document of the first
 * template, by way of the framework's own parser.
 */
#include "app/CmdLineApp.h"

#include "framework/qt/DocTemplate.h"

CCmdLineApp::CCmdLineApp() : CWinApp(kAppTitle) {}

CCmdLineApp::~CCmdLineApp() = default;

int CCmdLineApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CCmdLineApp::ParseCommandLine(CCommandLineInfo& info) { CWinApp::ParseCommandLine(info); }

CString CCmdLineApp::FileNameOf(CString name)
{
    name.TrimLeft();
    name.TrimRight();
    // Two characters at least, so that a lone quote is not taken as both ends of a pair. Blanks
    // inside the quotes survive, since trimming came first.
    if (name.GetLength() >= 2 && name[0] == '"' && name[name.GetLength() - 1] == '"')
        name = name.Mid(1, name.GetLength() - 2);
    return name;
}

BOOL CCmdLineApp::OpenCommandLineFile(BOOL newIfNone)
{
    if (HasCommandLineFile()) return OpenChosenFile(CommandLineFileName());
    if (newIfNone && !GetDocTemplates().empty()) return GetDocTemplates().front()->OpenDocumentFile(nullptr) != nullptr;
    return FALSE;
}

BOOL CCmdLineApp::InitCommandLine()
{
    ParseCommandLine(m_cmdInfo);
    return TRUE;
}
