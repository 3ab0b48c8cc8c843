#include "imageview/JpegViewerDlg.h"

#include <QResizeEvent>

#include "C_MFX/DlgTempl.h"
#include "framework/CFile.h"
#include "framework/SystemError.h"
#include "framework/qt/ControlContainer.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WindowPlace.h"
#include "imgpane/ImgPaneCtrlIds.h"

namespace {

// Template 180: one display control, created from its class identifier.
void BuildTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, 0, 0, 0, 320, 239);
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(7, 7, 306, 225, CJpegViewerDlg::IDC_IMAGE, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kImgPaneClassId);
}

}  // namespace

bool IsJpegFileName(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower.Right(4) == ".jpg" || lower.Right(5) == ".jpeg";
}

CJpegViewerDlg::CJpegViewerDlg(QWidget* parent) : CDialog(parent)
{
    // The main window alone decides when the program ends; quitting closes a
    // viewer still open, which then deletes itself.
    setAttribute(Qt::WA_QuitOnClose, false);
}

CJpegViewerDlg::~CJpegViewerDlg() = default;

CJpegViewerDlg* CJpegViewerDlg::Open(const CString& path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead, &error)) {
        AfxMessageBox("Cannot open " + path + ": " + SystemErrorText(error.m_lOsError) + ".",
                      MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    file.Close();
    auto* viewer = new CJpegViewerDlg(nullptr);
    viewer->m_strPath = path;
    if (!viewer->Create()) {
        delete viewer;
        return nullptr;
    }
    viewer->ShowFile(path);
    return viewer;
}

BOOL CJpegViewerDlg::Create()
{
    CDlgTempl templ;
    BuildTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (built && CreateIndirect(built, nullptr, templ.GetTemplateSize())) return TRUE;
    AfxMessageBox("The image display control could not be created: " + FromQString(LastControlError()) + ".",
                  MB_OK | MB_ICONSTOP);
    return FALSE;
}

void CJpegViewerDlg::ShowFile(const CString& path)
{
    showNormal();
    QString name = ToQPath(path);
    m_ctlImage.DisplayFile(&name);
}

bool CJpegViewerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(ToQPath(m_strPath));
    m_ctlImage.Attach(GetDlgItem(IDC_IMAGE));
    m_bInitialized = TRUE;
    FitControl();
    // No place of its own is kept: over the main window, not the screen's corner.
    CenterOnOwner(this);
    // Its dialog, not one of the program's that any of its windows covers.
    StayAboveMainWindow(this);
    return true;
}

void CJpegViewerDlg::OnOK() { DestroyWindow(); }

void CJpegViewerDlg::OnCancel() { DestroyWindow(); }

void CJpegViewerDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    if (m_bInitialized) FitControl();
}

void CJpegViewerDlg::FitControl() { m_ctlImage.MoveWindow(rect(), TRUE); }

void CJpegViewerDlg::DestroyWindow()
{
    hide();
    PostNcDestroy();
}

void CJpegViewerDlg::PostNcDestroy()
{
    if (m_bDeleted) return;
    m_bDeleted = TRUE;
    // Later, since the window's own event handling is still on the stack.
    deleteLater();
}
