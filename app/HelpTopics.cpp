/*
 * Opens the user guide's contents page through a replaceable opener, which falls back to the
 * desktop's when empty. The page is looked for on disk first, so a missing guide and a browser
 * that fails to start give different messages.
 */
#include "app/HelpTopics.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "app/CaptureApp.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/InstallPaths.h"

namespace {

UrlOpener& Opener()
{
    // Built at first use, so it exists whichever caller comes first.
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool OpenUrl(const QUrl& url) { return Opener() ? Opener()(url) : QDesktopServices::openUrl(url); }

UrlOpener SetUrlOpener(UrlOpener opener) { return std::exchange(Opener(), std::move(opener)); }

void CCaptureApp::OnHelpTopics()
{
    // The page's relative path is appended directly, so this folder must end in a slash; the
    // fallback adds its own.
    CString folder = m_strInstallDir;
    if (folder.IsEmpty()) folder = CString(orv::install::DataFolder().c_str()) + "/";
    const CString contents = folder + kGuideContentsPage;
    const QFileInfo page(ToQPath(contents));
    if (!page.isFile()) {
        AfxMessageBox("The user guide is not installed: " + contents + " is missing.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!OpenUrl(QUrl::fromLocalFile(page.absoluteFilePath())))
        AfxMessageBox("No browser could be started to show the user guide " + contents + ".",
                      MB_OK | MB_ICONEXCLAMATION);
}
