/*
 * Runs the open or save dialog with a type list built from the application's document templates
 * and turns its result into a path. The dialog's filters and a local list of extensions are filled
 * in step, so entry n, counted from 1, belongs to extensions[n - 1]. After OK that pairing
 * supplies a missing extension and the number to remember. Without an application object the list
 * holds only "all files" and nothing is remembered.
 */
#include "app/FilePrompt.h"

#include <vector>

#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "resources/StringResources.h"

namespace {

constexpr int kMaxTemplateTypes = 18;
constexpr int kMaxFileName = 260;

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

BOOL PromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog, CDocTemplate* /*docTemplate*/,
                    CFileDialog* dialog)
{
    CFileDialog local(openDialog, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    CFileDialog& prompt = dialog ? *dialog : local;
    // A caller's dialog keeps the flags it came with, as these are added to them; its title,
    // filters and file name are replaced.
    prompt.m_flags |= flags;
    prompt.m_title = FrameworkPromptText(titleId);

    CWinApp* app = AfxGetApp();
    // The extension of each list entry, counted from 1; the last is "all files".
    std::vector<CString> extensions;
    prompt.m_filters.clear();
    if (app)
        for (const auto& docTemplate : app->GetDocTemplates()) {
            // Only types that were listed count towards the limit; skipped duplicates do not. "All
            // files" comes on top, as entry 19 at most.
            if (static_cast<int>(extensions.size()) >= kMaxTemplateTypes) break;
            CString extension, description;
            if (!docTemplate->GetDocString(extension, CDocTemplate::filterExt) ||
                !docTemplate->GetDocString(description, CDocTemplate::filterName))
                continue;
            bool known = false;
            for (const CString& seen : extensions)
                known = known || seen == extension;
            if (known) continue;
            prompt.m_filters.push_back({description, "*" + extension});
            extensions.push_back(extension);
        }
    prompt.m_filters.push_back({FrameworkPromptText(kAllFilterText), "*.*"});
    extensions.push_back(CString());

    if (app) {
        prompt.m_filterIndex = app->GetProfileInt("Settings", "LastExt", 0);
        prompt.m_initialDir = app->GetProfilePath("Settings", "InitDir", "");
    }
    prompt.m_fileName = fileName.Left(kMaxFileName - 1);

    if (prompt.DoModal() != IDOK) {
        // The caller's string changes on Cancel too, so only the return value tells whether a file
        // was chosen.
        fileName = prompt.m_fileName;
        return FALSE;
    }
    fileName = prompt.GetPathName();
    const int slash = fileName.ReverseFind('/');
    if (app) app->WriteProfilePath("Settings", "InitDir", slash >= 0 ? fileName.Left(slash + 1) : CString());

    CString chosen;
    const CString extension = prompt.GetFileExt();
    // A typed extension outranks the chosen type. With the list .bmp, .jpg and entry 2 chosen,
    // "scan" becomes "scan.jpg", while "scan.bmp" stays as it is.
    if (!extension.IsEmpty()) {
        chosen = "." + extension;
    } else if (prompt.m_filterIndex >= 1 && prompt.m_filterIndex <= static_cast<int>(extensions.size())) {
        chosen = extensions[static_cast<size_t>(prompt.m_filterIndex - 1)];
        fileName += chosen;
        prompt.m_fileName = fileName;
    }
    // An empty extension matches the last entry, "all files". A typed one that is not in the list
    // matches nothing, and "LastExt" keeps its old value.
    for (size_t i = 0; i < extensions.size(); ++i)
        if (extensions[i] == chosen) {
            if (app) app->WriteProfileInt("Settings", "LastExt", static_cast<int>(i + 1));
            break;
        }
    return TRUE;
}
