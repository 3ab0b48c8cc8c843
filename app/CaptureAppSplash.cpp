// The splash window over the start-up connection, and Help > About.
#include "app/CaptureApp.h"
#include "app/SplashDlg.h"
#include "app/VendorSettings.h"
#include "framework/qt/WinApp.h"
#include "services/MessagePump.h"

namespace {

// Init gets this figure for the start-up window, while the About box passes 0 in its place and
// stays up until its modal loop ends.
constexpr UINT kSplashMs = 30000;

}  // namespace

CString CCaptureApp::SplashPicturePath() const
{
    // With no picture configured the result is empty, not the bare install folder, which the
    // dialog would otherwise be given as a picture file.
    const CString picture = m_pVendorSettings->m_strSplashScreen;
    return picture.IsEmpty() ? CString() : m_strInstallDir + picture;
}

CRect CCaptureApp::SplashTextArea() { return CRect(218, 80, 476, 215); }

CString CCaptureApp::OwnerLine() const
{
    return CString(kAppTitle) + " is a product of " + m_pVendorSettings->m_strCompanyName;
}

void CCaptureApp::PrepareSplash()
{
    m_pSplash = std::make_unique<CSplashDlg>();
    m_pSplash->m_strTitle = GetVersionText();
    GetBuildText(m_pSplash->m_strSubtitle, g_strProjectRevision);
    m_pSplash->m_strLine1 = OwnerLine();
}

// Needs PrepareSplash first; without the object it makes, this does nothing.
void CCaptureApp::ShowSplash()
{
    if (m_pSplash)
        m_pSplash->Init(SplashPicturePath(), CSplashDlg::IDB_SPLASH, CSplashDlg::IDD, kSplashMs, SplashTextArea());
}

void CCaptureApp::CloseSplash()
{
    if (!m_pSplash) return;
    if (m_pSplash->IsShowing()) m_pSplash->close();
    // The object is destroyed only after its window reports itself gone, so messages are pumped
    // here until then.
    while (m_pSplash->IsShowing())
        PumpPendingMessages();
    m_pSplash.reset();
}

void CCaptureApp::OnAppAbout()
{
    CSplashDlg about(SplashPicturePath(), CSplashDlg::IDB_SPLASH, FALSE, CSplashDlg::IDD, 0, SplashTextArea());
    about.m_strTitle = GetVersionText();
    GetBuildText(about.m_strSubtitle, g_strProjectRevision);
    about.m_strLine1 = OwnerLine();
    about.DoModal(m_pMainFrame);
}
