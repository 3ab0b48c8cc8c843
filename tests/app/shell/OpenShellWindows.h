#pragma once
// The progress and status windows on screen now: the shell's progress window
// and status box and the device layer's step progress window.
#include <QApplication>
#include <QWidget>

#include <vector>

#include "device/ui/StepProgressDlg.h"
#include "services/qt/ProgressWindow.h"
#include "services/qt/StatusBoxWindow.h"

inline std::vector<QWidget*> OpenShellWindows()
{
    std::vector<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (dynamic_cast<CProgressWindow*>(window) || dynamic_cast<CStatusBoxWindow*>(window) ||
                                    dynamic_cast<CStepProgressDlg*>(window)))
            open.push_back(window);
    return open;
}
