/*
 * Gives the shell its helpers for documents, settings and file names. PrivateTempFolder makes one
 * folder for the process, MakeTempFileName builds names in it, and NewDocumentWithTempName gives
 * such a name to a new document. PromptFileName runs the file dialog over the application's
 * templates and keeps the last folder and type in the same "Settings" section that GetSettingsInt
 * and WriteSettingsInt use.
 */
#include "app/AppUtilities.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WinApp.h"
#include "resources/StringResources.h"

namespace {

constexpr int kMaxTemplateTypes = 18;
constexpr int kMaxFileName = 260;

// The private folder, removed at exit when nothing was saved into it.
struct PrivateFolder {
    CString path;
    ~PrivateFolder()
    {
        // rmdir refuses a folder that still holds files, so documents saved there survive the
        // exit.
        if (!path.IsEmpty()) rmdir(path);
    }
};

PrivateFolder& Folder()
{
    static PrivateFolder folder;
    return folder;
}

}  // namespace

CString FrameworkPromptText(UINT id)
{
    if (const char* text = orv::res::LoadResourceString(id)) return text;
    switch (id) {
    case kOpenFileTitle: return "Open";
    case kSaveFileTitle: return "Save As";
    case kAllFilterText: return CFileDialog::kAllFilesFilter;
    default: return CString();
    }
}

CString PrivateTempFolder()
{
    PrivateFolder& folder = Folder();
    if (folder.path.IsEmpty()) {
        QByteArray pattern = (QDir::tempPath() + QStringLiteral("/orvane-XXXXXX")).toLocal8Bit();
        // mkdtemp writes the real name over the X's in pattern. On failure the path stays empty,
        // so the next call tries again.
        if (mkdtemp(pattern.data())) {
            chmod(pattern.constData(), 0700);
            folder.path = CString(pattern.constData());
        }
    }
    return folder.path;
}

void MakeTempFileName(CString& name, CString extension)
{
    name.Empty();
    const CString folder = PrivateTempFolder();
    if (folder.IsEmpty()) return;
    // The system's form: "tmp", up to four hex digits, ".tmp"; the file is made to
    // claim the name, then removed again.
    static unsigned next = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        // The counter lives across calls, so each call goes on from the last number tried; the
        // mask keeps it to four hex digits, and zero is passed over.
        unsigned unique = next++ & 0xFFFF;
        if (unique == 0) unique = next++ & 0xFFFF;
        CString candidate;
        candidate.Format("%s/tmp%X.tmp", static_cast<const char*>(folder), unique);
        const int fd = open(candidate, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another number. Any other error ends the search with name
            // left empty.
            if (errno == EEXIST) continue;
            return;
        }
        close(fd);
        unlink(candidate);
        // Dropping three characters keeps the dot: "tmp1A2B.tmp" with "bmp" gives "tmp1A2B.bmp",
        // so extension must come without a dot of its own.
        name = candidate.Left(candidate.GetLength() - 3) + extension;
        return;
    }
}

CDocument* NewDocumentWithTempName(CDocTemplate* docTemplate)
{
    if (!docTemplate) return nullptr;
    CDocument* document = docTemplate->CreateNewDocument();
    if (!document) return nullptr;
    CString extension, path;
    // Right(3) takes ".bmp" to "bmp". If the template has no extension or no name can be made,
    // path stays empty and the document is still created.
    if (docTemplate->GetDocString(extension, CDocTemplate::filterExt)) MakeTempFileName(path, extension.Right(3));
    document->SetPathName(path, FALSE);
    document->SetTitle(path);
    document->SetModifiedFlag(FALSE);
    CMDIChildWnd* frame = docTemplate->CreateNewFrame(document);
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    return document;
}

QWidget* GetTemplateFrame(CDocTemplate* docTemplate)
{
    if (!docTemplate) return nullptr;
    CDocument* document = docTemplate->GetFirstDocument();
    if (!document) return nullptr;
    CView* view = document->GetFirstView();
    return view ? view->GetParentFrame() : nullptr;
}

CString GetActiveDocumentTitle()
{
    QMdiArea* area = AfxGetMainMdiArea();
    if (!area) return CString();
    // activeSubWindow may return null, which dynamic_cast passes through, so one test covers both
    // that and a window of another class.
    auto* frame = dynamic_cast<CMDIChildWnd*>(area->activeSubWindow());
    if (!frame) return CString();
    CDocument* document = frame->GetActiveDocument();
    return document ? document->GetTitle() : CString();
}

int GetSettingsInt(const char* key, int defaultValue)
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt("Settings", key, defaultValue) : defaultValue;
}

void WriteSettingsInt(const char* key, int value)
{
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt("Settings", key, value);
}

BOOL PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog, CDocTemplate* /*docTemplate*/,
                    CFileDialog* dialog)
{
    CFileDialog local(openDialog, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    CFileDialog& prompt = dialog ? *dialog : local;
    // The flags are added to a dialog the caller passed in and stay set on it afterwards.
    prompt.m_flags |= flags;
    prompt.m_title = FrameworkPromptText(titleId);

    CWinApp* app = AfxGetApp();
    // The extension of each list entry, counted from 1; the last is "all files".
    std::vector<CString> extensions;
    prompt.m_filters.clear();
    if (app)
        for (const auto& docTemplate : app->GetDocTemplates()) {
            if (static_cast<int>(extensions.size()) >= kMaxTemplateTypes) break;
            CString extension, description;
            if (!docTemplate->GetDocString(extension, CDocTemplate::filterExt) ||
                !docTemplate->GetDocString(description, CDocTemplate::filterName))
                continue;
            bool known = false;
            for (const CString& seen : extensions)
                known = known || seen == extension;
            // Templates that share an extension get one list entry, described by the first of
            // them.
            if (known) continue;
            prompt.m_filters.push_back({description, "*" + extension});
            // Pushed in step with m_filters, so that position i here is list entry i + 1; the code
            // after the dialog relies on this.
            extensions.push_back(extension);
        }
    prompt.m_filters.push_back({FrameworkPromptText(kAllFilterText), "*.*"});
    extensions.push_back(CString());

    if (app) {
        prompt.m_filterIndex = app->GetProfileInt("Settings", "LastExt", 0);
        prompt.m_initialDir = app->GetProfileString("Settings", "InitDir", "");
    }
    prompt.m_fileName = fileName.Left(kMaxFileName - 1);

    if (prompt.DoModal() != IDOK) {
        // A cancelled prompt still overwrites fileName, with the name the dialog holds.
        fileName = prompt.m_fileName;
        return FALSE;
    }
    fileName = prompt.GetPathName();
    const int slash = fileName.ReverseFind('/');
    // The slash is kept: "/home/a/x.bmp" stores "/home/a/".
    if (app) app->WriteProfileString("Settings", "InitDir", slash >= 0 ? fileName.Left(slash + 1) : CString());

    CString chosen;
    const CString extension = prompt.GetFileExt();
    if (!extension.IsEmpty()) {
        chosen = "." + extension;
    } else if (prompt.m_filterIndex >= 1 && prompt.m_filterIndex <= static_cast<int>(extensions.size())) {
        chosen = extensions[static_cast<size_t>(prompt.m_filterIndex - 1)];
        fileName += chosen;
        // A caller who passed its own dialog then finds the completed path there too.
        prompt.m_fileName = fileName;
    }
    // An extension outside the list leaves LastExt as it was. With none at all, the empty last
    // entry matches: after two template types, "all files" is stored as 3.
    for (size_t i = 0; i < extensions.size(); ++i)
        if (extensions[i] == chosen) {
            if (app) app->WriteProfileInt("Settings", "LastExt", static_cast<int>(i + 1));
            break;
        }
    return TRUE;
}
