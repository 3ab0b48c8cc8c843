/*
 * Supplies Qt dialogs to code that knows only IOperationWindows. One static object is registered,
 * and each call on it makes the dialog needed: the choosers run modally and leave just their
 * result, while the step window passes to the caller, who owns it.
 */
#include "device/ui/DeviceWindows.h"

#include "device/data/DeviceName.h"
#include "device/ui/ChooseDeviceDlg.h"
#include "device/ui/QZFlashFileDlg.h"
#include "device/ui/StepProgressDlg.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/WinApp.h"
#include "services/OperationWindows.h"

namespace {

constexpr const char* kSettingsSection = "Settings";

class QtDeviceWindows : public IOperationWindows {
public:
    std::unique_ptr<IStepWindow> CreateStepWindow(int steps) override
    {
        return std::make_unique<CStepProgressDlg>(steps, nullptr);
    }

    int ChooseDevice() override
    {
        CChooseDeviceDlg chooser(&DeviceDataFile(), nullptr);
        // Cancel and a window that could not be made both come out as -1.
        return chooser.DoModal() == IDOK ? chooser.GetChosenRow() : -1;
    }

    bool ChooseFlashFile(const CString& filter, const CString& title, const char* folderEntry, CString& path) override
    {
        CWinApp* app = AfxGetApp();
        CQZFlashFileDlg dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, AfxGetMainWnd());
        dialog.SetTitle(title);
        dialog.SetInitialDir(app ? app->GetProfilePath(kSettingsSection, folderEntry) : CString());
        // Cancel leaves path and the stored folder as they were.
        if (dialog.DoModal() != IDOK) return false;
        // "/fw/a.hex" stores the folder "/fw/" under folderEntry.
        path = dialog.GetPathName();
        // The folder with its separator, where the next prompt starts.
        if (app) app->WriteProfilePath(kSettingsSection, folderEntry, path.Left(path.ReverseFind('/') + 1));
        return true;
    }
};

}  // namespace

void InstallDeviceWindows()
{
    // Static, so the registered pointer stays valid after this function returns.
    static QtDeviceWindows windows;
    SetOperationWindows(&windows);
}
