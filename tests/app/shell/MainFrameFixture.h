#pragma once
// The shell application with its main frame and no device: OpenFrame loads
// the frame as the main window, ShowFrame routes the frame's commands to the
// application and shows it, ShowFrameWithTemplates does both after
// registering the document templates. A test closes what it opened before this
// fixture's TearDown lets the frame go.
#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "tests/app/shell/ShellFixture.h"

class MainFrameFixture : public ShellFixture {
protected:
    void OpenFrame() { LoadMainFrame(m_frame); }
    void ShowFrame()
    {
        CMDIFrameWnd::SetApplicationTarget(&App());
        m_frame->show();
    }
    // The document templates registered first, as the program has them when
    // its frame opens, then the frame loaded and shown.
    void ShowFrameWithTemplates()
    {
        App().RegisterDocTemplates();
        OpenFrame();
        if (HasFatalFailure()) return;
        ShowFrame();
    }
    void TearDown() override
    {
        CMDIFrameWnd::SetApplicationTarget(nullptr);
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<CMainFrame> m_frame;
};
