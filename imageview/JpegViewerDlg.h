#pragma once
// The JPEG viewer: a resizable modeless window, captioned with the file's path,
// whose client area the image display control always fills; the control shows
// the file stretched to its size. Every viewer is a window of its own and
// deletes itself when it is closed (close box, system menu or ESC) and when the
// program quits.
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/CDialog.h"
#include "imageview/ImgPaneCtrlWrapper.h"

// Whether a file name is a JPEG file's: it ends in ".jpg" or ".jpeg", in any case.
bool IsJpegFileName(const CString& name);

class CJpegViewerDlg : public CDialog {
public:
    static constexpr int IDD = 180;
    static constexpr int IDC_IMAGE = 1096;

    explicit CJpegViewerDlg(QWidget* parent = nullptr);
    ~CJpegViewerDlg() override;

    // What File > Open does with a JPEG file: checks that the file opens (else
    // the file error is reported and nothing is made), then a new viewer with
    // no parent, its window made from template 180, showing the file. The
    // viewer, which the caller does not keep, or null.
    static CJpegViewerDlg* Open(const CString& path);

    // The modeless window from template 180 with no parent window. False, with
    // a message, when the display control cannot be made.
    BOOL Create();
    // Shows the window in its normal state and has the control display the file.
    void ShowFile(const CString& path);

    bool OnInitDialog() override;
    // Both end the window for good: a hidden viewer would never come back.
    void OnOK() override;
    void OnCancel() override;

    C_ImgPaneCtrl m_ctlImage;
    CString m_strPath;
    BOOL m_bDeleted = FALSE;
    BOOL m_bInitialized = FALSE;

protected:
    // OnSize: the control follows the client area once the dialog is initialised.
    void resizeEvent(QResizeEvent* event) override;
    // After the window is gone: the object deletes itself unless m_bDeleted is set.
    virtual void PostNcDestroy();

private:
    void DestroyWindow();
    void FitControl();
};
