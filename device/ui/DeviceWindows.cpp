#include "device/ui/DeviceWindows.h"

#include "device/data/DeviceName.h"
#include "device/ui/ChooseDeviceDlg.h"
#include "device/ui/QZFlashFileDlg.h"
#include "device/ui/StepProgressDlg.h"
#include "framework/qt/MainWindow.h"
#include "services/OperationWindows.h"

namespace {

class QtDeviceWindows : public IOperationWindows {
public:
    std::unique_ptr<IStepWindow> CreateStepWindow(int steps) override
    {
        return std::make_unique<CStepProgressDlg>(steps, nullptr);
    }

    int ChooseDevice() override
    {
        CChooseDeviceDlg chooser(&DeviceDataFile(), nullptr);
        return chooser.DoModal() == IDOK ? chooser.GetChosenRow() : -1;
    }

    bool ChooseFlashFile(const CString& filter, const CString& title, const CString& initialDir, CString& path) override
    {
        CQZFlashFileDlg dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, AfxGetMainWnd());
        dialog.SetTitle(title);
        dialog.SetInitialDir(initialDir);
        if (dialog.DoModal() != IDOK) return false;
        path = dialog.GetPathName();
        return true;
    }
};

}  // namespace

void InstallDeviceWindows()
{
    static QtDeviceWindows windows;
    SetOperationWindows(&windows);
}
